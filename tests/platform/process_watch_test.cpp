/*
 * Checks ProcessWatch on a forked child that sleeps until a signal ends it, and on pid 0, which
 * gives a watch that is not valid but counts as ended.
 */
#include "platform/process_watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

TEST(ProcessWatch, WaitsForTheEndOfAProcessAndKillsIt) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  platform::ProcessWatch watch(child);
  ASSERT_TRUE(watch.isValid());
  EXPECT_FALSE(watch.waitForEnd(std::chrono::milliseconds(50)));
  EXPECT_TRUE(watch.kill());
  EXPECT_TRUE(watch.waitForEnd(std::chrono::seconds(10)));
  int status = 0;
  // waitForEnd leaves the child unreaped: the test reaps it here and sees that the kill's signal
  // ended it.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(ProcessWatch, AProcessThatIsGoneCountsAsEnded) {
  platform::ProcessWatch none(0);
  EXPECT_FALSE(none.isValid());
  EXPECT_TRUE(none.waitForEnd(std::chrono::milliseconds(0)));
  EXPECT_FALSE(none.kill());
}

}  // namespace
