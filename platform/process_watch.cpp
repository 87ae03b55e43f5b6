/*
 * Wraps a Linux process file descriptor. The constructor opens it, waitForEnd polls it, kill sends
 * a signal through it and the destructor closes it. When the open fails, fd_ stays -1, which
 * waitForEnd takes as already ended and kill as failure.
 */
#include "platform/process_watch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace platform {

ProcessWatch::ProcessWatch(pid_t pid) {
  if (pid > 0) fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

ProcessWatch::~ProcessWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool ProcessWatch::waitForEnd(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return true;
  // A process file descriptor becomes readable when its process ends.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{fd_, POLLIN, 0};
    // The remaining wait is worked out again on each pass, so a poll cut short by a signal resumes
    // with what is left. A negative remainder becomes a zero-length poll.
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool ProcessWatch::kill() {
  if (fd_ < 0) return false;
  if (::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0) == 0) return true;
  // ESRCH means the process had already ended, which counts as success.
  return errno == ESRCH;
}

}  // namespace platform
