// The daily index schedule: when the clock passes the build time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "index/live/index_schedule_thread.h"
#include "tests/test_support.h"

namespace {

TEST(IndexSchedule, TheBuildTimeIsPassedOncePerPassageOfTheClock) {
  struct Case {
    int32_t previous, buildTime, now;
    bool passed;
  };
  const Case cases[] = {
      {235959, 0, 0, true},            // midnight
      {115959, 120000, 120000, true},  // a sample exactly on the time
      {120000, 120000, 120000, false},  // the same second again
      {120000, 120000, 120001, false},
      {115000, 120000, 115959, false},
      {235000, 30000, 40000, true},  // across midnight, sampled after
      {-1, 120000, 120000, false},   // the first sample
      {115959, -1, 120000, false},   // no build time
  };
  for (const Case& test : cases)
    EXPECT_EQ(isBuildTimePassed(test.previous, test.buildTime, test.now), test.passed)
        << test.previous << " " << test.buildTime << " " << test.now;
}

TEST(IndexSchedule, TheThreadStartsTheRefreshWhenItsClockPassesTheBuildTime) {
  IndexScheduleThread& thread = theIndexScheduleThread;
  std::atomic<int32_t> clock{115958};
  std::atomic<int> refreshes{0}, samples{0};
  thread.setClock([&] {
    ++samples;
    return clock.load();
  });
  thread.setAction([&] { ++refreshes; });
  startIndexScheduleThread(120000);
  ASSERT_TRUE(thread.control().isRunning());
  // Two more samples of the clock taken from now.
  const auto waitSamples = [&] {
    const int taken = samples;
    EXPECT_TRUE(testsupport::waitUntil([&] { return samples >= taken + 2; }));
  };
  waitSamples();
  EXPECT_EQ(refreshes, 0);
  clock = 120000;
  waitSamples();
  EXPECT_EQ(refreshes, 1);  // once for the passage of the clock

  // A new build time forgets the previous sample: the first sample after it,
  // even on the build time, starts nothing.
  clock = 120001;
  startIndexScheduleThread(120001);
  waitSamples();
  EXPECT_EQ(refreshes, 1);

  thread.control().stop(true);
  thread.setClock(localTimeOfDay);
}

}  // namespace
