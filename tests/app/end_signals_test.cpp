// A second end signal ends the program at once, also when the end that the
// first one started never comes (the main thread hangs).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "app/end_signals.h"
#include "tests/test_support.h"

namespace {

// Each of SIGTERM, SIGINT and SIGHUP is checked in a forked child of its own, which reports over a
// pipe: 'r' once its handler and endAtOnceOnASecondSignal are in place, and 's' from the handler
// itself. The parent sends the signal twice and expects the child to end only after the second,
// killed by that same signal.
int notePipe = -1;

void noteSignal(int) {
  const char noted = 's';
  [[maybe_unused]] auto written = ::write(notePipe, &noted, 1);
}

TEST(EndSignals, TheFirstReachesTheHandlerAndASecondEndsAHungProcessAtOnce) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The toolkit's handler notes the end; the shutdown then hangs.
      notePipe = pipeEnds[1];
      struct sigaction toolkit {};
      toolkit.sa_handler = noteSignal;
      sigemptyset(&toolkit.sa_mask);
      sigaction(signal, &toolkit, nullptr);
      endAtOnceOnASecondSignal();
      // This is written only after both dispositions are set, so the parent's first kill, sent
      // once it reads 'r', cannot meet the default action.
      const char ready = 'r';
      [[maybe_unused]] auto written = ::write(notePipe, &ready, 1);
      for (;;) ::pause();
    }
    ::close(pipeEnds[1]);
    char got = 0;
    // The parent's write end is closed, so a child that dies early makes this read return 0 and
    // fail rather than block.
    ASSERT_EQ(::read(pipeEnds[0], &got, 1), 1);
    ASSERT_EQ(got, 'r');
    ::kill(child, signal);
    ASSERT_EQ(::read(pipeEnds[0], &got, 1), 1) << "the first signal did not reach the handler";
    EXPECT_EQ(got, 's');
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the first signal ended it at once";

    ::kill(child, signal);
    const bool ended = testsupport::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; },
                                              std::chrono::seconds(30));
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << strsignal(signal) << ": a second signal did not end the process";
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    }
    ::close(pipeEnds[0]);
  }
}

}  // namespace
