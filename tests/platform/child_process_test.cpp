#include "platform/child_process.h"

#include <chrono>

#include <gtest/gtest.h>

using platform::ChildRunOptions;
using platform::ChildRunResult;
using platform::runChildProcess;

TEST(ChildProcess, CollectsOutputAndExitCode) {
  std::string sh = platform::findProgramOnPath("sh");
  ASSERT_FALSE(sh.empty());
  ChildRunResult r = runChildProcess({sh, "-c", "printf 'out'; printf 'err' >&2; exit 3"});
  EXPECT_EQ(r.outcome, ChildRunResult::Outcome::Exited);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "out");
  EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, ArgumentsReachTheChildUnchanged) {
  std::string printf = platform::findProgramOnPath("printf");
  ASSERT_FALSE(printf.empty());
  const std::string odd = "a \"b\"; rm -rf x $(id) `id` *";
  ChildRunResult r = runChildProcess({printf, "%s|%s", odd, ""});
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.output, odd + "|");
}

TEST(ChildProcess, KillsAChildThatOverrunsItsTimeAndWhatItStarted) {
  std::string sh = platform::findProgramOnPath("sh");
  ChildRunOptions options;
  options.timeLimit = std::chrono::milliseconds(300);
  auto start = std::chrono::steady_clock::now();
  // The grandchild keeps the pipe open; killing the group ends it too.
  ChildRunResult r = runChildProcess({sh, "-c", "printf partial; sleep 60 & wait"}, options);
  EXPECT_EQ(r.outcome, ChildRunResult::Outcome::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ChildProcess, BoundsTheOutputWithoutBlockingTheChild) {
  std::string sh = platform::findProgramOnPath("sh");
  ChildRunOptions options;
  options.maxOutputBytes = 1000;
  ChildRunResult r = runChildProcess({sh, "-c", "head -c 300000 /dev/zero"}, options);
  EXPECT_TRUE(r.succeeded());
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.output.size(), 1000u);
}

TEST(ChildProcess, AMissingProgramIsNotStarted) {
  ChildRunResult r = runChildProcess({"/nonexistent/program"});
  EXPECT_EQ(r.outcome, ChildRunResult::Outcome::NotStarted);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(platform::findProgramOnPath("surely-no-such-tool-here"), "");
  EXPECT_EQ(platform::findProgramOnPath("sh", "/nonexistent"), "");
}
