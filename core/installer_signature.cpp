/*
 * Checks that a downloaded installer carries the publisher's Ed25519 signature. The code decodes
 * the Base64 key, hashes the file with SHA-256 while counting its bytes, rebuilds the signed text
 * from the version, size and digest, and verifies the signature over that text with OpenSSL. The
 * key and the signature length are checked before the file is opened, so a build without a valid
 * key never reads the installer. OpenSSL objects are held by unique_ptr with the release functors,
 * so every early return frees them.
 */
#include "core/installer_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "wlib/base64.h"

namespace {

// Ed25519 has fixed sizes: a raw public key is 32 bytes and a signature is 64 bytes.
constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

struct KeyRelease {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextRelease {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Empty text fails before any decoding; text that decodes to a length other than 32 bytes fails
// too.
bool decodePublicKey(const std::string& publicKeyText, std::string* keyBytes) {
  return !publicKeyText.empty() && Base64Codec().Decode(publicKeyText, keyBytes) &&
         keyBytes->size() == kPublicKeyBytes;
}

// The SHA-256 of the regular file at `path` and its size, read piece by
// piece (an installer may be large).
bool hashFile(const std::string& path, std::string* sha256, std::uint64_t* size, std::string* error) {
  // Without waiting: anything but a regular file is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = path + ": " + platform::errnoText(errno);
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, ContextRelease> context(EVP_MD_CTX_new());
  // A directory or FIFO still opens, so fstat decides; EINVAL is set so the error text built below
  // names a reason.
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && !S_ISREG(info.st_mode)) {
    ok = false;
    errno = EINVAL;
  }
  // A null context from a failed allocation keeps ok false, so no digest call ever gets a null
  // context.
  ok = ok && context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  *size = 0;
  std::vector<unsigned char> buffer(1 << 16);
  while (ok) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A read cut short by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    // A zero return is end of file and ends the loop as success; a negative one is a read error.
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    *size += static_cast<std::uint64_t>(got);
    ok = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  if (!ok) *error = path + ": " + platform::errnoText(errno);
  ::close(fd);
  // The output is assigned only on success, so a failed hash leaves the caller's string untouched.
  if (ok) sha256->assign(reinterpret_cast<const char*>(digest), length);
  return ok;
}

}  // namespace

// Each byte becomes two lowercase hex digits, high nibble first; the unsigned cast keeps bytes
// above 0x7F from indexing negatively. For example, 0xA7 gives 10 → 'a' and 7 → '7'.
std::string installerSignedText(std::int32_t version, std::uint64_t size, std::string_view sha256) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : sha256) {
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 15];
  }
  return "Brisvane installer\nversion " + std::to_string(version) + "\nsize " + std::to_string(size) + "\nsha256 " +
         hex + "\n";
}

bool isPublisherKeySet(const std::string& publicKeyText) {
  std::string keyBytes;
  return decodePublicKey(publicKeyText, &keyBytes);
}

// Failures are reported in a fixed order: key, signature length, key object, file, and then the
// signature itself. Each failure sets `error` before it returns.
InstallerCheck checkInstallerSignature(const std::string& path, std::int32_t version, std::string_view signature,
                                       const std::string& publicKeyText, std::string* error) {
  std::string keyBytes;
  if (!decodePublicKey(publicKeyText, &keyBytes)) {
    *error = "no valid public key of the publisher is set (UpdatePublicKey)";
    return InstallerCheck::NoPublisherKey;
  }
  // Any other length, including an empty signature, counts as no signature.
  if (signature.size() != kSignatureBytes) {
    *error = "the installer carries no signature";
    return InstallerCheck::NotThePublishers;
  }
  std::unique_ptr<EVP_PKEY, KeyRelease> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(keyBytes.data()), keyBytes.size()));
  std::unique_ptr<EVP_MD_CTX, ContextRelease> context(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest, hence the null digest argument and the one-shot
  // EVP_DigestVerify below.
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    *error = "the publisher's key could not be used";
    return InstallerCheck::NoPublisherKey;
  }
  std::string sha256;
  std::uint64_t size = 0;
  // hashFile has already written `error`.
  if (!hashFile(path, &sha256, &size, error)) return InstallerCheck::Unreadable;
  // The size and digest come from the file as it is on disk, but the version comes from the
  // caller. A signature made for another version therefore fails.
  const std::string text = installerSignedText(version, size, sha256);
  if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) {
    *error = "the installer's signature is not the publisher's for version " + std::to_string(version);
    return InstallerCheck::NotThePublishers;
  }
  return InstallerCheck::Passed;
}
