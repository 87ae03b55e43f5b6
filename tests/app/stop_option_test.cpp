// "-stop" against a running instance: it is given time to end by itself,
// and only one that does not end is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "../platform/peer_process.h"
#include "app/one_shot_options.h"
#include "core/instance_search.h"
#include "core/registered_messages.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;

const std::string kName = "BRISVANE-B02650AD-EACE-4E1B-97F2-70CFD1F5AF34";

// The peer plays the running instance: it holds the instance's lock and
// answers on its socket. "slow" ends by itself 1.5 s after the shutdown
// request (as a shutdown that waits for the index thread does); "late" does
// the same, but answers only a second after taking the lock (a start whose
// window is not there yet); "stuck" never ends; "mute" holds the lock but
// never answers (a start held by a medium that does not answer);
// "foreign" opens the lock file, becomes another user and takes the lock
// (a process of someone else that holds it).
TEST(StopOptionPeer, Run) {
  const char* role = std::getenv("BV_STOP_ROLE");
  if (!role) GTEST_SKIP() << "runs only as the peer process of other tests";
  if (std::string(role) == "foreign") {
    const int fd = ::open(platform::namedMutexPath(platform::privateTempDir(), kName).c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    std::ofstream told(std::getenv("BV_STOP_LOCKED"));
    if (fd < 0 || ::setuid(65534) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(2);
    told << "locked";
    told.close();
    std::this_thread::sleep_for(60s);
    _exit(4);
  }
  registerProgramMessages();
  platform::NamedMutex lock;
  if (lock.create(kName) != platform::NamedMutex::Outcome::Created) _exit(2);
  const bool late = std::string(role) == "late";
  const bool mute = std::string(role) == "mute";
  if (late || mute) {
    std::ofstream(std::getenv("BV_STOP_LOCKED")) << "locked";
    std::this_thread::sleep_for(mute ? 60s : 1s);
  }
  const bool slow = late || std::string(role) == "slow";
  platform::installMessageDelivery([slow](platform::WindowMessage&& message) {
    if (slow && message.message == UWM_SHUTDOWN) std::thread([] {
        std::this_thread::sleep_for(1500ms);
        _exit(0);
      }).detach();
  });
  InstanceAnswerer answerer;
  if (!answerer.start(kName, 0x51)) _exit(3);
  std::this_thread::sleep_for(60s);
  _exit(4);
}

class StopOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_RUNTIME_DIR", temp_.path());
    registerProgramMessages();
  }
  // Starts the peer and waits until it answers.
  pid_t startInstance(const char* role) {
    const pid_t pid = peer::spawn("StopOptionPeer.Run", {{"BV_STOP_ROLE", role}});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(peer::waitForFile(platform::instanceSocketPath(platform::privateTempDir(), kName)));
    return pid;
  }
  // The peer's wait status; it must have ended by now.
  int endStatus(pid_t pid) {
    int status = 0;
    EXPECT_TRUE(testsupport::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10s));
    return status;
  }

  testsupport::TempFolder temp_;
  testsupport::EnvironmentOverride env_;
};

TEST_F(StopOptionTest, AnInstanceThatTakesItsTimeEndsByItself) {
  const pid_t instance = startInstance("slow");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(stopRunningInstance(kName, 20s), StopOutcome::Ended);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1400ms);
  const int status = endStatus(instance);
  ASSERT_TRUE(WIFEXITED(status)) << "killed while it was ending";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(StopOptionTest, AnInstanceStillStartingIsWaitedForAndEndsByItself) {
  const std::string locked = temp_.path() + "/locked";
  const pid_t instance = peer::spawn("StopOptionPeer.Run", {{"BV_STOP_ROLE", "late"}, {"BV_STOP_LOCKED", locked}});
  ASSERT_GT(instance, 0);
  ASSERT_TRUE(peer::waitForFile(locked));
  EXPECT_EQ(stopRunningInstance(kName, 20s), StopOutcome::Ended);
  const int status = endStatus(instance);
  ASSERT_TRUE(WIFEXITED(status)) << "killed while it was ending";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not asked to close";
}

TEST_F(StopOptionTest, AnInstanceThatNeverAnswersIsKilledAfterTheGracePeriod) {
  const std::string locked = temp_.path() + "/locked";
  const pid_t instance = peer::spawn("StopOptionPeer.Run", {{"BV_STOP_ROLE", "mute"}, {"BV_STOP_LOCKED", locked}});
  ASSERT_GT(instance, 0);
  ASSERT_TRUE(peer::waitForFile(locked));
  EXPECT_EQ(stopRunningInstance(kName, 300ms), StopOutcome::Ended);
  const int status = endStatus(instance);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(StopOptionTest, ALockHeldByAnotherUsersProcessIsNeverKilled) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  const std::string locked = temp_.path() + "/locked";
  const pid_t other = peer::spawn("StopOptionPeer.Run", {{"BV_STOP_ROLE", "foreign"}, {"BV_STOP_LOCKED", locked}});
  ASSERT_GT(other, 0);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    std::string text;
    return platform::readWholeFile(locked, &text) && text == "locked";
  }));
  EXPECT_EQ(stopRunningInstance(kName, 300ms), StopOutcome::NotEnded);
  EXPECT_EQ(::waitpid(other, nullptr, WNOHANG), 0) << "another user's process was killed";
  ::kill(other, SIGKILL);
  endStatus(other);
}

TEST_F(StopOptionTest, NoInstanceIsNoneToStop) { EXPECT_EQ(stopRunningInstance(kName, 300ms), StopOutcome::NotRunning); }

TEST_F(StopOptionTest, AnInstanceThatDoesNotEndIsKilledAfterTheGracePeriod) {
  const pid_t instance = startInstance("stuck");
  EXPECT_EQ(stopRunningInstance(kName, 300ms), StopOutcome::Ended);
  const int status = endStatus(instance);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(StopOptionTest, CleanupKillsAtOnce) {
  const pid_t instance = startInstance("slow");
  killRunningInstance(kName);
  const int status = endStatus(instance);
  ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace
