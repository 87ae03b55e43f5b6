// Web pages open in the desktop's default browser, through GIO.
#pragma once

#include <string>

namespace platform {

// Hands `address` to the application the desktop has for its scheme (the
// default browser for http and https) without waiting for it. False, with
// `error`, when no application could be started for it.
bool openWebPage(const std::string& address, std::string* error = nullptr);

}  // namespace platform
