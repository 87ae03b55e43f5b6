/*
 * Hands an address to the desktop's default handler through GIO and turns any GIO failure into the
 * caller's error text.
 */
#include "platform/web_page.h"

#include <gio/gio.h>

namespace platform {

bool openWebPage(const std::string& address, std::string* error) {
  GError* failure = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &failure);
  // The message is copied into the string before the GError is freed below; without a GError, the
  // error names the address.
  if (!opened && error) *error = failure ? failure->message : "no application for " + address;
  if (failure) g_error_free(failure);
  return opened;
}

}  // namespace platform
