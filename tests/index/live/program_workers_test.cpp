// Stopping the program's workers while one of them waits for a box.
#include "index/live/program_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "core/message_pump.h"
#include "core/warning_box.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/refresh_thread.h"
#include "tests/test_support.h"

namespace {

TEST(ProgramWorkers, ABoxAWorkerAsksForWhileTheProgramStopsGetsItsDefaultAnswer) {
  setMainThread();
  // The main thread's side of a box: it would show the box once it returns
  // to its event loop, which it does not while it waits for the workers.
  std::promise<int> neverShown;
  std::future<int> answer = neverShown.get_future();
  std::latch boxAsked(1);
  installWarningBox([&](const WarningRequest&, bool*) {
    boxAsked.count_down();
    return waitForMainThreadAnswer(answer).value_or(-1);
  });

  std::atomic<int> workerAnswer{0};
  std::atomic<int> lateAnswer{0};
  IndexScheduleThread& worker = theIndexScheduleThread;
  worker.setClock([] { return 120000; });
  worker.setAction([&] {
    workerAnswer = showWarningDlg(kNoTextId, kNoTextId, 5, nullptr, "Delete?", nullptr, nullptr, nullptr);
    // Asked once the stop has begun: the default answer at once.
    lateAnswer = showWarningDlg(kNoTextId, kNoTextId, 4, nullptr, "Go on?", nullptr, nullptr, nullptr);
  });
  startIndexScheduleThread(120000);
  worker.params().previousSample = 115959;
  boxAsked.wait();

  const auto started = std::chrono::steady_clock::now();
  stopProgramWorkers();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(worker.control().isRunning());
  EXPECT_EQ(workerAnswer, -1);  // the runner gave up waiting
  EXPECT_EQ(lateAnswer, IDCANCEL);

  // Stopping twice returns at once.
  stopProgramWorkers();
  installWarningBox(nullptr);
  worker.setClock(localTimeOfDay);
  worker.setAction([] {});
}

// The schedule starts refresh passes: stopping it after the refresh thread
// would let a refresh it starts meanwhile outlive the program's stop.
TEST(ProgramWorkers, AWorkerThatAStoppedWorkerStartsIsStoppedToo) {
  setMainThread();
  RefreshThread& refresh = theRefreshThread;
  refresh.start("", "", nullptr);  // idle
  std::latch actionBegun(1);
  std::atomic<bool> restarted{false};
  IndexScheduleThread& schedule = theIndexScheduleThread;
  schedule.setClock([] { return 120000; });
  schedule.setAction([&] {
    actionBegun.count_down();
    // As a scheduled refresh that comes just after the refresh thread ended.
    if (testsupport::waitUntil([&] { return !refresh.control.isRunning(); })) {
      refresh.start("", "", nullptr);
      restarted = true;
    }
  });
  startIndexScheduleThread(120000);
  schedule.params().previousSample = 115959;
  actionBegun.wait();

  stopProgramWorkers();
  EXPECT_TRUE(restarted);
  EXPECT_FALSE(schedule.control().isRunning());
  EXPECT_FALSE(refresh.control.isRunning());
  refresh.control.stop(true);
  schedule.setClock(localTimeOfDay);
  schedule.setAction([] {});
}

}  // namespace
