// Message pumping during long work on the main thread, and waiting for an
// idle user. The GUI installs the pump (it dispatches the framework's
// messages) and the inputs of the throttle (settings and the user's idle
// time); without them nothing is pumped and the user counts as idle.
#pragma once

#include <cstdint>
#include <functional>

// Records the calling thread as the program's main thread. Until then no
// thread counts as the main thread.
void setMainThread();
bool isMainThread();

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  virtual bool hasPendingMessages() = 0;
  // Dispatches one message; false when the application is ending.
  virtual bool pumpMessage() = 0;
  virtual void postQuit(int exitCode) = 0;
};
// Installed from the main thread; null removes it.
void installMessagePump(MessagePump* pump);
MessagePump* installedMessagePump();

struct PumpThrottle {
  std::function<bool()> isIndexBuiltWhenIdle;      // the setting IsIndexBuiltWhenIdle
  std::function<std::uint32_t()> indexBuildIdleTime;  // the setting IndexBuildIdleTime, ms
  std::function<std::uint64_t()> userIdleTime;     // ms since the user's last input
};
void installPumpThrottle(PumpThrottle throttle);

// On the main thread dispatches the waiting messages; elsewhere only yields.
// With `throttle`, slows the caller down while the user is active (when
// indexing only when idle) or by 100 ms.
void pumpMessages(bool throttle);

// Long work on the main thread (a sync run, an external-source build): while
// one of these lives, and while pumpMessages dispatches, the main thread is
// inside such work. A box that a worker asks for meanwhile must not run a
// modal loop there: the work would wait under it until it is closed.
class MainThreadLongWork {
 public:
  MainThreadLongWork();
  ~MainThreadLongWork();
  MainThreadLongWork(const MainThreadLongWork&) = delete;
  MainThreadLongWork& operator=(const MainThreadLongWork&) = delete;
};
bool isMainThreadInLongWork();

// Milliseconds since the user's last input by the installed source; the
// largest value (idle) without one.
std::uint64_t getUserIdleTime();

// Returns once the user has been idle for `ms` milliseconds (at once for 0).
void waitForUserIdle(std::int64_t ms);
