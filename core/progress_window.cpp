/*
 * Keeps one installed window factory behind a mutex; createProgressWindow copies it under the lock
 * and calls the copy outside it, so making a window never holds up an install.
 */
#include "core/progress_window.h"

#include <mutex>

namespace {

std::mutex factoryMutex;
ProgressWindowFactory windowFactory;

}  // namespace

void installProgressWindowFactory(ProgressWindowFactory factory) {
  std::lock_guard lock(factoryMutex);
  windowFactory = std::move(factory);
}

std::unique_ptr<ProgressWindow> createProgressWindow() {
  ProgressWindowFactory factory;
  {
    std::lock_guard lock(factoryMutex);
    factory = windowFactory;
  }
  return factory ? factory() : nullptr;
}

bool isProgressCancelled(const ProgressWindow* window) { return window && window->isCancelled(); }
