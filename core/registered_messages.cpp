#include "core/registered_messages.h"

#include <sys/random.h>

#include <cstdio>
#include <mutex>
#include <random>

#include "platform/message_bus.h"

std::uint32_t UWM_ARE_YOU_ME = 0;
std::uint32_t UWM_SHUTDOWN = 0;
std::uint32_t UWM_UPDATE_SEARCH_BTN = 0;
std::uint32_t UWM_UPDATE_RESULT_COUNT = 0;
std::uint32_t UWM_UPDATE_STATUS_LINE = 0;
std::uint32_t UWM_WIZARD_STATUS_TEXT = 0;
std::uint32_t UWM_UPDATE_RESULTS = 0;
std::uint32_t UWM_UPDATE_INDEX = 0;
std::uint32_t UWM_HOLD_UPDATE_INDEX = 0;
std::uint32_t UWM_UPDATE_CONTEXT = 0;
std::uint32_t UWM_UPDATE_GRID = 0;
std::uint32_t UWM_UPDATE_TRAY_ICON = 0;
std::uint32_t UWM_UPDATE_FORCE_IDX_ICON = 0;
std::uint32_t UWM_PROGUPDATE_PROGRESS = 0;
std::uint32_t UWM_UPDATE_CHECK_PROGRESS = 0;
std::uint32_t UWM_RUN_SEARCH = 0;
std::uint32_t UWM_CLOSE_CHILD_DIALOG = 0;
std::uint32_t UWM_RELOAD_TEXTS = 0;
std::uint32_t UWM_MEDIA_CHANGED = 0;

namespace {

// A random (version 4) GUID as "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
std::string newGuidText() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device device;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace

std::uint32_t registerPrivateMessage() { return platform::registerWindowMessage(newGuidText()); }

void registerProgramMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    UWM_ARE_YOU_ME = platform::registerWindowMessage(kAreYouMeMessageName);
    UWM_SHUTDOWN = platform::registerWindowMessage(kShutdownMessageName);
    for (std::uint32_t* message :
         {&UWM_UPDATE_SEARCH_BTN, &UWM_UPDATE_RESULT_COUNT, &UWM_UPDATE_STATUS_LINE, &UWM_WIZARD_STATUS_TEXT,
          &UWM_UPDATE_RESULTS, &UWM_UPDATE_INDEX, &UWM_HOLD_UPDATE_INDEX, &UWM_UPDATE_CONTEXT, &UWM_UPDATE_GRID,
          &UWM_UPDATE_TRAY_ICON, &UWM_UPDATE_FORCE_IDX_ICON, &UWM_PROGUPDATE_PROGRESS, &UWM_UPDATE_CHECK_PROGRESS,
          &UWM_RUN_SEARCH, &UWM_CLOSE_CHILD_DIALOG, &UWM_RELOAD_TEXTS, &UWM_MEDIA_CHANGED})
      *message = registerPrivateMessage();
  });
}
