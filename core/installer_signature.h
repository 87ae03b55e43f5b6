// The check that a downloaded installer comes from the program's publisher:
// an Ed25519 signature of the installer's bytes, checked with OpenSSL
// against the publisher's public key (the setting UpdatePublicKey).
#pragma once

#include <string>
#include <string_view>

// True when `signature` (64 bytes) signs the whole file at `path` under
// `publicKeyText`, the Base64 text of the 32-byte public key. False, with
// `error`, when the key or the signature is missing or malformed, the file
// can't be read, or the signature does not match.
bool verifyInstallerSignature(const std::string& path, std::string_view signature, const std::string& publicKeyText,
                              std::string* error);
