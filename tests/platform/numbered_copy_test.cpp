#include "platform/numbered_copy.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <set>
#include <thread>

#include "tests/real_volumes.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NumberedCopyName, TakesTheNumberBeforeTheExtension) {
  struct Case {
    const char* name;
    int n;
    const char* expected;
  } cases[] = {
      {"report.txt", 1, "report [1].txt"},
      {"report.tar.gz", 2, "report.tar [2].gz"},
      // No extension: no dot is added (the file system would keep it).
      {"report", 1, "report [1]"},
      {".profile", 3, ".profile [3]"},
      {"a b's %d $x.txt", 12, "a b's %d $x [12].txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::numberedCopyName(c.name, c.n), c.expected) << c.name;
}

class NumberedCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(source_.path());
    fs::create_directories(stick_.path());
  }
  std::string put(const std::string& folder, const std::string& name, const std::string& text) {
    std::ofstream(folder + "/" + name) << text;
    return folder + "/" + name;
  }
  testsupport::TempFolder source_;
  testsupport::TempFolder stick_;
};

TEST_F(NumberedCopyTest, ATakenNameGetsTheNextFreeNumberAndNothingIsOverwritten) {
  const std::string report = put(source_.path(), "report.txt", "new");
  put(stick_.path(), "report.txt", "first");
  put(stick_.path(), "report [1].txt", "second");
  const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(report, stick_.path());
  ASSERT_TRUE(outcome.copied) << outcome.error;
  EXPECT_EQ(outcome.target, stick_ / "report [2].txt");
  EXPECT_EQ(contents(stick_ / "report [2].txt"), "new");
  EXPECT_EQ(contents(stick_ / "report.txt"), "first");
  EXPECT_EQ(contents(stick_ / "report [1].txt"), "second");

  const std::string bare = put(source_.path(), "report", "bare");
  put(stick_.path(), "report", "old");
  ASSERT_TRUE(platform::copyWithoutOverwrite(bare, stick_.path() + "/").copied);
  EXPECT_EQ(contents(stick_ / "report [1]"), "bare");
  EXPECT_EQ(namesIn(stick_.path()),
            (std::set<std::string>{"report", "report [1]", "report.txt", "report [1].txt", "report [2].txt"}));
}

TEST_F(NumberedCopyTest, TheCopyKeepsTheFilesModificationTime) {
  const std::string report = put(source_.path(), "report.txt", "dated");
  const timespec times[2] = {{1200000000, 0}, {1199145600, 123456789}};  // 2008-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, report.c_str(), times, 0), 0);
  // Under its own name and under a numbered one.
  for (const char* name : {"report.txt", "report [1].txt"}) {
    const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(report, stick_.path());
    ASSERT_TRUE(outcome.copied) << outcome.error;
    EXPECT_EQ(outcome.target, stick_ / name);
    struct stat copied {};
    ASSERT_EQ(::stat(outcome.target.c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec) << name;
    EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec) << name;
  }
}

// Runs `work` on a thread of its own whose calls to set a file's times are
// refused, as a file system does whose files belong to another user (a FAT
// stick mounted for everyone by root, a network share); false when the
// refusal cannot be set up here.
bool withFileTimesRefused(const std::function<void()>& work) {
  bool refused = false;
  std::thread([&] {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_utimensat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // Both settings belong to this thread alone and end with it.
    refused = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
              ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
    if (refused) work();
  }).join();
  return refused;
}

// The time is kept where the drive allows it; a drive that refuses it
// still gets the file.
TEST_F(NumberedCopyTest, ADriveThatRefusesTheTimeStillGetsTheCopy) {
  const std::string report = put(source_.path(), "report.txt", "dated");
  platform::CopyOutcome outcome;
  if (!withFileTimesRefused([&] { outcome = platform::copyWithoutOverwrite(report, stick_.path()); }))
    GTEST_SKIP() << "file times cannot be refused here";
  EXPECT_TRUE(outcome.copied) << outcome.error;
  EXPECT_EQ(contents(stick_ / "report.txt"), "dated");
  EXPECT_EQ(namesIn(stick_.path()), std::set<std::string>{"report.txt"});
}

TEST_F(NumberedCopyTest, AFullDriveIsReportedAndLeavesNothing) {
  const std::string report = put(source_.path(), "report.txt", std::string(5000, 'x'));
  platform::CopyOutcome outcome;
  {
    testsupport::NoRoomForFiles full;
    outcome = platform::copyWithoutOverwrite(report, stick_.path());
  }
  EXPECT_FALSE(outcome.copied);
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_TRUE(namesIn(stick_.path()).empty());
}

TEST_F(NumberedCopyTest, AReadOnlyDriveIsReportedAndLeavesNothing) {
  const std::string report = put(source_.path(), "report.txt", "text");
  // A read-only file system: a mounted one (root) or a folder without write
  // permission (everyone else).
  const bool mounted = ::mount("stick", stick_.path().c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
  if (!mounted) {
    if (geteuid() == 0) GTEST_SKIP() << "no read-only file system can be made here";
    fs::permissions(stick_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(report, stick_.path());
  EXPECT_FALSE(outcome.copied);
  EXPECT_NE(outcome.error.find(stick_.path()), std::string::npos) << outcome.error;
  EXPECT_TRUE(namesIn(stick_.path()).empty());
  if (mounted) ::umount(stick_.path().c_str());
  fs::permissions(stick_.path(), fs::perms::owner_all);
}

// A pipe named like a file: the copy refuses it at once instead of waiting
// for a writer that never comes; a folder is refused as well.
TEST_F(NumberedCopyTest, OnlyARegularFileIsCopied) {
  const std::string pipe = source_ / "report.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto copying = std::async(std::launch::async, [&] { return platform::copyWithoutOverwrite(pipe, stick_.path()); });
  if (copying.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the copy waits on the pipe";
    ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
  }
  EXPECT_FALSE(copying.get().copied);
  fs::create_directories(source_ / "folder");
  const platform::CopyOutcome folder = platform::copyWithoutOverwrite(source_ / "folder", stick_.path());
  EXPECT_FALSE(folder.copied);
  EXPECT_FALSE(folder.error.empty());
  EXPECT_TRUE(namesIn(stick_.path()).empty());
}

TEST_F(NumberedCopyTest, AStoppedCopyLeavesNothing) {
  const std::string report = put(source_.path(), "report.txt", std::string(200000, 'x'));
  const std::atomic<bool> stop{true};
  const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(report, stick_.path(), &stop);
  EXPECT_FALSE(outcome.copied);
  EXPECT_TRUE(namesIn(stick_.path()).empty());
}

// An exFAT stick through exfat-fuse refuses both the rename that keeps a
// taken name and hard links: the copy still lands, and still overwrites
// nothing.
TEST_F(NumberedCopyTest, AnExfatStickThroughItsFuseDriverGetsTheCopyAndKeepsATakenName) {
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::ExFat, source_.path(), stick_.path());
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  const std::string report = put(source_.path(), "report.txt", "new");
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"free name", "report.txt"}, {"taken name", "report [1].txt"}, {"two taken", "report [2].txt"}};
  for (const Case& c : cases) {
    const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(report, stick_.path());
    ASSERT_TRUE(outcome.copied) << c.name << ": " << outcome.error;
    EXPECT_EQ(outcome.target, stick_ / c.expected) << c.name;
    EXPECT_EQ(contents(stick_ / c.expected), "new") << c.name;
  }
  put(source_.path(), "report.txt", "newer");
  put(stick_.path(), "report [3].txt", "the user's own");
  const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(report, stick_.path());
  ASSERT_TRUE(outcome.copied) << outcome.error;
  EXPECT_EQ(outcome.target, stick_ / "report [4].txt");
  EXPECT_EQ(contents(stick_ / "report [3].txt"), "the user's own");
  EXPECT_EQ(contents(stick_ / "report [4].txt"), "newer");
  EXPECT_EQ(namesIn(stick_.path()),
            (std::set<std::string>{"report.txt", "report [1].txt", "report [2].txt", "report [3].txt", "report [4].txt"}));
}

}  // namespace
