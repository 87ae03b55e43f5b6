// The worker of the result files: jobs run one after another while the main
// thread goes on handling its events; their outcome comes back there; an
// owner that goes stops the running job, drops the rest and hears nothing
// more.
#include "ui/result_file_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <wx/app.h>

#include "tests/ui/main_window/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;

ResultFileJobs::Poster appPoster() {
  return [](std::function<void()> call) { wxTheApp->CallAfter(std::move(call)); };
}

// A job that runs until it is let go or told to stop, noting both.
struct HeldJob {
  std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> state = std::make_shared<std::atomic<int>>(0);  // 1 running, 2 let go, 3 stopped
  ResultFileJobs::Job job(std::function<void()> finish) const {
    return [go = go, state = state, finish](const std::atomic<bool>& stop) {
      *state = 1;
      while (!*go && !stop) std::this_thread::sleep_for(2ms);
      *state = stop ? 3 : 2;
      return finish;
    };
  }
};

TEST(ResultFileJobsTest, TheMainThreadHandlesEventsWhileAJobRunsAndGetsItsOutcome) {
  ResultFileJobs jobs(appPoster());
  HeldJob held;
  std::vector<std::string> order;
  jobs.add(held.job([&] { order.push_back("first done"); }));
  jobs.add([&order](const std::atomic<bool>&) -> std::function<void()> {
    return [&order] { order.push_back("second done"); };
  });
  ASSERT_TRUE(pumpUntilTrue([&] { return *held.state == 1; }));
  bool handled = false;
  wxTheApp->CallAfter([&] { handled = true; });
  ASSERT_TRUE(pumpUntilTrue([&] { return handled; }));
  EXPECT_EQ(*held.state, 1);
  EXPECT_TRUE(jobs.busy());
  EXPECT_TRUE(order.empty());
  *held.go = true;
  ASSERT_TRUE(pumpUntilTrue([&] { return !jobs.busy(); }));
  EXPECT_EQ(order, (std::vector<std::string>{"first done", "second done"}));
}

TEST(ResultFileJobsTest, AnOwnerThatGoesStopsTheRunningJobAndHearsNothingMore) {
  HeldJob held;
  bool finished = false, queuedRan = false;
  {
    ResultFileJobs jobs(appPoster());
    jobs.add(held.job([&] { finished = true; }));
    jobs.add([&queuedRan](const std::atomic<bool>&) {
      queuedRan = true;
      return std::function<void()>();
    });
    ASSERT_TRUE(pumpUntilTrue([&] { return *held.state == 1; }));
  }
  // The worker has ended with its owner: the job saw the stop.
  EXPECT_EQ(*held.state, 3);
  settleEvents();
  EXPECT_FALSE(finished);
  EXPECT_FALSE(queuedRan);
}

// An outcome already posted when the owner goes is not handled.
TEST(ResultFileJobsTest, AnOutcomePostedBeforeTheOwnerWentIsDropped) {
  bool finished = false;
  {
    ResultFileJobs jobs(appPoster());
    std::atomic<bool> ran{false};
    jobs.add([&](const std::atomic<bool>&) -> std::function<void()> {
      ran = true;
      return [&finished] { finished = true; };
    });
    while (!ran) std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(20ms);
  }
  settleEvents();
  EXPECT_FALSE(finished);
}

}  // namespace
