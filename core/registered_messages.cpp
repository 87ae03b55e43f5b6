/*
 * Defines the message numbers, all 0 until registerProgramMessages fills them exactly once through
 * std::call_once. The two fixed names are registered first, then each private message under a
 * freshly made GUID name, so its number is known only inside this process.
 */
#include "core/registered_messages.h"

#include <mutex>

#include "core/guid_string.h"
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
std::uint32_t UWM_START_INDEX_BUILD = 0;

// Each call makes a new GUID, so two calls never register the same name.
std::uint32_t registerPrivateMessage() { return platform::registerWindowMessage(GuidString().toString()); }

void registerProgramMessages() {
  // Repeated or concurrent calls wait for the single registration and then skip it, so no number
  // is replaced after a thread has read it.
  static std::once_flag once;
  std::call_once(once, [] {
    UWM_ARE_YOU_ME = platform::registerWindowMessage(kAreYouMeMessageName);
    UWM_SHUTDOWN = platform::registerWindowMessage(kShutdownMessageName);
    // The list follows the declaration order, so the private messages are registered in that
    // order.
    for (std::uint32_t* message :
         {&UWM_UPDATE_SEARCH_BTN, &UWM_UPDATE_RESULT_COUNT, &UWM_UPDATE_STATUS_LINE, &UWM_WIZARD_STATUS_TEXT,
          &UWM_UPDATE_RESULTS, &UWM_UPDATE_INDEX, &UWM_HOLD_UPDATE_INDEX, &UWM_UPDATE_CONTEXT, &UWM_UPDATE_GRID,
          &UWM_UPDATE_TRAY_ICON, &UWM_UPDATE_FORCE_IDX_ICON, &UWM_PROGUPDATE_PROGRESS, &UWM_UPDATE_CHECK_PROGRESS,
          &UWM_RUN_SEARCH, &UWM_CLOSE_CHILD_DIALOG, &UWM_RELOAD_TEXTS, &UWM_MEDIA_CHANGED,
          &UWM_START_INDEX_BUILD})
      *message = registerPrivateMessage();
  });
}
