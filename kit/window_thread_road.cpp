#include "kit/window_thread_road.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include <wx/app.h>

namespace {

// Each opening of the road has a number of its own. A worker hands a call in
// under the lock, so the close (under the same lock) either comes before it,
// and the call is dropped, or after it, and the call finds another number
// when it comes to run.
struct Road {
  std::mutex mutex;
  bool open = false;
  std::atomic<std::uint64_t> opening{0};
};

// Never freed: a detached worker may hand a call in while the process ends.
Road& road() {
  static Road* const theRoad = new Road;
  return *theRoad;
}

}  // namespace

bool handToWindowThread(std::function<void()> call) {
  Road& r = road();
  std::lock_guard lock(r.mutex);
  if (!r.open || !wxTheApp) return false;
  wxTheApp->CallAfter([opening = r.opening.load(), call = std::move(call)] {
    if (road().opening.load() == opening) call();
  });
  return true;
}

void postToWindowThread(std::function<void()> call) { handToWindowThread(std::move(call)); }

void openWindowThreadRoad() {
  Road& r = road();
  std::lock_guard lock(r.mutex);
  ++r.opening;
  r.open = true;
}

void closeWindowThreadRoad() {
  Road& r = road();
  std::lock_guard lock(r.mutex);
  r.open = false;
  ++r.opening;
}
