// The window's stop and close while workers still run: a worker that waits
// for a box, index hooks a worker still holds, boxes asked for once the
// window closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/warning_box.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_update_state.h"
#include "index/live/refresh_thread.h"
#include "kit/toolkit_pump.h"
#include "tests/ui/main_window/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;

class MainWindowStopTest : public MainWindowTest {};

// The program's own pump (one pass of the toolkit's events, what the stop
// lets through between its steps), with the user's hand before each pass:
// what the user does while the stop's progress shows.
class PumpWithAHand : public MessagePump {
 public:
  explicit PumpWithAHand(std::function<void()> hand) : before_(installedMessagePump()), hand_(std::move(hand)) {
    installMessagePump(this);
  }
  ~PumpWithAHand() override { installMessagePump(before_); }
  PumpWithAHand(const PumpWithAHand&) = delete;
  PumpWithAHand& operator=(const PumpWithAHand&) = delete;
  bool hasPendingMessages() override {
    hand_();
    return toolkit_.hasPendingMessages();
  }
  bool pumpMessage() override { return toolkit_.pumpMessage(); }
  void postQuit(int code) override { toolkit_.postQuit(code); }

 private:
  MessagePump* before_;
  std::function<void()> hand_;
  ToolkitPump toolkit_;
};

// The stop has ended every thread of the window and lets messages through a
// last time: its progress on status line 1 shows the context thread, the
// last in the end order, stopped ("*").
bool atTheStopsLastPass(CBrisvaneDlg& window) { return window.statusLineText(1).ends_with('*'); }

TEST_F(MainWindowStopTest, AWorkerAskingForABoxWhileTheWindowClosesTakesItsDefaultAnswer) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  open();
  boxes_.texts.clear();
  // The schedule thread, which the stop waits for, asks a question at its
  // build time: its first sample lies before it, the next ones after.
  IndexScheduleThread& worker = theIndexScheduleThread;
  worker.control().pause(true);
  std::atomic<int> samples{0};
  worker.setClock([&samples] { return samples++ == 0 ? 115959 : 120000; });
  std::atomic<bool> asked{false};
  std::atomic<int> workerAnswer{0};
  worker.setAction([&] {
    asked = true;
    workerAnswer = showWarningDlg(kNoTextId, kNoTextId, 5, nullptr, "Delete?", nullptr, nullptr, nullptr);
  });
  startIndexScheduleThread(120000);
  // The box is queued to the main thread, which has not shown it yet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateBoundMs);
  while (!asked && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(asked);
  std::this_thread::sleep_for(100ms);

  const auto started = std::chrono::steady_clock::now();
  window_->OnCancel();
  const auto took = std::chrono::steady_clock::now() - started;
  settleEvents();
  // A close that waited for the worker's box would wait for ever; a checked
  // build on a busy machine takes seconds for the stop itself.
  EXPECT_LT(took, std::chrono::milliseconds(kStateBoundMs));
  EXPECT_FALSE(window_);
  EXPECT_EQ(workerAnswer, IDNO);
  EXPECT_TRUE(boxes_.texts.empty());
  worker.setClock(localTimeOfDay);
  worker.setAction([] {});
}

// A worker that took the window's index hooks before the window went may
// still call them: they answer without the window, and a call for the main
// thread is dropped (ASan shows a read of the freed window).
TEST_F(MainWindowStopTest, IndexHooksAWorkerStillHoldsOutliveTheWindow) {
  ASSERT_TRUE(startInstalled());
  open();
  const IndexWindowHooks held = indexWindowHooks();
  ASSERT_TRUE(held.isIndexHoldSet && held.runOnMainThread);
  window_.get()->Destroy();
  settleEvents();
  ASSERT_FALSE(window_);

  bool ran = false;
  std::thread worker([&] {
    held.isIndexHoldSet();
    held.runOnMainThread([&ran] { ran = true; });
  });
  worker.join();
  settleEvents();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(indexWindowHooks().runOnMainThread);
}

// A search asked for while the stop lets messages through, after the stop
// has ended the search thread (the countdown's message, the search button),
// starts nothing: the search would run on after the window let its index
// go. A retry waiting to be delivered goes with the stop.
TEST_F(MainWindowStopTest, NoSearchStartsWhileTheWindowsWorkStops) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  CBrisvaneDlg& window = open();
  ThreadControl& search = window.searchThread().control();
  platform::postMessage(platform::HWND_BROADCAST, UWM_RUN_SEARCH, 0, 0);
  ASSERT_TRUE(pumpUntilTrue([&] { return search.isRunning() && window.isSearchStopped(false); }));
  postDelayedMessage(UWM_RUN_SEARCH, 0, 0, 100000);

  bool asked = false;
  {
    PumpWithAHand hand([&] {
      if (asked || !atTheStopsLastPass(window)) return;
      asked = true;
      EXPECT_FALSE(search.isRunning());
      platform::postMessage(platform::HWND_BROADCAST, UWM_RUN_SEARCH, 0, 0);
    });
    window.stopAllThreads();
  }
  ASSERT_TRUE(asked) << "the stop let no message through after its last thread ended";
  EXPECT_FALSE(search.isRunning()) << "a search started during the stop";
  // The retry of before the stop went with it: a retry asked for now is the
  // only one and comes through (an equal one still waiting would keep its
  // long delay and swallow it).
  postDelayedMessage(UWM_RUN_SEARCH, 0, 0, 1);
  EXPECT_TRUE(pumpUntilTrue([&] { return search.isRunning(); })) << "the retry of before the stop was kept";
}

// "Start index" pressed while the stop lets messages through, after the
// stop has ended the refresh thread, does not start it again.
TEST_F(MainWindowStopTest, StartIndexDuringTheStopStartsNoRefresh) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  CBrisvaneDlg& window = open();
  ThreadControl& refresh = theRefreshThread.control;
  window.OnStartIndex();
  ASSERT_TRUE(pumpUntilTrue([&] { return refresh.isRunning() && !refresh.isBusy(); }));

  bool pressed = false;
  {
    PumpWithAHand hand([&] {
      if (pressed || !atTheStopsLastPass(window)) return;
      pressed = true;
      EXPECT_FALSE(refresh.isRunning());
      platform::postMessage(window.windowHandle(), platform::WM_COMMAND, mainids::StartIndex, 0);
    });
    window.stopAllThreads();
  }
  ASSERT_TRUE(pressed) << "the stop let no message through after its last thread ended";
  EXPECT_FALSE(refresh.isRunning()) << "the refresh thread started again during the stop";
}

// A call a worker hands to the main thread (the index thread's setting aside
// of a damaged index) that arrives while the window's work stops runs once
// the stop has ended: the index thread no longer runs and the window has
// let the index go. The stop inside it, nested, would return at once.
TEST_F(MainWindowStopTest, ACallForTheMainThreadDuringTheStopRunsAfterIt) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  CBrisvaneDlg& window = open();
  ASSERT_TRUE(theIndexThread.control.isRunning());
  ASSERT_TRUE(theApp.theMainIndex.get());
  std::optional<bool> indexThreadRan;
  std::optional<bool> indexHeld;
  std::thread worker([&] {
    indexWindowHooks().runOnMainThread([&] {
      indexThreadRan = theIndexThread.control.isRunning();
      indexHeld = theApp.theMainIndex.get() != nullptr;
    });
  });
  worker.join();
  window.stopAllThreads();
  ASSERT_TRUE(indexThreadRan.has_value()) << "the call was lost";
  EXPECT_FALSE(*indexThreadRan);
  EXPECT_FALSE(*indexHeld);
}

// A command that came in as the window closed (a tray menu item chosen at
// the moment "-stop" arrives) opens neither a box nor a dialog: a dialog's
// run would hold the program after its window ended.
TEST_F(MainWindowStopTest, AClosingWindowOpensNoBoxNorDialog) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  boxes_.texts.clear();
  constexpr int kDialogCommand = 32799;
  bool made = false;
  CBrisvaneDlg::setCommandDialog(kDialogCommand, [&made](wxWindow*) -> std::unique_ptr<CBVDialog> {
    made = true;
    return nullptr;
  });
  window.OnOK();
  // The answer that changes nothing, and no box.
  EXPECT_EQ(window.showBoxAsChild(5, kNoTextId, kNoTextId, "Go on?"), IDNO);
  EXPECT_TRUE(boxes_.texts.empty());
  wxCommandEvent command(wxEVT_MENU, kDialogCommand);
  window.ProcessWindowEvent(command);
  CBrisvaneDlg::setCommandDialog(kDialogCommand, {});
  EXPECT_FALSE(made);
  settleEvents();
  EXPECT_FALSE(window_);
}

}  // namespace
