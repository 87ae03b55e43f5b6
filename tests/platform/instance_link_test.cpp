#include "platform/instance_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <cstdio>
#include <filesystem>

#include "peer_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kName = "BRISVANE-TEST-installed";

// A request written by hand, as a stranger that does not check who listens
// would send it: whether an answer comes back.
bool answeredRawRequest(const std::string& socketPath, const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  std::string request = "BVIM";
  request += '\x01';
  request += '\x00';
  request += static_cast<char>(name.size() & 0xFF);
  request += static_cast<char>(name.size() >> 8);
  request += std::string("\x23\xC1\x00\x00", 4) + std::string(16, '\0') + name;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  pollfd p{fd, POLLIN, 0};
  char answer[12];
  const bool answered = ::poll(&p, 1, 2000) == 1 && ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 12;
  ::close(fd);
  return answered;
}

// The peer: sends one message to the instance and reports whether it was
// answered.
TEST(InstanceLinkPeer, Run) {
  const char* folder = std::getenv("BV_PEER_FOLDER");
  if (!folder) GTEST_SKIP() << "runs only as the peer process of other tests";
  if (!peer::becomeUser(std::getenv("BV_PEER_UID"))) _exit(2);
  const std::string name = std::getenv("BV_PEER_NAME");
  const bool answered = std::getenv("BV_PEER_RAW")
                            ? answeredRawRequest(platform::instanceSocketPath(folder, name), name)
                            : platform::sendToInstance(folder, name, 0xC123, 1, 2, 2000ms).has_value();
  _exit(answered ? peer::kAnswered : peer::kNotAnswered);
}

class InstanceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    ASSERT_TRUE(listener.start(
        folder.path(), kName,
        [this](const platform::WindowMessage& message) {
          ++received;
          last = message;
          return 42;
        },
        nullptr));
  }
  void TearDown() override { listener.stop(); }

  peer::TempFolder folder;
  platform::InstanceListener listener;
  std::atomic<int> received{0};
  platform::WindowMessage last;
};

TEST_F(InstanceLinkTest, SameUserAndNameIsAnswered) {
  EXPECT_EQ(std::filesystem::status(listener.socketPath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto reply = platform::sendToInstance(folder.path(), kName, 0xC321, 7, -9, 1000ms);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->answer, 42u);
  EXPECT_EQ(reply->pid, ::getpid());
  EXPECT_EQ(received, 1);
  EXPECT_EQ(last.message, 0xC321u);
  EXPECT_EQ(last.wParam, 7u);
  EXPECT_EQ(last.lParam, -9);
}

TEST_F(InstanceLinkTest, InstanceOfAnotherNameIsNotAnswered) {
  // Nobody listens under the other name.
  EXPECT_FALSE(platform::sendToInstance(folder.path(), kName + "-portable", 0xC321, 0, 0, 1000ms));
  // A request for another name that reaches this socket gets no answer.
  std::filesystem::create_symlink(listener.socketPath(), platform::instanceSocketPath(folder.path(), "other"));
  EXPECT_FALSE(platform::sendToInstance(folder.path(), "other", 0xC321, 0, 0, 1000ms));
  EXPECT_EQ(received, 0);
}

TEST_F(InstanceLinkTest, SecondListenerOfTheSameNameIsRefusedAndStaleSocketReplaced) {
  platform::InstanceListener second;
  std::string error;
  EXPECT_FALSE(second.start(folder.path(), kName, nullptr, &error));
  EXPECT_NE(error.find("another instance"), std::string::npos) << error;

  // A socket file that nobody listens on any more is taken over.
  const std::string stale = platform::instanceSocketPath(folder.path(), "stale");
  ASSERT_EQ(::mknod(stale.c_str(), S_IFSOCK | 0600, 0), 0);
  platform::InstanceListener next;
  EXPECT_TRUE(next.start(folder.path(), "stale", [](const platform::WindowMessage&) { return 1; }, &error)) << error;
  EXPECT_TRUE(platform::sendToInstance(folder.path(), "stale", 0xC000, 0, 0, 1000ms));
  next.stop();
  EXPECT_FALSE(std::filesystem::exists(stale));
}

// A private folder deep in a long home folder: its socket's path is longer
// than a socket address holds, and a second start reaches the first all
// the same.
TEST(InstanceLinkFolder, AFolderOfALongPathHoldsTheSocket) {
  peer::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string deep = temp.path() + "/" + std::string(60, 'h') + "/.cache/brisvane/run";
  std::filesystem::create_directories(deep);
  ASSERT_GE(platform::instanceSocketPath(deep, kName).size(), sizeof(sockaddr_un::sun_path));
  platform::InstanceListener listener;
  std::string error;
  ASSERT_TRUE(listener.start(deep, kName, [](const platform::WindowMessage&) { return 7; }, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_socket(platform::instanceSocketPath(deep, kName)));
  const auto reply = platform::sendToInstance(deep, kName, 0xC321, 0, 0, 1000ms);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->answer, 7u);
  platform::InstanceListener second;
  EXPECT_FALSE(second.start(deep, kName, nullptr, &error));
  EXPECT_NE(error.find("another instance"), std::string::npos) << error;
  listener.stop();
  EXPECT_FALSE(std::filesystem::exists(platform::instanceSocketPath(deep, kName)));
}

// A second instance that finds the name but is refused takes the socket for
// left over and replaces it; so the name may only ever stand for a socket
// that listens, while an instance starts or stops. A connect that looked
// the name up just before a stop took it away may still reach the closing
// socket and be refused: that instance is going, and replacing its name is
// right, so only a refusal that no stop overlapped counts.
TEST(InstanceLinkName, NeverNamesASocketThatRefuses) {
  peer::TempFolder folder;
  const std::string path = platform::instanceSocketPath(folder.path(), kName);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  std::atomic<bool> done{false};
  std::atomic<int> refused{0};
  std::atomic<int> stops{0};
  std::atomic<bool> stopping{false};
  std::thread prober([&] {
    while (!done) {
      const int stopsBefore = stops;
      const bool stoppingBefore = stopping;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool wasRefused =
          ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
      ::close(fd);
      if (wasRefused && !stoppingBefore && !stopping && stops == stopsBefore) ++refused;
    }
  });
  for (int round = 0; round < 500; ++round) {
    platform::InstanceListener listener;
    ASSERT_TRUE(listener.start(folder.path(), kName, [](const platform::WindowMessage&) { return 1; }, nullptr));
    stopping = true;
    listener.stop();
    ++stops;
    stopping = false;
  }
  done = true;
  prober.join();
  EXPECT_EQ(refused, 0);
  // Nothing but the instance's own name is ever left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(InstanceLinkTest, ProcessOfAnotherUserIsNotAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer under another user id";
  ::chmod(listener.socketPath().c_str(), 0666);  // let the stranger reach the socket itself
  const std::map<std::string, std::string> stranger = {
      {"BV_PEER_FOLDER", folder.path()}, {"BV_PEER_NAME", kName}, {"BV_PEER_UID", std::to_string(peer::kNobody)}};
  std::map<std::string, std::string> rawStranger = stranger;
  rawStranger["BV_PEER_RAW"] = "1";
  for (const auto& variables : {stranger, rawStranger}) {
    const pid_t pid = peer::spawn("InstanceLinkPeer.Run", variables);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(peer::wait(pid), peer::kNotAnswered);
  }
  EXPECT_EQ(received, 0);

  for (const char* raw : {"", "1"}) {
    std::map<std::string, std::string> friendly = {{"BV_PEER_FOLDER", folder.path()}, {"BV_PEER_NAME", kName}};
    if (*raw) friendly["BV_PEER_RAW"] = raw;
    const pid_t pid = peer::spawn("InstanceLinkPeer.Run", friendly);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(peer::wait(pid), peer::kAnswered);
  }
  EXPECT_EQ(received, 2);
}

}  // namespace
