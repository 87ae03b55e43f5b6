/*
 * Hashes the key, zero-padded to 64 bytes and XORed with 0x36, followed by the data. It then
 * hashes the key XORed with 0x5c followed by that inner digest.
 */
#include "wlib/hmac_md5.h"

#include <cstring>

namespace {
constexpr size_t kBlockSize = 64;
}

Md5Hash HmacMd5(std::string_view data, std::string_view key) {
  // Zero-filled, so a short key is padded with zeros before the XOR.
  uint8_t inner[kBlockSize] = {};
  uint8_t outer[kBlockSize] = {};
  Md5Hash hashedKey;
  // A key of exactly 64 bytes is used as is. A longer key becomes its 16-byte digest, which
  // hashedKey keeps alive while key points into it.
  if (key.size() > kBlockSize) {
    hashedKey = Md5(key);
    key = std::string_view(reinterpret_cast<const char*>(hashedKey.data()), hashedKey.size());
  }
  std::memcpy(inner, key.data(), key.size());
  std::memcpy(outer, key.data(), key.size());
  for (size_t i = 0; i < kBlockSize; ++i) {
    inner[i] ^= 0x36;
    outer[i] ^= 0x5c;
  }
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, inner, kBlockSize);
  Md5Update(&context, data.data(), data.size());
  Md5Hash innerHash;
  Md5Final(innerHash.data(), &context);

  Md5Init(&context);
  Md5Update(&context, outer, kBlockSize);
  Md5Update(&context, innerHash.data(), innerHash.size());
  Md5Hash result;
  Md5Final(result.data(), &context);
  return result;
}
