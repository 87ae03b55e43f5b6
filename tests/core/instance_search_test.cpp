#include "core/instance_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "../platform/peer_process.h"
#include "core/registered_messages.h"
#include "platform/named_mutex.h"
#include "message_recorder.h"

namespace {

using namespace std::chrono_literals;

const std::string kInstalled = "BRISVANE-B02650AD-EACE-4E1B-97F2-70CFD1F5AF34";
const std::string kPortable = kInstalled + "-0A1B2C3D";
constexpr platform::WindowHandle kMainWindow = 0x51;

// The peer process. "find": searches the running instance with the given
// are-you-me parameters and reports whether the parent process answered.
// "answer": answers as the running instance until killed.
TEST(InstanceSearchPeer, Run) {
  const char* role = std::getenv("BV_PEER_ROLE");
  if (!role) GTEST_SKIP() << "runs only as the peer process of other tests";
  registerProgramMessages();
  if (!peer::becomeUser(std::getenv("BV_PEER_UID"))) _exit(2);
  const std::string folder = std::getenv("BV_PEER_FOLDER");
  const std::string name = std::getenv("BV_PEER_NAME");
  if (std::string(role) == "find") {
    setAreYouMeParams(std::strtoull(std::getenv("BV_PEER_WPARAM"), nullptr, 10), 0);
    const auto found = findRunningInstance(folder, name);
    _exit(found && *found == ::getppid() ? peer::kAnswered : peer::kNotAnswered);
  }
  if (std::string(role) == "shutdown")
    _exit(postToRunningInstance(folder, name, UWM_SHUTDOWN, 0, 0) ? peer::kAnswered : peer::kNotAnswered);
  if (std::string(role) == "progress") {
    // A process without windows: its broadcasts go to the running instance.
    forwardBroadcastsToRunningInstance(folder, name);
    const auto progress = static_cast<std::uint32_t>(std::strtoul(std::getenv("BV_PEER_MESSAGE"), nullptr, 10));
    _exit(platform::postMessage(platform::HWND_BROADCAST, progress, 4, 55) ? peer::kAnswered : peer::kNotAnswered);
  }
  platform::installMessageDelivery([](platform::WindowMessage&&) {});
  InstanceAnswerer answerer;
  if (!answerer.start(folder, name, kMainWindow)) _exit(3);
  std::this_thread::sleep_for(60s);
  _exit(4);
}

int runPeer(const std::map<std::string, std::string>& variables) {
  const pid_t pid = peer::spawn("InstanceSearchPeer.Run", variables);
  return pid > 0 ? peer::wait(pid) : -1;
}

class InstanceSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerProgramMessages();
    ASSERT_TRUE(answerer.start(folder.path(), kInstalled, kMainWindow));
  }
  void TearDown() override { answerer.stop(); }

  std::map<std::string, std::string> finder(const std::string& name, const char* wParam) const {
    return {{"BV_PEER_ROLE", "find"}, {"BV_PEER_FOLDER", folder.path()}, {"BV_PEER_NAME", name},
            {"BV_PEER_WPARAM", wParam}};
  }

  peer::TempFolder folder;
  MessageRecorder recorder;
  InstanceAnswerer answerer;
};

TEST_F(InstanceSearchTest, SecondProcessFindsTheInstanceAndTellsItWhatToDo) {
  EXPECT_EQ(runPeer(finder(kInstalled, "0")), peer::kAnswered);
  EXPECT_EQ(runPeer(finder(kInstalled, "1")), peer::kAnswered);
  const auto asked = recorder.of(UWM_ARE_YOU_ME);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].window, kMainWindow);
  EXPECT_EQ(asked[0].wParam, 0u);  // show yourself
  EXPECT_EQ(asked[1].wParam, 1u);  // quit

  EXPECT_EQ(runPeer({{"BV_PEER_ROLE", "shutdown"}, {"BV_PEER_FOLDER", folder.path()}, {"BV_PEER_NAME", kInstalled}}),
            peer::kAnswered);
  EXPECT_EQ(recorder.countOf(UWM_SHUTDOWN), 1u);

  // The updater's checking instance reports progress with the number it was
  // given on its command line.
  EXPECT_EQ(runPeer({{"BV_PEER_ROLE", "progress"},
                     {"BV_PEER_FOLDER", folder.path()},
                     {"BV_PEER_NAME", kInstalled},
                     {"BV_PEER_MESSAGE", std::to_string(UWM_PROGUPDATE_PROGRESS)}}),
            peer::kAnswered);
  const auto progress = recorder.of(UWM_PROGUPDATE_PROGRESS);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].wParam, 4u);
  EXPECT_EQ(progress[0].lParam, 55);
}

TEST_F(InstanceSearchTest, InstanceOfAnotherModeOrUserIsNotFound) {
  EXPECT_EQ(runPeer(finder(kPortable, "1")), peer::kNotAnswered);
  if (::geteuid() == 0) {
    ::chmod(platform::instanceSocketPath(folder.path(), kInstalled).c_str(), 0666);
    auto stranger = finder(kInstalled, "1");
    stranger["BV_PEER_UID"] = std::to_string(peer::kNobody);
    EXPECT_EQ(runPeer(stranger), peer::kNotAnswered);
  }
  EXPECT_EQ(recorder.countOf(UWM_ARE_YOU_ME), 0u);
}

TEST_F(InstanceSearchTest, FindsAnInstanceInAnotherProcessOfTheSameUserOnly) {
  const std::string portableFolder = folder.path() + "/portable";
  ASSERT_EQ(::mkdir(portableFolder.c_str(), 0777), 0);
  ::chmod(portableFolder.c_str(), 0777);
  std::map<std::string, std::string> answering = {
      {"BV_PEER_ROLE", "answer"}, {"BV_PEER_FOLDER", portableFolder}, {"BV_PEER_NAME", kPortable}};
  for (const bool sameUser : {true, false}) {
    if (!sameUser && ::geteuid() != 0) break;
    if (!sameUser) answering["BV_PEER_UID"] = std::to_string(peer::kNobody);
    const pid_t other = peer::spawn("InstanceSearchPeer.Run", answering);
    ASSERT_GT(other, 0);
    const std::string socket = platform::instanceSocketPath(portableFolder, kPortable);
    ASSERT_TRUE(peer::waitForFile(socket));
    setAreYouMeParams(0, 0);
    auto found = findRunningInstance(portableFolder, kPortable);
    // The answer has a fifth of a second; a loaded machine may not run the
    // other process that soon, so the one that must answer is asked again.
    for (int again = 0; sameUser && !found && again < 50; ++again) {
      std::this_thread::sleep_for(100ms);
      found = findRunningInstance(portableFolder, kPortable);
    }
    if (sameUser) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, other);
    } else {
      EXPECT_FALSE(found);
    }
    ::kill(other, SIGKILL);
    peer::wait(other);
    ::unlink(socket.c_str());
  }
}

// The second start's patient search: an instance slow to take the request
// gets it once and its answer is waited for; one that holds the lock and
// never answers is a failure once the patience is over; without a lock
// there is no instance at once.
TEST(InstanceSearchPatience, WaitsForASlowInstanceAndTellsOneThatNeverAnswers) {
  registerProgramMessages();
  peer::TempFolder folder;
  const std::string name = kInstalled + "-PATIENCE";
  setAreYouMeParams(0, 0);
  using Outcome = InstanceSearch::Outcome;

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(askRunningInstance(folder.path(), name, 60s).outcome, Outcome::NoInstance);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);

  platform::NamedMutex lock;
  ASSERT_EQ(lock.create(name, folder.path()), platform::NamedMutex::Outcome::Created);
  const auto waited = std::chrono::steady_clock::now();
  EXPECT_EQ(askRunningInstance(folder.path(), name, 1s).outcome, Outcome::NoAnswer);
  EXPECT_GE(std::chrono::steady_clock::now() - waited, 1s);

  // Slow: it answers well after the single search's fifth of a second.
  std::atomic<int> asked{0};
  platform::InstanceListener slow;
  ASSERT_TRUE(slow.start(folder.path(), name, [&](const platform::WindowMessage& message) -> std::uint64_t {
    ++asked;
    std::this_thread::sleep_for(4 * kAreYouMeTimeout);
    return message.message;
  }));
  const InstanceSearch found = askRunningInstance(folder.path(), name, 60s);
  slow.stop();
  EXPECT_EQ(found.outcome, Outcome::Answered);
  EXPECT_EQ(found.pid, ::getpid());
  EXPECT_EQ(asked.load(), 1);
}

}  // namespace
