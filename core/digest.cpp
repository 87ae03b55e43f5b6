/*
 * Computes HMAC digests with OpenSSL's one-call HMAC function and writes bytes as Base64 with
 * EVP_EncodeBlock.
 */
#include "core/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace crypto {
namespace {

std::string hmac(const EVP_MD* method, std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed HMAC call gives an empty string; a successful one gives 16 bytes for MD5 or 32 for
  // SHA-256.
  if (!HMAC(method, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), digest, &length))
    return {};
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string hmacMd5(std::string_view key, std::string_view data) { return hmac(EVP_md5(), key, data); }
std::string hmacSha256(std::string_view key, std::string_view data) { return hmac(EVP_sha256(), key, data); }

std::string base64Encode(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters for each started 3-byte group plus a closing NUL: 5 bytes
  // give 4 * 2 + 1 = 9 slots, and the resize keeps the 8 characters.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace crypto
