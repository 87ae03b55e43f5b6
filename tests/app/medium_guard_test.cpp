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
  // `command` (a shell's words) run under the guard of `root`.
  Outcome runWithGuardOver(const std::string& root, const std::string& command) {
    const std::string errors = dir_ + "/errors.txt";
    const std::string line = "LD_PRELOAD='" BRISVANE_MEDIUM_GUARD_LIBRARY "' BRISVANE_MEDIUM_GUARD='" + root + "' " +
                             command + " 2>'" + errors + "'";
    const int status = std::system(line.c_str());
    std::ifstream file(errors);
    return {status, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
  }
  // Whether `path` exists (`test` `operation`), asked by a shell under the
  // guard of `root`.
  Outcome lookWithGuardOver(const std::string& root, const std::string& path, const std::string& operation = "-e") {
    return runWithGuardOver(root, "/bin/sh -c 'test " + operation + " \"$0\"' '" + path + "'");
  }
  static bool abortedBy(const Outcome& outcome) {
    // The process ended by the abort: its shell sees 128 + SIGABRT.
    return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 128 + SIGABRT;
  }

  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  const std::string share_ = dir_ + "/share";
  const std::string ramDisk_ = dir_ + "/ram";
  std::optional<realvolumes::FuseVolume> share_volume_;
  realvolumes::TestMount ram_;
};

TEST_F(MediumGuardTest, ACallOnAGuardedFuseVolumeEndsTheProcessNamingTheCallAndThePath) {
  // A folder of the disk that links to the volume leads onto it as well.
  fs::create_directory_symlink(share_, dir_ + "/elsewhere/to-share");
  for (const std::string& path : {share_ + "/report.txt", share_, share_ + "/sub/../report.txt",
                                  dir_ + "/elsewhere/to-share/report.txt", dir_ + "/elsewhere/to-share"}) {
    const Outcome outcome = lookWithGuardOver(dir_, path);
    EXPECT_TRUE(abortedBy(outcome)) << path << ": " << outcome.status << "\n" << outcome.errors;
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
    std::string operation = "-e";
  };
  fs::create_directory_symlink(share_, dir_ + "/elsewhere/to-share");
  const Case cases[] = {
      {"a RAM disk below the guarded folder", dir_, ramDisk_ + "/note.txt"},
      {"a plain folder beside the volume", dir_, dir_ + "/elsewhere"},
      {"the volume outside the guarded folder", dir_ + "/elsewhere", share_ + "/report.txt"},
      // Its lstat reads the link on the disk, not the volume.
      {"a link to the volume, looked at itself", dir_, dir_ + "/elsewhere/to-share", "-h"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = lookWithGuardOver(c.root, c.path, c.operation);
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
        << c.what << ": " << outcome.status << "\n" << outcome.errors;
    EXPECT_EQ(outcome.errors.find("MEDIUM GUARD"), std::string::npos) << c.what << ": " << outcome.errors;
  }
}

// Each call that can wait on the volume, with a path on it, a path taken
// from a folder of the disk, or a file opened on it by another thread (as a
// worker hands a file to the window's thread). Python's first thread plays
// the window's thread.
TEST_F(MediumGuardTest, EveryCallThatCanWaitOnTheVolumeEndsTheProcess) {
  const std::string script = dir_ + "/calls.py";
  std::ofstream(script) << R"(import os, sys, threading
share, call = sys.argv[1], sys.argv[2]
opened = {}
def opener():
    opened['file'] = os.open(share + '/report.txt', os.O_RDWR)
    opened['disk'] = os.open(os.path.dirname(share), os.O_RDONLY)
worker = threading.Thread(target=opener)
worker.start()
worker.join()
file, disk = opened['file'], opened['disk']
# The C library's streams, as the program's own code reaches them.
import ctypes
libc = ctypes.CDLL(None)
libc.fdopen.restype = ctypes.c_void_p
stream = lambda: ctypes.c_void_p(libc.fdopen(file, b'r+'))
line = ctypes.create_string_buffer(16)
name = os.path.basename(share)
calls = {
  'read': lambda: os.read(file, 1),
  'ftruncate': lambda: os.ftruncate(file, 3),
  'pwrite': lambda: os.pwrite(file, b'x', 0),
  'fchmod': lambda: os.fchmod(file, 0o600),
  'futimens': lambda: os.utime(file),
  'fstatvfs': lambda: os.fstatvfs(file),
  'renameat': lambda: os.rename(name + '/report.txt', name + '/moved.txt', src_dir_fd=disk, dst_dir_fd=disk),
  'unlinkat': lambda: os.unlink(name + '/report.txt', dir_fd=disk),
  'mkdirat': lambda: os.mkdir(name + '/made', dir_fd=disk),
  'link': lambda: os.link(share + '/report.txt', share + '/linked.txt'),
  'symlink': lambda: os.symlink('report.txt', share + '/pointer'),
  'chmod': lambda: os.chmod(share + '/report.txt', 0o600),
  'fread': lambda: libc.fread(line, 1, 1, stream()),
  'fgets': lambda: libc.fgets(line, 16, stream()),
  'fwrite': lambda: libc.fwrite(b'x', 1, 1, stream()),
}
calls[call]()
)";
  for (const char* call : {"read", "ftruncate", "pwrite", "fchmod", "futimens", "fstatvfs", "renameat", "unlinkat",
                           "mkdirat", "link", "symlink", "chmod", "fread", "fgets", "fwrite"}) {
    const Outcome outcome = runWithGuardOver(dir_, "/usr/bin/python3 '" + script + "' '" + share_ + "' " + call);
    EXPECT_TRUE(abortedBy(outcome)) << call << ": " << outcome.status << "\n" << outcome.errors;
    EXPECT_NE(outcome.errors.find("MEDIUM GUARD: "), std::string::npos) << call << ": " << outcome.errors;
  }
}

}  // namespace
