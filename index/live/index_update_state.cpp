#include "index/live/index_update_state.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int32_t> updateIndexDelay{0};
std::atomic<bool> forceIndexUpdate{false};
std::atomic<bool> indexUpdateRunning{false};
// Sequentially consistent, as the pause flags are: a search asks the pause
// before it looks here, and the work clears its mark before it looks at the
// pause, so one of the two always sees the other.
std::atomic<bool> readingSources[2] = {false, false};

std::mutex hooksMutex;
IndexWindowHooks hooks;

}  // namespace

void setUpdateIndexDelay(int32_t value) { updateIndexDelay = value; }

int32_t getUpdateIndexDelay() {
  // Only a positive value is counted down, in one step with its reading, so
  // a stop written by the main thread meanwhile is never overwritten.
  int32_t value = updateIndexDelay.load();
  while (value > 0 && !updateIndexDelay.compare_exchange_weak(value, value - 1)) {
  }
  return value > 0 ? value - 1 : value;
}

bool isIndexStopAsked() { return updateIndexDelay.load() < -1; }

void acknowledgeIndexStop(int32_t stopValue) { updateIndexDelay.compare_exchange_strong(stopValue, kDelayAfterAbort); }

void setForceIndexUpdate(bool force) { forceIndexUpdate = force; }
bool isForceIndexUpdate() { return forceIndexUpdate; }
bool isIndexUpdateRunning() { return indexUpdateRunning; }
void setIndexUpdateRunning(bool running) { indexUpdateRunning = running; }

SourceReading::SourceReading(IndexWorker worker) : worker_(worker) {
  readingSources[static_cast<int>(worker_)] = true;
}

void SourceReading::end() {
  if (ended_) return;
  ended_ = true;
  readingSources[static_cast<int>(worker_)] = false;
}

bool isReadingSources(IndexWorker worker) { return readingSources[static_cast<int>(worker)]; }

void installIndexWindowHooks(IndexWindowHooks newHooks) {
  std::lock_guard lock(hooksMutex);
  hooks = std::move(newHooks);
}

IndexWindowHooks indexWindowHooks() {
  std::lock_guard lock(hooksMutex);
  return hooks;
}

void tellFileGone(const std::string& path) {
  const IndexWindowHooks current = indexWindowHooks();
  if (current.fileGone) current.fileGone(path);
}

void tellFileBack(const std::string& path) {
  const IndexWindowHooks current = indexWindowHooks();
  if (current.fileBack) current.fileBack(path);
}

bool isIndexHoldSet() {
  const IndexWindowHooks current = indexWindowHooks();
  return current.isIndexHoldSet && current.isIndexHoldSet();
}
