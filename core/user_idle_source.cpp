/*
 * Measures how long the user has been idle: the screensaver source first, else the steady-clock
 * time since the last noteUserInput, kept as a raw tick count in an atomic. programPumpThrottle
 * wraps the settings and this measure as callbacks.
 */
#include "core/user_idle_source.h"

#include <atomic>
#include <chrono>

#include "core/brisvane_app.h"
#include "platform/screen_saver_idle.h"

namespace {

using Clock = std::chrono::steady_clock;
// Set when the statics are initialized, so before any input the idle time counts from then.
std::atomic<Clock::rep> lastInput{Clock::now().time_since_epoch().count()};

}  // namespace

void noteUserInput() { lastInput = Clock::now().time_since_epoch().count(); }

std::uint64_t systemUserIdleTime() {
  if (const std::optional<std::uint64_t> idle = platform::screenSaverIdleTime()) return *idle;
  const Clock::duration since = Clock::now().time_since_epoch() - Clock::duration(lastInput.load());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

PumpThrottle programPumpThrottle() {
  PumpThrottle throttle;
  throttle.isIndexBuiltWhenIdle = [] { return theApp.settings.getIsIndexBuiltWhenIdle(); };
  throttle.indexBuildIdleTime = [] {
    const int32_t ms = theApp.settings.getIndexBuildIdleTime();
    // A negative setting counts as 0.
    return static_cast<std::uint32_t>(ms > 0 ? ms : 0);
  };
  throttle.userIdleTime = systemUserIdleTime;
  return throttle;
}
