#include "platform/exit_watchdog.h"

#include <unistd.h>

#include <thread>

namespace platform {

void startExitWatchdog(std::chrono::milliseconds delay, int exitCode) {
  std::thread([delay, exitCode] {
    std::this_thread::sleep_for(delay);
    ::_exit(exitCode);
  }).detach();
}

}  // namespace platform
