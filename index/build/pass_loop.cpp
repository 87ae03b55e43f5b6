#include "index/build/pass_loop.h"

#include <chrono>
#include <thread>

#include "core/thread_control.h"

void runPassLoop(ThreadControl& control, const std::function<void()>& pass) {
  while (!control.isStopRequested()) {
    if (control.isInterrupted()) {
      control.nap(std::chrono::milliseconds(200));
      std::this_thread::yield();
      continue;
    }
    control.beginWorkPhase();
    pass();
    control.endWorkPhase();
  }
}
