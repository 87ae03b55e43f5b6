// The window's stop and close while workers still run: a worker that waits
// for a box, index hooks a worker still holds, boxes asked for once the
// window closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/warning_box.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_update_state.h"
#include "tests/ui/main_window/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;

class MainWindowStopTest : public MainWindowTest {};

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
