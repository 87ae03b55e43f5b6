#include "core/thread_control.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;

// A worker whose steps and work phases are counted.
struct CountingWorker {
  ThreadControl* control = nullptr;
  std::atomic<int> steps{0};
  std::atomic<int> phases{0};
  std::chrono::milliseconds stepTime{1};
  // Ends each work phase by itself after one step, as workers do that
  // finish their job; otherwise works until paused.
  bool onePhaseStep = false;
};

void countingRoutine(CountingWorker* worker) {
  ThreadControl& control = *worker->control;
  for (;;) {
    control.nap(1ms);
    if (control.isStopRequested()) return;
    if (control.isInterrupted()) continue;
    control.beginWorkPhase();
    ++worker->phases;
    do {
      ++worker->steps;
      std::this_thread::sleep_for(worker->stepTime);
    } while (!worker->onePhaseStep && !control.isInterrupted());
    control.endWorkPhase();
  }
}

void endsAtOnce(CountingWorker* worker) { ++worker->steps; }

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ThreadControlTest, NewBlockIsNotStarted) {
  ThreadControl control;
  EXPECT_EQ(control.getId(), kNotStartedThreadId);
  EXPECT_FALSE(control.isRunning());
  // Waiting operations on a block without thread return at once.
  control.pause(true);
  control.resume(true);
  control.stop(true);
}

TEST(ThreadControlTest, StartsIdleAndKeepsTheRunningThread) {
  ThreadControl control;
  CountingWorker worker;
  const auto first = control.start(countingRoutine, &worker, 9993);
  ASSERT_NE(first, std::thread::id());
  EXPECT_EQ(worker.control, &control);
  EXPECT_TRUE(control.isRunning());
  EXPECT_TRUE(control.isInterrupted());  // idle until resumed
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(worker.phases, 0);

  EXPECT_EQ(control.start(countingRoutine, &worker, 9996), first);
  EXPECT_EQ(control.getId(), 9993);
  control.stop(true);
  EXPECT_FALSE(control.isRunning());
}

TEST(ThreadControlTest, ResumeRightAfterStartRunsAWorkPhase) {
  for (int round = 0; round < 200; ++round) {
    ThreadControl control;
    CountingWorker worker;
    ASSERT_NE(control.start(countingRoutine, &worker, 9991), std::thread::id());
    control.resume(true);
    ASSERT_TRUE(eventually([&] { return worker.steps > 0; })) << "round " << round;
    control.stop(true);
  }
}

TEST(ThreadControlTest, ResumeAtTheEndOfAWorkPhaseIsNotLost) {
  ThreadControl control;
  CountingWorker worker;
  worker.onePhaseStep = true;
  ASSERT_NE(control.start(countingRoutine, &worker, 9997), std::thread::id());
  for (int round = 0; round < 200; ++round) {
    const int before = worker.phases;
    control.resume(round % 2 == 0);
    ASSERT_TRUE(eventually([&] { return worker.phases > before; })) << "round " << round;
  }
  control.stop(true);
}

TEST(ThreadControlTest, ResumeDuringAWorkPhaseWaitsForItsEnd) {
  ThreadControl control;
  CountingWorker worker;
  worker.stepTime = 30ms;
  control.start(countingRoutine, &worker, 9991);
  control.resume(true);
  ASSERT_TRUE(eventually([&] { return worker.steps > 0; }));
  const int phases = worker.phases;
  control.resume(true);
  EXPECT_TRUE(eventually([&] { return worker.phases == phases + 1 && control.isBusy(); }));
  control.pause(true);
  EXPECT_FALSE(control.isBusy());
  const int steps = worker.steps;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(worker.steps, steps);  // no step after a waiting pause
  control.stop(true);
}

TEST(ThreadControlTest, WaitingCallsReturnAfterTheThreadEnded) {
  ThreadControl control;
  CountingWorker worker;
  // The routine leaves at once: start must not wait for a running flag
  // that is already cleared again.
  ASSERT_NE(control.start(endsAtOnce, &worker, 9994), std::thread::id());
  ASSERT_TRUE(eventually([&] { return !control.isRunning(); }));
  const auto before = std::chrono::steady_clock::now();
  control.resume(true);
  control.pause(true);
  control.stop(true);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

  // An ended thread can be started again.
  ASSERT_NE(control.start(countingRoutine, &worker, 9995), std::thread::id());
  EXPECT_EQ(control.getId(), 9995);
  control.stop(true);
  control.resume(true);  // after stop: returns
  EXPECT_FALSE(control.isRunning());
}

// A worker of the common loop whose steps are counted.
struct LoopWorker {
  ThreadControl* control = nullptr;
  std::atomic<int> steps{0};
  std::chrono::milliseconds idle{5};
  std::chrono::milliseconds stepInterval{5};
};

void startLoop(ThreadControl& control, LoopWorker& worker, int id) {
  control.start(
      +[](LoopWorker* w) { w->control->runWorkLoop(w->idle, w->stepInterval, [w] { ++w->steps; }); }, &worker, id);
}

TEST(ThreadControlTest, WorkLoopStepsUntilPausedAndEndsWhenStopped) {
  LoopWorker params;
  ThreadControl control;
  startLoop(control, params, 9998);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(params.steps, 0);
  control.resume(true);
  ASSERT_TRUE(eventually([&] { return params.steps >= 3; }));
  control.pause(true);
  const int steps = params.steps;
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(params.steps, steps);
  control.stop(true);
  EXPECT_FALSE(control.isRunning());
}

// A pause ends the sleep between two steps: the owner that pauses the
// thread waits for the step at hand, not for the whole step interval.
TEST(ThreadControlTest, PauseEndsTheSleepBetweenSteps) {
  LoopWorker params;
  params.stepInterval = 5s;
  ThreadControl control;
  startLoop(control, params, 9997);
  control.resume(true);
  ASSERT_TRUE(eventually([&] { return params.steps >= 1; }));
  const auto start = std::chrono::steady_clock::now();
  control.pause(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(control.isBusy());
  EXPECT_EQ(params.steps, 1);
  control.stop(true);
}

// A resume ends the idle wait: the owner that resumes with waiting (the
// index thread's starter) waits for the thread to begin, not for the whole
// idle time.
TEST(ThreadControlTest, ResumeEndsTheIdleWait) {
  LoopWorker params;
  params.idle = 30s;
  ThreadControl control;
  startLoop(control, params, 9996);
  const auto start = std::chrono::steady_clock::now();
  control.resume(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(eventually([&] { return params.steps >= 1; }));
  control.stop(true);
}

// The owner resumes without waiting and pauses again at once, over and
// over, against a loop that tries to begin its work phase without pause:
// every pause that returned holds the work (no step runs until the next
// resume), no resume is lost (the loop's idle wait is long, so only a wake-up
// ends it), and a stop right after a resume ends the thread.
TEST(ThreadControlTest, QuickResumesAndPausesWithoutWaitingHoldAndWake) {
  struct Worker {
    ThreadControl* control = nullptr;
    std::atomic<bool> held{false};
    std::atomic<int> stepsWhileHeld{0};
    std::atomic<int> steps{0};
    std::chrono::milliseconds idle{0};
  };
  auto routine = +[](Worker* w) {
    w->control->runWorkLoop(w->idle, 0ms, [w] {
      if (w->held) ++w->stepsWhileHeld;
      ++w->steps;
    });
  };
  for (const auto idle : {0ms, 30000ms}) {
    SCOPED_TRACE(idle.count());
    Worker worker;
    worker.idle = idle;
    ThreadControl control;
    ASSERT_NE(control.start(routine, &worker, 9994), std::thread::id());
    for (int round = 0; round < 2000; ++round) {
      control.resume(false);
      for (int spin = round % 4; spin > 0; --spin) std::this_thread::yield();
      control.pause(true);
      worker.held = true;
      EXPECT_FALSE(control.isBusy());
      std::this_thread::yield();
      worker.held = false;
    }
    // Resume, pause, resume in quick order: the last resume wakes the loop.
    control.resume(false);
    control.pause(false);
    control.resume(false);
    const int before = worker.steps;
    EXPECT_TRUE(eventually([&] { return worker.steps > before; }, 60s));
    control.resume(false);
    control.stop(true);
    EXPECT_FALSE(control.isRunning());
    EXPECT_EQ(worker.stepsWhileHeld, 0);
  }
}

// A background worker takes the idle class, a user-facing one keeps the
// normal class; BRISVANE_WORKER_PRIORITY=normal (which the tests run with)
// keeps every worker in the normal class.
TEST(ThreadControlTest, EachWorkerTakesTheClassOfItsPriority) {
  struct Case {
    WorkerPriority priority;
    std::optional<std::string> setting;
    int policy;
  };
  for (const Case& c : {Case{WorkerPriority::Background, std::nullopt, SCHED_IDLE},
                        Case{WorkerPriority::UserFacing, std::nullopt, SCHED_OTHER},
                        Case{WorkerPriority::Background, "normal", SCHED_OTHER},
                        Case{WorkerPriority::UserFacing, "normal", SCHED_OTHER}}) {
    SCOPED_TRACE(testing::Message() << (c.priority == WorkerPriority::Background ? "background" : "user-facing")
                                    << " with the setting " << c.setting.value_or("unset"));
    testsupport::EnvironmentOverride environment;
    environment.set("BRISVANE_WORKER_PRIORITY", c.setting);
    ThreadControl control(c.priority);
    CountingWorker worker;
    control.start(countingRoutine, &worker, 1234);
    EXPECT_EQ(control.startPolicy(), c.policy);
    control.stop(true);
  }
}

}  // namespace
