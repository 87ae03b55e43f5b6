// Keyed digests for the identities of this computer and of the program's
// device, made with the system's crypto library.
#pragma once

#include <string>
#include <string_view>

namespace crypto {

// Raw digest bytes of HMAC-MD5 and HMAC-SHA-256.
std::string hmacMd5(std::string_view key, std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// Standard Base64 with padding.
std::string base64Encode(std::string_view bytes);

}  // namespace crypto
