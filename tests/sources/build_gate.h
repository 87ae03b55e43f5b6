// BuildGate: holds the external-source build's worker at the first step of
// a phase until the test lets it go on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sources/ext_source_build.h"

namespace {

// Holds the build's worker at the first step of a phase until the test
// lets it go on.
class BuildGate {
 public:
  explicit BuildGate(ExtSourceBuild::Phase phase) : phase_(phase) {
    ExtSourceBuild::setStepHook([this](ExtSourceBuild::Phase now) {
      if (now != phase_) return;
      std::unique_lock lock(mutex_);
      if (released_) return;
      reached_ = true;
      wake_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
    });
  }
  ~BuildGate() {
    release();
    ExtSourceBuild::setStepHook({});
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
  ExtSourceBuild::Phase phase_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool reached_ = false;
  bool released_ = false;
};

}  // namespace
