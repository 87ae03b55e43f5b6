// BuildGate: holds the external-source build's worker at the first step of
// a phase until the test lets it go on.
#pragma once

#include <chrono>

#include "sources/ext_source_build.h"
#include "tests/test_support.h"

namespace {

// Holds the build's worker at the first step of a phase until the test
// lets it go on.
class BuildGate {
 public:
  explicit BuildGate(ExtSourceBuild::Phase phase) : phase_(phase) {
    ExtSourceBuild::setStepHook([this](ExtSourceBuild::Phase now) {
      if (now == phase_) gate_.holdHere(std::chrono::seconds(20));
    });
  }
  ~BuildGate() {
    gate_.release();
    ExtSourceBuild::setStepHook({});
  }
  bool reached() { return gate_.reached(); }
  void release() { gate_.release(); }

 private:
  ExtSourceBuild::Phase phase_;
  testsupport::WorkerGate gate_;
};

}  // namespace
