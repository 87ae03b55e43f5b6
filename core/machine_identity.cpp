/*
 * Turns the text of a machine-id file into a short hexadecimal identity. Whitespace is stripped
 * first, and the rest must be exactly 32 hexadecimal digits. That id becomes the key of an
 * HMAC-SHA256 over the program's fixed application name, and the first 16 bytes of the digest are
 * written as hex. getWindowsProductId reads the file once per run, trying the dbus copy second,
 * and keeps the result.
 */
#include "core/machine_identity.h"

#include <cctype>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/files.h"
#include "wlib/hex_text.h"

namespace {

// Names this program's use of the machine id, as the machine-id rules ask
// of every program that shows an identity derived from it.
constexpr char kProductIdApplication[] = "brisvane-computer-identity-7c1e4a52";

std::string hmacSha256(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Returns the raw digest bytes, not text; the result is empty when OpenSSL reports failure.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length))
    return {};
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string productIdFromMachineId(std::string_view machineIdText) {
  std::string id;
  for (char c : machineIdText)
    if (!std::isspace(static_cast<unsigned char>(c))) id += c;
  // Anything but exactly 32 characters, for example an empty or unreadable file, gives "0000".
  if (id.size() != 32) return "0000";
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "0000";
  return hexText(hmacSha256(id, kProductIdApplication).substr(0, 16));
}

std::string getWindowsProductId() {
  static std::once_flag once;
  static std::string identity;
  std::call_once(once, [] {
    std::string text;
    if (!platform::readWholeFile("/etc/machine-id", &text) &&
        !platform::readWholeFile("/var/lib/dbus/machine-id", &text))
      text.clear();
    identity = productIdFromMachineId(text);
  });
  return identity;
}
