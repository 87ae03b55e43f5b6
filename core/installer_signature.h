// The check that a downloaded installer comes from the program's publisher
// and is the version the update page announces. The publisher signs, with
// Ed25519, a short text that names the installer's version, its size and
// the SHA-256 of its bytes (installerSignedText); the check builds the same
// text from the version the page announces and the file as it was
// downloaded, and checks the signature with OpenSSL against the publisher's
// public key (the setting UpdatePublicKey). An old installer served under a
// new version number thus fails: its signature names its own version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text the publisher signs for an installer of `version`, `size` bytes
// long, whose SHA-256 is `sha256` (32 bytes):
// "Brisvane installer\nversion <decimal>\nsize <decimal>\nsha256 <64 lowercase hex digits>\n".
std::string installerSignedText(std::int32_t version, std::uint64_t size, std::string_view sha256);

// Why a check failed.
enum class InstallerCheck {
  Passed,
  NoPublisherKey,   // no valid public key is set: this build cannot update itself
  NotThePublishers, // no signature, or one that does not match (another key, other bytes, another version)
  Unreadable,       // the file could not be read
};

// Whether `signature` (64 bytes) signs installerSignedText for the file at
// `path` as `version` under `publicKeyText`, the Base64 text of the 32-byte
// public key. Anything but Passed comes with `error`.
InstallerCheck checkInstallerSignature(const std::string& path, std::int32_t version, std::string_view signature,
                                       const std::string& publicKeyText, std::string* error);

// Whether `publicKeyText` is a usable public key of the publisher.
bool isPublisherKeySet(const std::string& publicKeyText);
