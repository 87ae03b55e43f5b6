/*
 * Runs real child processes and checks what comes back: exit code and standard output, arguments
 * passed without a shell, a time limit, a stop token, an output cap, and programs that cannot
 * start. Detached starts are checked through a file the child writes, and a socket-connected child
 * through an echo round trip and its ending. Programs are looked up with findProgramOnPath, which
 * yields an empty string when nothing is found.
 */
#include "platform/child_process.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/test_support.h"

using platform::ChildRunOptions;
using platform::ChildRunResult;
using platform::runChildProcess;

TEST(ChildProcess, CollectsOutputAndExitCode) {
  std::string sh = platform::findProgramOnPath("sh");
  ASSERT_FALSE(sh.empty());
  // Only what goes to standard output is collected: "err" on standard error is absent from the
  // output.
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
  // The trailing empty argument must survive as its own argument, giving odd followed by "|" and
  // nothing after.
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
  // The 5-second bound is far below the grandchild's 60-second sleep, so the result came without
  // waiting for the pipe to close.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A stop from another thread ends the wait at once, read output or not.
TEST(ChildProcess, AStopEndsTheWaitAndTheChild) {
  std::string sh = platform::findProgramOnPath("sh");
  // Run both with and without output collection, since a stop must end the wait in either mode.
  for (const bool collect : {true, false}) {
    SCOPED_TRACE(collect ? "output read" : "output not read");
    std::stop_source stop;
    ChildRunOptions options;
    options.collectOutput = collect;
    options.stop = stop.get_token();
    const auto start = std::chrono::steady_clock::now();
    testsupport::TempFolder folder;
    // Passed after the script, this path becomes `$0` inside `sh -c`, so the child touches it once
    // it is running.
    const std::string started = folder / "started";
    // Stopped once the child runs.
    std::thread stopper([&] {
      // Waiting for the file means the stop arrives while the child is sleeping, not before it has
      // started.
      testsupport::waitUntil([&] { return std::filesystem::exists(started); });
      stop.request_stop();
    });
    ChildRunResult r = runChildProcess({sh, "-c", "touch \"$0\"; sleep 60", started}, options);
    stopper.join();
    EXPECT_EQ(r.outcome, ChildRunResult::Outcome::Stopped);
    // Well below the 60-second sleep, so the child was ended rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

TEST(ChildProcess, BoundsTheOutputWithoutBlockingTheChild) {
  std::string sh = platform::findProgramOnPath("sh");
  ChildRunOptions options;
  options.maxOutputBytes = 1000;
  // The child writes 300000 bytes against a 1000-byte cap; it still exits successfully, so output
  // past the cap is drained rather than left to block it.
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
  // The second argument is the search path, so a folder that does not exist finds nothing.
  EXPECT_EQ(platform::findProgramOnPath("sh", "/nonexistent"), "");
}

namespace {

TEST(StartChildProcess, RunsOnByItselfFromAnArgumentVector) {
  testsupport::TempFolder dir;
  const std::string out = dir / "out";
  std::string error;
  // "sh" fills `$0`, making the spaced, shell-looking text `$1` and the file `$2`; the text must
  // arrive unexpanded.
  ASSERT_TRUE(platform::startChildProcess({"/bin/sh", "-c", "echo \"$1\" > \"$2\"", "sh", "a b; $(x)", out},
                                          std::chrono::milliseconds(0), &error))
      << error;
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The start returns without waiting for the child, so the file is polled for up to 20 seconds.
  while (text.empty() && std::chrono::steady_clock::now() < deadline) {
    platform::readWholeFile(out, &text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(text, "a b; $(x)\n");

  // A missing program fails with an error that names it, and an empty argument vector fails too.
  EXPECT_FALSE(platform::startChildProcess({dir / "missing"}, std::chrono::milliseconds(0), &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_FALSE(platform::startChildProcess({}, std::chrono::milliseconds(0), &error));
}

}  // namespace

// A serving child reads and answers on one socket, ends when its socket is
// closed, and a child that does not is killed with what it started.
TEST(ChildProcess, AConnectedChildAnswersOnItsSocketAndEndsWithIt) {
  const std::string cat = platform::findProgramOnPath("cat");
  platform::ConnectedChild child = platform::startConnectedChild({cat});
  ASSERT_TRUE(child.running());
  // MSG_NOSIGNAL makes a closed peer an error return rather than SIGPIPE.
  ASSERT_EQ(::send(child.socket, "ping", 4, MSG_NOSIGNAL), 4);
  char answer[4] = {};
  std::size_t got = 0;
  // A read may return fewer bytes than asked, so it loops until all four echoed bytes have come.
  while (got < sizeof answer) {
    const ssize_t n = ::read(child.socket, answer + got, sizeof answer - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(std::string(answer, 4), "ping");
  // With false, cat is expected to exit by itself with an Exited outcome once its socket is
  // closed.
  ChildRunResult ended = platform::endConnectedChild(child, false);
  EXPECT_EQ(ended.outcome, ChildRunResult::Outcome::Exited);
  EXPECT_FALSE(child.running());

  const std::string sh = platform::findProgramOnPath("sh");
  // This child ignores HUP and PIPE and waits on a background sleep, so closing its socket alone
  // cannot end it.
  platform::ConnectedChild stubborn = platform::startConnectedChild({sh, "-c", "trap '' HUP PIPE; sleep 60 & wait"});
  ASSERT_TRUE(stubborn.running());
  const auto start = std::chrono::steady_clock::now();
  ended = platform::endConnectedChild(stubborn, true);
  // With true it is ended by a signal well within 10 seconds, long before the 60-second sleep
  // would finish.
  EXPECT_EQ(ended.outcome, ChildRunResult::Outcome::Signalled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
