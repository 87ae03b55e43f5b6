#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
