// The medium guard the desktop tests load into the program
// (tests/guard/medium_guard.cpp): a file call of a process's first thread
// on a volume below the guarded folder that can hang ends the process with
// a message naming the call and the path; a volume that cannot hang, and
// any volume outside the guarded folder, pass. A shell's "test -e" (a stat
// on its only thread) plays the window's thread.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/real_volumes.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

class MediumGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(share_);
    fs::create_directories(ramDisk_);
    fs::create_directories(dir_ + "/elsewhere");
    share_volume_.emplace(realvolumes::FuseVolume::Kind::Fat, dir_, share_);
    if (!share_volume_->whyNot().empty()) GTEST_SKIP() << share_volume_->whyNot();
    ram_ = realvolumes::TestMount::tmpfs(ramDisk_, "1M");
    ASSERT_TRUE(ram_.ok());
    std::ofstream(share_ + "/report.txt") << "a report\n";
    std::ofstream(ramDisk_ + "/note.txt") << "a note\n";
  }
  struct Outcome {
    int status;          // the shell's wait status
    std::string errors;  // what it wrote to its standard error
  };
  // Whether `path` exists, asked by a shell under the guard of `root`.
  Outcome lookWithGuardOver(const std::string& root, const std::string& path) {
    const std::string errors = dir_ + "/errors.txt";
    const std::string command = "LD_PRELOAD='" BRISVANE_MEDIUM_GUARD_LIBRARY "' BRISVANE_MEDIUM_GUARD='" + root +
                                "' /bin/sh -c 'test -e \"$0\"' '" + path + "' 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    std::ifstream file(errors);
    return {status, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
  }

  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  const std::string share_ = dir_ + "/share";
  const std::string ramDisk_ = dir_ + "/ram";
  std::optional<realvolumes::FuseVolume> share_volume_;
  realvolumes::TestMount ram_;
};

TEST_F(MediumGuardTest, ACallOnAGuardedFuseVolumeEndsTheProcessNamingTheCallAndThePath) {
  for (const std::string& path : {share_ + "/report.txt", share_, share_ + "/sub/../report.txt"}) {
    const Outcome outcome = lookWithGuardOver(dir_, path);
    // The shell ended by the abort: its caller sees 128 + SIGABRT.
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 128 + SIGABRT)
        << path << ": " << outcome.status << "\n" << outcome.errors;
    // The shell's stat, whatever its name in the C library (stat, stat64).
    const std::size_t named = outcome.errors.find("MEDIUM GUARD: stat");
    EXPECT_NE(named, std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("(" + path + ") on the window's thread"), outcome.errors.find('(', named))
        << outcome.errors;
  }
}

TEST_F(MediumGuardTest, CallsElsewherePass) {
  struct Case {
    const char* what;
    std::string root, path;
  };
  const Case cases[] = {
      {"a RAM disk below the guarded folder", dir_, ramDisk_ + "/note.txt"},
      {"a plain folder beside the volume", dir_, dir_ + "/elsewhere"},
      {"the volume outside the guarded folder", dir_ + "/elsewhere", share_ + "/report.txt"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = lookWithGuardOver(c.root, c.path);
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
        << c.what << ": " << outcome.status << "\n" << outcome.errors;
    EXPECT_EQ(outcome.errors.find("MEDIUM GUARD"), std::string::npos) << c.what << ": " << outcome.errors;
  }
}

}  // namespace
