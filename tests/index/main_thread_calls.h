// What the index work hands to the window's main thread (a damaged index to
// set aside), kept for the test to look at and run when it chooses.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "index/live/index_update_state.h"

class MainThreadCalls {
 public:
  MainThreadCalls() = default;
  // The hooks name this: a worker that hands over later finds none.
  ~MainThreadCalls() { installIndexWindowHooks({}); }
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  // Installs the window's hooks with `stopAll` as the stop of its work and
  // this as the main thread.
  void install(std::function<void()> stopAll, platform::WindowHandle window) {
    installIndexWindowHooks({nullptr, std::move(stopAll), window, [this](std::function<void()> call) {
                               std::lock_guard lock(mutex_);
                               calls_.push_back(std::move(call));
                             }, nullptr, nullptr});
  }
  size_t count() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }
  // Runs the call handed over in the given place, as the main thread would.
  void run(size_t which) {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex_);
      call = calls_.at(which);
    }
    call();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> calls_;
};
