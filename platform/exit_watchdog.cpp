#include "platform/exit_watchdog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds on the steady clock; the delay is 0 while no watchdog runs.
std::atomic<Clock::rep> watchdogDelay{0};
std::atomic<Clock::rep> watchdogDeadline{0};

Clock::rep nowTicks() { return Clock::now().time_since_epoch().count(); }

}  // namespace

void startExitWatchdog(std::chrono::milliseconds delay, int exitCode, const std::string& note) {
  const Clock::rep ticks = std::chrono::duration_cast<Clock::duration>(delay).count();
  watchdogDeadline = nowTicks() + ticks;
  watchdogDelay = ticks;
  std::thread([exitCode, line = note + '\n'] {
    for (;;) {
      if (watchdogDelay.load() == 0) return;  // the close has finished
      const Clock::rep left = watchdogDeadline.load() - nowTicks();
      // The system call itself: a checked build's _exit first looks the
      // whole heap through for leaks, which holds the end up for seconds.
      if (left <= 0 && watchdogDelay.load() != 0) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        ::syscall(SYS_exit_group, exitCode);
      }
      std::this_thread::sleep_for(Clock::duration(left));
    }
  }).detach();
}

void extendExitWatchdog() {
  const Clock::rep delay = watchdogDelay.load();
  if (delay > 0) watchdogDeadline = nowTicks() + delay;
}

void stopExitWatchdog() { watchdogDelay = 0; }

}  // namespace platform
