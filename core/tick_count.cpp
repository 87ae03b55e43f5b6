/*
 * Gives the tick count from an installed source when one is set, else the steady clock's
 * milliseconds cut to 32 bits; one mutex guards both installing and calling the source.
 */
#include "core/tick_count.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex& sourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<std::uint32_t()>& source() {
  static std::function<std::uint32_t()> installed;
  return installed;
}

}  // namespace

std::uint32_t getTickCount() {
  {
    std::lock_guard lock(sourceMutex());
    // The source is called under the lock, so an install never overlaps a call.
    if (source()) return source()();
  }
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void installTickSource(std::function<std::uint32_t()> installed) {
  std::lock_guard lock(sourceMutex());
  source() = std::move(installed);
}
