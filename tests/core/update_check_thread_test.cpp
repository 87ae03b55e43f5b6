#include "core/update_check_thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "platform/files.h"
#include "tests/core/app_start_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kDay = 24 * 60 * 60;

TEST(UpdateCheckSchedule, DueOnceADayOrWhenAsked) {
  const std::time_t last = 1700000000;
  struct Case {
    std::time_t now;
    bool checkNow;
    bool due;
  };
  const Case cases[] = {
      {last + 23 * 60 * 60, false, false},
      {last + kDay, false, false},
      {last + kDay + 1, false, true},
      {last + 60, true, true},
      {last - kDay, false, false},  // a clock set back waits for the day to pass
  };
  for (const Case& c : cases) EXPECT_EQ(isUpdateCheckDue(last, c.now, c.checkNow), c.due) << c.now - last;
}

class UpdateCheckThreadTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    registerProgramMessages();
    ASSERT_TRUE(startInstalled());
    worker_.params().lastCheck = theApp.settings.getLastUpdateDate();
    worker_.params().checkDone = &done_;
  }
  void TearDown() override {
    worker_.control().stop(true);
    AppStart::TearDown();
  }

  UpdateCheckThread worker_;
  std::atomic<bool> done_{false};
};

TEST_F(UpdateCheckThreadTest, DueCheckStartsTheCheckingInstanceWithAnArgumentVector) {
  // The program is a script that records its arguments.
  const std::string program = program_ + "/brisvane";
  // The record appears whole (written aside, then renamed), so the test
  // never reads it half written.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << dir_ << "/started.tmp' && mv '"
                         << dir_ << "/started.tmp' '" << dir_ << "/started'\n";
  ::chmod(program.c_str(), 0700);
  const std::time_t last = worker_.params().lastCheck;

  EXPECT_FALSE(updateCheckStep(worker_, last + 23 * 60 * 60));
  EXPECT_FALSE(fs::exists(dir_ + "/started"));

  const std::time_t now = last + kDay + 1;
  ASSERT_TRUE(updateCheckStep(worker_, now));
  EXPECT_EQ(getStatusLine(1), "Look for program update");
  EXPECT_EQ(worker_.params().lastCheck, now);
  EXPECT_EQ(theApp.settings.getLastUpdateDate(), now);
  EXPECT_TRUE(done_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string started;
  while (started.empty() && std::chrono::steady_clock::now() < deadline) {
    platform::readWholeFile(dir_ + "/started", &started);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(started, "-progupdate\n" + std::to_string(UWM_UPDATE_CHECK_PROGRESS) + "\n");
  // Done for the day.
  EXPECT_FALSE(updateCheckStep(worker_, now + 60));
}

TEST_F(UpdateCheckThreadTest, FailedStartIsNotRecordedAsADoneCheck) {
  // No program at the program's path.
  const std::time_t last = worker_.params().lastCheck;
  ASSERT_TRUE(worker_.start() != std::thread::id());
  worker_.control().pause(true);
  worker_.setCheckNow(true);
  EXPECT_TRUE(worker_.isCheckNow());

  const std::time_t now = last + kDay + 1;
  EXPECT_FALSE(updateCheckStep(worker_, now));
  EXPECT_EQ(worker_.params().lastCheck, last);
  EXPECT_EQ(theApp.settings.getLastUpdateDate(), last);
  EXPECT_FALSE(done_);
  EXPECT_FALSE(worker_.isCheckNow());
  EXPECT_NE(getStatusLine(1).find("Look for program update: "), std::string::npos);
  // The next try waits a while instead of repeating at every step.
  EXPECT_FALSE(updateCheckStep(worker_, now + 5));
  EXPECT_FALSE(updateCheckStep(worker_, now + 3599));
}

TEST(UpdateCheckThreadFlags, CheckNowNeedsAStartedThread) {
  UpdateCheckThread worker;
  worker.setCheckNow(true);
  EXPECT_FALSE(worker.isCheckNow());
}

}  // namespace

TEST_F(UpdateCheckThreadTest, TheStarterHandsARunningThreadItsNewValues) {
  std::atomic<int> starts{0};
  worker_.setProcessStarter([&](const std::vector<std::string>&, std::string*) {
    ++starts;
    return true;
  });
  // Checked today: nothing due.
  theApp.settings.setLastUpdateDate(std::time(nullptr));
  startUpdateCheckThread(false, &done_, worker_);
  ASSERT_TRUE(worker_.control().isRunning());
  const std::thread::id running = worker_.control().getThreadId();
  EXPECT_FALSE(worker_.isCheckNow());

  // Asked again to check now: the same thread takes the flag and checks.
  startUpdateCheckThread(true, &done_, worker_);
  EXPECT_EQ(worker_.control().getThreadId(), running);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(done_);
  EXPECT_EQ(starts, 1);

  pauseUpdateCheckThread(worker_);
  EXPECT_TRUE(worker_.control().isInterrupted());
}

// The checking instance, and the installer it starts, take the scheduling
// class of the thread that starts them, for good: not the idle class of the
// background workers (which BRISVANE_WORKER_PRIORITY, set for the tests,
// would otherwise hide).
TEST_F(UpdateCheckThreadTest, TheCheckingInstanceIsNotStartedInTheIdleClass) {
  testsupport::EnvironmentOverride environment;
  environment.set("BRISVANE_WORKER_PRIORITY", std::nullopt);
  std::atomic<int> policy{-1};
  worker_.setProcessStarter([&](const std::vector<std::string>&, std::string*) {
    policy = ::sched_getscheduler(0);
    return true;
  });
  startUpdateCheckThread(true, &done_, worker_);
  ASSERT_TRUE(testsupport::waitUntil([&] { return done_.load(); }));
  EXPECT_EQ(policy, SCHED_OTHER);
}
