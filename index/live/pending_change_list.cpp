#include "index/live/pending_change_list.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

int samePath(const ListNode* node, const void* path) {
  return static_cast<const ChangedFile*>(node)->path == *static_cast<const std::string*>(path) ? 0 : 1;
}

int byPath(const ListNode* a, const ListNode* b) {
  return static_cast<const ChangedFile*>(a)->path.compare(static_cast<const ChangedFile*>(b)->path);
}

}  // namespace

PendingChangeList::~PendingChangeList() = default;

ChangedFile* PendingChangeList::addOrReplace(ChangedFile* record) {
  std::lock_guard lock(innerMutex());
  ListNode* queued = overflow().Find(samePath, &record->path);
  if (!queued && !isLocked()) queued = Find(samePath, &record->path);
  if (queued) {
    auto* waiting = static_cast<ChangedFile*>(queued);
    waiting->action = record->action;
    waiting->folderMoved = waiting->folderMoved || record->folderMoved;
    delete record;
    return waiting;
  }
  if (isLocked()) overflow().Insert(nullptr, record);
  else InsertSorted(record);
  return record;
}

void PendingChangeList::Sort() {
  // The order is set and removed under the queue's lock, so no insertion
  // meanwhile sorts a record into a list that keeps arrival order.
  while (!tryLock()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SetOrder(byPath);
  SortedList::Sort();
  SetOrder(nullptr);
  unlock();
}

bool PendingChangeList::hasChanges() {
  std::lock_guard lock(innerMutex());
  return isLocked() || !IsEmpty() || !overflow().IsEmpty();
}
