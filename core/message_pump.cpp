/*
 * Lets long work on the main thread keep the GUI answering. pumpMessages drains the installed pump
 * and then, if asked, sleeps to slow the caller. The main thread is whichever thread called
 * setMainThread; on any other thread pumping only yields. The throttle inputs are copied under a
 * mutex for each use, and a depth counter tracks long work, pumping included.
 */
#include "core/message_pump.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> mainThreadRecorded{false};
// How many long works (and pumps) the main thread is inside; main thread only.
int longWorkDepth = 0;
std::thread::id mainThreadId;
std::atomic<MessagePump*> installedPump{nullptr};
std::mutex throttleMutex;
PumpThrottle throttleInputs;

PumpThrottle currentThrottle() {
  std::lock_guard lock(throttleMutex);
  return throttleInputs;
}

std::uint64_t userIdleTime(const PumpThrottle& inputs) {
  // Without an idle source the user counts as idle forever, so idle waits end at once.
  return inputs.userIdleTime ? inputs.userIdleTime() : UINT64_MAX;
}

}  // namespace

void setMainThread() {
  mainThreadId = std::this_thread::get_id();
  mainThreadRecorded = true;
}

// The flag is checked first, so the default thread id matches nothing before setMainThread.
bool isMainThread() { return mainThreadRecorded && mainThreadId == std::this_thread::get_id(); }

void installMessagePump(MessagePump* pump) { installedPump = pump; }

MessagePump* installedMessagePump() { return installedPump; }

void installPumpThrottle(PumpThrottle throttle) {
  std::lock_guard lock(throttleMutex);
  throttleInputs = std::move(throttle);
}

void pumpMessages(bool throttle) {
  using std::chrono::milliseconds;
  if (!isMainThread()) {
    std::this_thread::yield();
    return;
  }
  if (MessagePump* pump = installedPump) {
    // Dispatching counts as long work, so a box that a worker asks for during dispatch does not
    // start a modal loop here.
    const MainThreadLongWork pumping;
    while (pump->hasPendingMessages()) {
      if (!pump->pumpMessage()) {
        // The application is ending; the quit is posted again for the outer loop to see, and
        // draining stops.
        pump->postQuit(0);
        break;
      }
    }
  }
  if (!throttle) return;
  const PumpThrottle inputs = currentThrottle();
  if (inputs.isIndexBuiltWhenIdle && inputs.isIndexBuiltWhenIdle()) {
    // Without a source for the setting, 5000 ms of idle time is required. For example, 3000 ms
    // idle sleeps 200 ms, while 6000 ms returns without sleeping.
    const std::uint32_t idleNeeded = inputs.indexBuildIdleTime ? inputs.indexBuildIdleTime() : 5000;
    if (userIdleTime(inputs) < idleNeeded) std::this_thread::sleep_for(milliseconds(200));
    return;
  }
  std::this_thread::sleep_for(milliseconds(100));
  std::this_thread::yield();
}

MainThreadLongWork::MainThreadLongWork() {
  if (isMainThread()) ++longWorkDepth;
}

MainThreadLongWork::~MainThreadLongWork() {
  if (isMainThread()) --longWorkDepth;
}

bool isMainThreadInLongWork() { return isMainThread() && longWorkDepth > 0; }

std::uint64_t getUserIdleTime() { return userIdleTime(currentThrottle()); }

void waitForUserIdle(std::int64_t ms) {
  if (ms < 1) return;
  // The inputs are taken once, so a throttle installed during the wait is not seen by it.
  const PumpThrottle inputs = currentThrottle();
  for (;;) {
    pumpMessages(false);
    if (userIdleTime(inputs) >= static_cast<std::uint64_t>(ms)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::yield();
  }
  pumpMessages(false);
}
