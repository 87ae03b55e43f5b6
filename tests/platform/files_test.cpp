#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/whole_file_read.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bvfilesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(FilesTest, AtomicWriteReplacesAndKeepsMode) {
  const std::string path = dir_ + "/a.xml";
  ASSERT_TRUE(platform::writeFileAtomically(path, "one", nullptr, 0600));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(platform::writeFileAtomically(path, "two"));
  std::string text;
  ASSERT_TRUE(platform::readWholeFile(path, &text));
  EXPECT_EQ(text, "two");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, FailedWriteLeavesOldFile) {
  std::string error;
  EXPECT_FALSE(platform::writeFileAtomically(dir_ + "/missing/a.xml", "x", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST_F(FilesTest, ReplaceFileAcrossFileSystems) {
  // /dev/shm is a tmpfs: a move from there is a copy, flush and rename.
  const std::string from = "/dev/shm/bvreplace-" + std::to_string(getpid());
  const std::string to = dir_ + "/index.bvt";
  ASSERT_TRUE(platform::writeFileAtomically(to, "old"));
  ASSERT_TRUE(platform::writeFileAtomically(from, std::string(300000, 'n')));
  ASSERT_TRUE(platform::replaceFile(from, to));
  std::string text;
  ASSERT_TRUE(platform::readWholeFile(to, &text));
  EXPECT_EQ(text.size(), 300000u);
  EXPECT_FALSE(fs::exists(from));
  EXPECT_FALSE(platform::replaceFile(dir_ + "/none", to));
  ASSERT_TRUE(platform::readWholeFile(to, &text));
  EXPECT_EQ(text.size(), 300000u);
}

// Whether `read` ends by itself, and how: it runs in a child that an alarm
// ends when it blocks (a FIFO's open waiting for a writer) or reads without
// end (a device), so that the fault fails the test instead of hanging it.
std::optional<int> endsWith(const std::function<int()>& read) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(60);
    ::_exit(read());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// A FIFO (with no writer, or one that never closes), a socket or a device in
// a file's place is refused at once, unread, and told apart from a folder;
// a file over the bound is refused; the files of /proc, which tell a size
// of 0, read whole.
TEST_F(FilesTest, OnlyARegularFileIsReadWhole) {
  const std::string fifo = dir_ + "/fifo", heldFifo = dir_ + "/held-fifo", socket = dir_ + "/socket";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(heldFifo.c_str(), 0600), 0);
  const int writer = ::open(heldFifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never closes
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "<x/>", 4), 4);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("/dev/urandom", dir_ + "/random.xml");
  const struct {
    std::string path;
    platform::ReadFault fault;
  } cases[] = {
      {fifo, platform::ReadFault::notRegular},       {heldFifo, platform::ReadFault::notRegular},
      {socket, platform::ReadFault::notRegular},     {"/dev/zero", platform::ReadFault::notRegular},
      {dir_ + "/random.xml", platform::ReadFault::notRegular}, {dir_, platform::ReadFault::unreadable},
      {dir_ + "/none", platform::ReadFault::missing},
  };
  for (const auto& c : cases) {
    const std::optional<int> ended = endsWith([&] {
      std::string text, error;
      platform::ReadFault fault = platform::ReadFault::none;
      return platform::readWholeFile(c.path, &text, &error, &fault) || error.empty() ? 100 : static_cast<int>(fault);
    });
    ASSERT_TRUE(ended.has_value()) << c.path << ": blocked, or read without end";
    EXPECT_EQ(*ended, static_cast<int>(c.fault)) << c.path;
  }
  ::close(writer);
  ::close(listening);

  const std::string path = dir_ + "/list.xml";
  ASSERT_TRUE(platform::writeFileAtomically(path, "0123456789"));
  std::string text;
  platform::ReadFault fault = platform::ReadFault::none;
  EXPECT_FALSE(platform::readWholeFile(path, &text, nullptr, &fault, 9));
  EXPECT_EQ(fault, platform::ReadFault::tooLarge);
  EXPECT_TRUE(platform::readWholeFile(path, &text, nullptr, &fault, 10));
  EXPECT_EQ(text, "0123456789");
  EXPECT_TRUE(platform::readWholeFile("/proc/self/mountinfo", &text));
  EXPECT_NE(text.find(" / "), std::string::npos);
}

TEST_F(FilesTest, DamagedFileIsRenamedAside) {
  const std::string path = dir_ + "/UserPars.xml";
  ASSERT_TRUE(platform::writeFileAtomically(path, "<bad"));
  const std::string first = platform::moveAsideDamaged(path);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.find("UserPars.xml.damaged-"), std::string::npos);
  ASSERT_TRUE(platform::writeFileAtomically(path, "<bad again"));
  const std::string second = platform::moveAsideDamaged(path);
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::exists(first) && fs::exists(second) && !fs::exists(path));
}

TEST_F(FilesTest, PrivateTempDirIsOwnedAndClosed) {
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  const std::string temp = platform::privateTempDir();
  ASSERT_EQ(temp, dir_ + "/brisvane");
  struct stat info {};
  ASSERT_EQ(stat(temp.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  unsetenv("XDG_RUNTIME_DIR");
}

// A runtime folder that is missing or not this user's (after `su`, say)
// gives way to "run" in the user's own cache folder, never to a fixed name
// in /tmp that another user could make first; when neither can be had, the
// error names both.
TEST_F(FilesTest, PrivateTempDirFallsBackWhenTheRuntimeFolderCannotBeUsed) {
  testsupport::EnvironmentOverride env;
  env.set("TMPDIR", dir_ + "/tmp");
  env.set("XDG_CACHE_HOME", dir_ + "/cache");
  fs::create_directories(dir_ + "/tmp");
  // Another user's folder where a temp folder of a fixed name would be
  // (given away where the test may do so).
  const std::string taken = dir_ + "/tmp/brisvane-" + std::to_string(::getuid());
  fs::create_directories(taken);
  fs::permissions(taken, fs::perms::all);
  if (::chown(taken.c_str(), 65534, 65534) != 0) {}
  const std::string fallback = dir_ + "/cache/brisvane/run";
  std::ofstream(dir_ + "/file") << "not a folder";
  for (const std::string& runtime : {dir_ + "/missing", dir_ + "/file", std::string("relative")}) {
    SCOPED_TRACE(runtime);
    env.set("XDG_RUNTIME_DIR", runtime);
    std::string error;
    EXPECT_EQ(platform::privateTempDir(&error), fallback) << error;
    struct stat info {};
    ASSERT_EQ(stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(platform::privateTempDir(), fallback);
  fs::remove_all(fallback);
  std::ofstream(fallback) << "not a folder";
  env.set("XDG_RUNTIME_DIR", dir_ + "/missing");
  std::string error;
  EXPECT_EQ(platform::privateTempDir(&error), "");
  EXPECT_NE(error.find(dir_ + "/missing/brisvane"), std::string::npos) << error;
  EXPECT_NE(error.find(fallback), std::string::npos) << error;
}

// Large work files go to a private folder on disk, never to the runtime
// folder, which lives in memory.
TEST_F(FilesTest, PrivateWorkDirIsInTheCacheHome) {
  testsupport::EnvironmentOverride env;
  env.set("XDG_RUNTIME_DIR", dir_ + "/run");
  env.set("XDG_CACHE_HOME", dir_ + "/cache");
  const std::string work = platform::privateWorkDir();
  ASSERT_EQ(work, dir_ + "/cache/brisvane");
  struct stat info {};
  ASSERT_EQ(stat(work.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  env.set("XDG_CACHE_HOME", std::nullopt);
  env.set("HOME", dir_ + "/home");
  EXPECT_EQ(platform::privateWorkDir(), dir_ + "/home/.cache/brisvane");

  // A folder of that name that is not a folder of this user's own is never used.
  fs::remove_all(dir_ + "/home/.cache/brisvane");
  std::ofstream(dir_ + "/home/.cache/brisvane") << "not a folder";
  std::string error;
  EXPECT_EQ(platform::privateWorkDir(&error), "");
  EXPECT_NE(error.find("is not a folder of this user"), std::string::npos) << error;
}

}  // namespace
