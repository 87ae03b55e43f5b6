#include "core/machine_identity.h"

#include <cctype>
#include <mutex>

#include "core/digest.h"
#include "platform/files.h"
#include "wlib/hex_text.h"

namespace {

// Names this program's use of the machine id, as the machine-id rules ask
// of every program that shows an identity derived from it.
constexpr char kProductIdApplication[] = "brisvane-computer-identity-7c1e4a52";

}  // namespace

std::string productIdFromMachineId(std::string_view machineIdText) {
  std::string id;
  for (char c : machineIdText)
    if (!std::isspace(static_cast<unsigned char>(c))) id += c;
  if (id.size() != 32) return "0000";
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "0000";
  return hexText(crypto::hmacSha256(id, kProductIdApplication).substr(0, 16));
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
