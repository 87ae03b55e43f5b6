// The index schedule thread (id 9998): once a day, when the clock passes the
// configured build time, it starts an index refresh (startIndexRefresh
// without rebuild) unless index work runs. It samples the clock every
// 500 ms and never fires on its first sample.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/thread_control.h"

inline constexpr std::chrono::milliseconds kScheduleIdle{200};
inline constexpr std::chrono::milliseconds kScheduleStepInterval{500};

class IndexScheduleThread {
 public:
  struct Params {
    ThreadControl* control = nullptr;
    std::atomic<int32_t> buildTime{-1};       // HHMMSS, -1 for none
    std::atomic<int32_t> previousSample{-1};  // HHMMSS, -1 for none
  };
  // The local time as HHMMSS (tests put a clock of their own).
  using Clock = std::function<int32_t()>;
  // What runs at the build time (tests put their own).
  using Action = std::function<void()>;

  IndexScheduleThread();
  ~IndexScheduleThread() { control_.requireEnded(); }

  // Starts the routine paused unless it runs.
  std::thread::id start();
  ThreadControl& control() { return control_; }
  Params& params() { return params_; }
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void setAction(Action action) { action_ = std::move(action); }

  // One sample of the clock: runs the action when the build time was
  // passed since the previous sample; true when it ran. Also opens the
  // local index that waits for its journal's rights, once they let it.
  bool step();

 private:
  ThreadControl control_;
  Params params_;
  Clock clock_;
  Action action_;
};

extern IndexScheduleThread theIndexScheduleThread;

// Whether the build time lies after the previous sample and up to now,
// also across midnight. Never with a previous sample or build time of -1.
bool isBuildTimePassed(int32_t previous, int32_t buildTime, int32_t now);
// HHMMSS of the local time.
int32_t localTimeOfDay();

// Sets the build time (-1: none) and forgets the previous sample, starting
// the thread unless it runs, and resumes it.
void startIndexScheduleThread(int32_t buildTime);
void indexScheduleThread(IndexScheduleThread* thread);
