// ProcessWatch: another process of this user (not a child of ours), followed
// from the moment it is named until it ends. It is held through a process
// file descriptor, so a process id reused by a new process after the watched
// one ended is never waited for or killed by mistake.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace platform {

class ProcessWatch {
 public:
  explicit ProcessWatch(pid_t pid);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // The process could be taken hold of (it ran when the watch was made).
  bool isValid() const { return fd_ >= 0; }
  // True once the process has ended, waiting at most `timeout`.
  bool waitForEnd(std::chrono::milliseconds timeout);
  // Ends the process at once (SIGKILL); true when it was sent or the
  // process had ended already.
  bool kill();

 private:
  int fd_ = -1;
};

}  // namespace platform
