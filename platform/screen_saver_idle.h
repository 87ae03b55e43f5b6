// The user's idle time from the X screensaver extension: milliseconds since
// the last keyboard or mouse input anywhere on the display.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Nothing when there is no X display (a Wayland session without XWayland,
// no DISPLAY) or the server lacks the extension.
std::optional<std::uint64_t> screenSaverIdleTime();

}  // namespace platform
