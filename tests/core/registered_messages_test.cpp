/*
 * Checks that registering the program's window messages gives nineteen distinct numbers, all
 * inside the platform's registered-message range. Registering a message by its name returns the
 * same number that was stored for it. A repeat registration keeps the numbers unchanged, and each
 * private message is new.
 */
#include "core/registered_messages.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/message_bus.h"

namespace {

TEST(RegisteredMessagesTest, AllNineteenAreDistinctAndStable) {
  // Fills the UWM_ globals; they have to be read after this call.
  registerProgramMessages();
  const std::uint32_t all[] = {UWM_ARE_YOU_ME,        UWM_SHUTDOWN,           UWM_UPDATE_SEARCH_BTN,
                               UWM_UPDATE_RESULT_COUNT, UWM_UPDATE_STATUS_LINE, UWM_WIZARD_STATUS_TEXT,
                               UWM_UPDATE_RESULTS,    UWM_UPDATE_INDEX,       UWM_HOLD_UPDATE_INDEX,
                               UWM_UPDATE_CONTEXT,    UWM_UPDATE_GRID,        UWM_UPDATE_TRAY_ICON,
                               UWM_UPDATE_FORCE_IDX_ICON, UWM_PROGUPDATE_PROGRESS, UWM_UPDATE_CHECK_PROGRESS,
                               UWM_RUN_SEARCH,        UWM_CLOSE_CHILD_DIALOG, UWM_RELOAD_TEXTS,
                               UWM_MEDIA_CHANGED};
  // A duplicate number would collapse in the set and make its size fall below 19.
  const std::set<std::uint32_t> distinct(std::begin(all), std::end(all));
  EXPECT_EQ(distinct.size(), 19u);
  for (const std::uint32_t number : all) {
    EXPECT_GE(number, platform::kFirstRegisteredMessage);
    EXPECT_LE(number, platform::kLastRegisteredMessage);
  }
  // Registration by name must return the stored number, as when another instance registers the
  // same name.
  EXPECT_EQ(platform::registerWindowMessage(kAreYouMeMessageName), UWM_ARE_YOU_ME);
  EXPECT_EQ(platform::registerWindowMessage(kShutdownMessageName), UWM_SHUTDOWN);

  const std::uint32_t runSearch = UWM_RUN_SEARCH;
  // A second registration must keep every number, so numbers stored earlier stay valid.
  registerProgramMessages();
  EXPECT_EQ(UWM_RUN_SEARCH, runSearch);
  // Each call must hand out a fresh number.
  EXPECT_NE(registerPrivateMessage(), registerPrivateMessage());
}

}  // namespace
