// MD5 (RFC 1321) in its three steps init, update and final, and Md5Digest,
// the 32 lowercase hexadecimal digits of the MD5 of a text. Used for the mail
// authentication (through HMAC-MD5) and the portable device id. MD5 is no
// longer collision-proof; it is used here only where a peer or a stored id
// asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Md5Hash = std::array<uint8_t, 16>;

// The state of one running hash.
struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // bits hashed so far, low word first
  uint8_t buffer[64];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* bytes, size_t count);
// Pads, writes the digest and clears the whole context.
void Md5Final(uint8_t digest[16], Md5Context* context);

// The raw digest of some bytes.
Md5Hash Md5(std::string_view bytes);

// The digest of a text as hexadecimal digits.
class Md5Digest {
 public:
  Md5Digest() = default;
  explicit Md5Digest(std::string_view text) { Set(text); }
  virtual ~Md5Digest() = default;

  bool Set(std::string_view text);
  // 32 lowercase hexadecimal digits, or nullptr before any text was hashed.
  const char* GetHex() const { return valid_ ? hex_.c_str() : nullptr; }
  const Md5Hash& digest() const { return digest_; }

 private:
  bool valid_ = false;
  Md5Hash digest_{};
  std::string hex_;
};

// Lowercase hexadecimal digits of bytes ("%02x" each).
std::string hexDigits(const uint8_t* bytes, size_t count);
