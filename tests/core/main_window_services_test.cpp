/*
 * Checks that dispatchToMainWindow passes each of the program's registered messages to the
 * matching MainWindowServices handler and answers with the message's number, or 0 for a message it
 * does not handle. The second test starts the search countdown and icon worker threads, watches
 * the messages they post through MessageRecorder, and stops them. registerProgramMessages is
 * called at the start of both tests, before any UWM_ number is used.
 */
#include "core/main_window_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/registered_messages.h"
#include "core/status_line.h"
#include "message_recorder.h"

namespace {

using namespace std::chrono_literals;

class FakeMainWindow : public MainWindowServices {
 public:
  // Each handler appends one line, so the order and arguments of the dispatched calls can be
  // compared at the end.
  void OnAreYouMe(std::uint64_t wParam, std::int64_t) override { calls.push_back("are-you-me " + std::to_string(wParam)); }
  void OnShutdown() override { calls.push_back("shutdown"); }
  void OnUpdateStatusLine(std::uint64_t line, const std::string& text, const std::string& title) override {
    calls.push_back("status " + std::to_string(line) + " " + text + "|" + title);
  }
  void OnTrayIconUpdate(std::uint64_t, std::int64_t lParam) override { calls.push_back("tray " + std::to_string(lParam)); }
  void stopAllThreads() override {}
  bool isIndexHoldSet() const override { return false; }
  std::vector<std::string> calls;
};

// Every test message goes to HWND_BROADCAST; only the number, the two parameters and the two texts
// vary.
platform::WindowMessage message(std::uint32_t number, std::uint64_t wParam, std::int64_t lParam,
                                const std::string& text = "", const std::string& title = "") {
  return {platform::HWND_BROADCAST, number, wParam, lParam, text, title};
}

TEST(MainWindowServicesTest, HandlersAnswerWithTheMessageNumber) {
  registerProgramMessages();
  FakeMainWindow window;
  EXPECT_EQ(dispatchToMainWindow(window, message(UWM_ARE_YOU_ME, 1, 0)), UWM_ARE_YOU_ME);
  EXPECT_EQ(dispatchToMainWindow(window, message(UWM_SHUTDOWN, 0, 0)), UWM_SHUTDOWN);
  EXPECT_EQ(dispatchToMainWindow(window, message(UWM_UPDATE_STATUS_LINE, 2, 0, "ready")), UWM_UPDATE_STATUS_LINE);
  EXPECT_EQ(dispatchToMainWindow(window, message(UWM_UPDATE_STATUS_LINE, kStatusBalloon, 0, "done", "Brisvane")),
            UWM_UPDATE_STATUS_LINE);
  EXPECT_EQ(dispatchToMainWindow(window, message(UWM_UPDATE_TRAY_ICON, 0, -2)), UWM_UPDATE_TRAY_ICON);
  EXPECT_EQ(dispatchToMainWindow(window, message(UWM_RUN_SEARCH, 0, 0)), 0u);  // not one of the core's
  EXPECT_EQ(window.calls, (std::vector<std::string>{"are-you-me 1", "shutdown", "status 2 ready|",
                                                    "status 4 done|Brisvane", "tray -2"}));
}

TEST(MainWindowServicesTest, WorkersStartIdleResumedAndStopInOrder) {
  registerProgramMessages();
  MessageRecorder recorder;
  SearchCountdownThread countdown;
  IconThread icon;
  startMainWindowWorkers(countdown, icon, nullptr);
  EXPECT_EQ(countdown.control().getId(), kSearchCountdownThreadId);
  // -1 right after start: no countdown has been set yet.
  EXPECT_EQ(countdown.getSearchCountdown(), -1);
  EXPECT_EQ(icon.control().getId(), kIconThreadId);

  // While the workers run, one status-line change posts exactly one update message.
  setStatusLine("hello", 0);
  EXPECT_EQ(recorder.countOf(UWM_UPDATE_STATUS_LINE), 1u);
  // A countdown of 5 is expected to make the thread post a run-search message within the
  // ten-second wait.
  countdown.setSearchCountdown(5);
  EXPECT_TRUE(recorder.waitFor(UWM_RUN_SEARCH, 1, 10s));
  EXPECT_TRUE(recorder.waitFor(UWM_UPDATE_TRAY_ICON, 1, 10s));  // the first frame comes within about a second

  stopMainWindowWorkers(countdown, icon);
  // The icon thread is stopped and checked first, then the countdown thread.
  EXPECT_FALSE(icon.control().isRunning());
  EXPECT_FALSE(countdown.control().isRunning());
  setStatusLine("after", 0);
  // The count stays at 1 after the stop: the later setStatusLine posts nothing.
  EXPECT_EQ(recorder.countOf(UWM_UPDATE_STATUS_LINE), 1u);
}

}  // namespace
