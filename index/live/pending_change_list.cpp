#include "index/live/pending_change_list.h"

#include <chrono>
#include <mutex>

namespace {

int byPath(const ListNode* a, const ListNode* b) {
  return static_cast<const ChangedFile*>(a)->path.compare(static_cast<const ChangedFile*>(b)->path);
}

}  // namespace

PendingChangeList::~PendingChangeList() = default;

PendingChangeList::RecordsByPath& PendingChangeList::listedRecords() {
  if (listedAfter_ != holdingCount()) {
    listed_.clear();
    // The first of two records of one path is the one a change merges into.
    for (ListNode* node = GetHead(); node; node = node->GetNext()) {
      auto* record = static_cast<ChangedFile*>(node);
      listed_.emplace(record->path, record);
    }
    listedAfter_ = holdingCount();
  }
  return listed_;
}

PendingChangeList::RecordsByPath& PendingChangeList::arrivedRecords() {
  // The overflow is merged into the list as each holding ends.
  if (arrivedDuring_ != holdingCount()) {
    arrived_.clear();
    arrivedDuring_ = holdingCount();
  }
  return arrived_;
}

ChangedFile* PendingChangeList::addOrReplace(ChangedFile* record) {
  std::lock_guard lock(innerMutex());
  const bool held = isLocked();
  RecordsByPath& records = held ? arrivedRecords() : listedRecords();
  if (const auto queued = records.find(record->path); queued != records.end()) {
    ChangedFile* waiting = queued->second;
    waiting->action = record->action;
    waiting->folderMoved = waiting->folderMoved || record->folderMoved;
    // The file changed again: it may fit now.
    waiting->waitsForRoom = false;
    delete record;
    return waiting;
  }
  if (held) overflow().Insert(nullptr, record);
  else InsertSorted(record);
  records.emplace(record->path, record);
  return record;
}

void PendingChangeList::Sort() {
  // The order is set and removed under the queue's lock, so no insertion
  // meanwhile sorts a record into a list that keeps arrival order.
  const Hold hold(*this, std::chrono::milliseconds(100), [] { return false; });
  SetOrder(byPath);
  SortedList::Sort();
  SetOrder(nullptr);
}

void PendingChangeList::RemoveAll() {
  std::lock_guard lock(innerMutex());
  SortedList::RemoveAll();
  overflow().RemoveAll();
  listed_.clear();
  arrived_.clear();
  listedAfter_ = arrivedDuring_ = kNever;
}
