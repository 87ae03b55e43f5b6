#include "platform/screen_saver_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// One connection for the process, opened on first use; Xlib calls on it are
// serialised here, as it is used from worker threads.
std::mutex displayMutex;
Display* display = nullptr;
bool displayTried = false;
bool extensionPresent = false;

}  // namespace

std::optional<std::uint64_t> screenSaverIdleTime() {
  std::lock_guard lock(displayMutex);
  if (!displayTried) {
    displayTried = true;
    const char* name = std::getenv("DISPLAY");
    if (name && *name) display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0;
    extensionPresent = display && XScreenSaverQueryExtension(display, &eventBase, &errorBase);
  }
  if (!extensionPresent) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return std::nullopt;
  std::optional<std::uint64_t> idle;
  if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) idle = info->idle;
  XFree(info);
  return idle;
}

}  // namespace platform
