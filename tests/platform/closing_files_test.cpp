#include "platform/closing_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

// Child exit codes.
constexpr int kLockStillHeld = 10;
constexpr int kCouldNotOpen = 11;

// The program's last step, in a child process of its own (it lets go of
// every file of the process): a thread that still holds a file afterwards
// (a worker given up, a helper thread of the toolkit) writes late. The files
// let go are let go (their locks with them), and the late write reaches no
// file opened afterwards.
TEST(ClosingFiles, FilesGoAndALateWriteOfTheirHolderReachesNoFileOpenedAfterwards) {
  testsupport::TempFolder folder;
  const std::string lock = folder / "lock";
  const std::string held = folder / "held";
  const std::string later = folder / "later";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int locked = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int holder = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (locked < 0 || holder < 0 || ::flock(locked, LOCK_EX | LOCK_NB) != 0) ::_exit(kCouldNotOpen);
    platform::closeFilesOffMedia();
    // Files the ending process still opens take every free number up to
    // the holder's.
    for (int fd = -1; fd <= holder;) {
      fd = ::open(later.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (fd < 0) ::_exit(kCouldNotOpen);
    }
    [[maybe_unused]] const ssize_t written = ::write(holder, "late", 4);
    const int again = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (again < 0) ::_exit(kCouldNotOpen);
    ::_exit(::flock(again, LOCK_EX | LOCK_NB) == 0 ? 0 : kLockStillHeld);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string text;
  platform::readWholeFile(later, &text);
  EXPECT_EQ(text, "");
  platform::readWholeFile(held, &text);
  EXPECT_EQ(text, "");
}

}  // namespace
