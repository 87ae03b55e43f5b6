// The search countdown thread (id 9995): the main window sets the countdown
// to 5 when the user types; every 100 ms the thread lowers it by one and
// posts UWM_RUN_SEARCH when it passes 0, so a search starts about 0.6 s after
// the last key. -1 means no search is pending.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/thread_control.h"

class SearchCountdownThread {
 public:
  struct Params {
    ThreadControl* control = nullptr;
    std::atomic<std::int32_t> SearchCountdown{-1};
  };

  // Starts the thread with the countdown at -1, idle until resumed.
  std::thread::id start();
  ~SearchCountdownThread() { control_.requireEnded(); }
  ThreadControl& control() { return control_; }

  void setSearchCountdown(std::int32_t value) { params_.SearchCountdown = value; }
  std::int32_t getSearchCountdown() const { return params_.SearchCountdown; }

 private:
  ThreadControl control_{WorkerPriority::UserFacing};
  Params params_;
};

// One step: posts UWM_RUN_SEARCH when the countdown is 0, and lowers a
// countdown of 0 or more by one, as one atomic change against the main
// thread's setting. True when it posted.
bool searchCountdownStep(std::atomic<std::int32_t>& countdown);
void searchCountdownThread(SearchCountdownThread::Params* params);
