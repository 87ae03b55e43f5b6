/*
 * Runs the countdown on a ThreadControl worker, which calls searchCountdownStep in its work loop.
 */
#include "core/search_countdown.h"

#include "core/registered_messages.h"
#include "platform/message_bus.h"

std::thread::id SearchCountdownThread::start() {
  // A running thread is reused and its countdown left as it stands.
  if (control_.isRunning()) return control_.getThreadId();
  params_.SearchCountdown = -1;
  return control_.start(searchCountdownThread, &params_, kSearchCountdownThreadId);
}

bool searchCountdownStep(std::atomic<std::int32_t>& countdown) {
  std::int32_t value = countdown;
  // The exchange retries with the value just read, so a setting from the main thread is never
  // overwritten; e.g. 1 becomes 0 without posting, then 0 becomes -1 and posts.
  do {
    if (value < 0) return false;
  } while (!countdown.compare_exchange_weak(value, value - 1));
  if (value != 0) return false;
  platform::postMessage(platform::HWND_BROADCAST, UWM_RUN_SEARCH, 0, 0);
  return true;
}

void searchCountdownThread(SearchCountdownThread::Params* params) {
  using std::chrono::milliseconds;
  params->control->runWorkLoop(milliseconds(50), milliseconds(100),
                               [params] { searchCountdownStep(params->SearchCountdown); });
}
