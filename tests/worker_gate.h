// A gate that holds a test's worker, usable by every test program (it needs
// nothing of the test data).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// Holds a worker at a point of the test's choosing (`holdHere`, called on
// the worker) until the test lets it go; the test learns when the worker got
// there. Let go at the latest when the gate ends.
class WorkerGate {
 public:
  WorkerGate() = default;
  ~WorkerGate() { release(); }
  WorkerGate(const WorkerGate&) = delete;
  WorkerGate& operator=(const WorkerGate&) = delete;

  // Waits until released, or `bound` at most; passes at once once released.
  void holdHere(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    if (released_) return;
    reached_ = true;
    wake_.wait_for(lock, bound, [this] { return released_; });
  }
  bool reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool reached_ = false;
  bool released_ = false;
};

}  // namespace testsupport
