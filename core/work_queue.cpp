/*
 * Keeps a SortedList behind a held flag that changes only under an inner mutex. A holder sets the
 * flag through tryLock. Meanwhile, writers put new items into the overflow list. unlock merges the
 * overflow list into the sorted list, clears the flag and wakes waiting Holds.
 */
#include "core/work_queue.h"

#include <chrono>

WorkQueue::~WorkQueue() { WorkQueue::RemoveAll(); }

bool WorkQueue::tryLock() {
  std::lock_guard lock(inner_);
  if (locked_) return false;
  locked_ = true;
  // Each successful take counts one holding and clears any pending release request.
  ++holdings_;
  releaseAsked_ = false;
  return true;
}

void WorkQueue::mergeOverflow() {
  while (ListNode* item = overflow_.GetHead()) {
    // Unlinked without deleting, so the same node is reinserted at its sorted place.
    overflow_.Remove(item, false);
    SortedList::InsertSorted(item);
  }
}

void WorkQueue::unlock() {
  {
    std::lock_guard lock(inner_);
    mergeOverflow();
    locked_ = false;
  }
  released_.notify_all();
}

void WorkQueue::insertSorted(ListNode* item) {
  std::lock_guard lock(inner_);
  if (locked_) overflow_.Insert(nullptr, item);
  else SortedList::InsertSorted(item);
}

void WorkQueue::insertBefore(ListNode* position, ListNode* item) {
  std::lock_guard lock(inner_);
  if (locked_) overflow_.Insert(nullptr, item);
  else SortedList::Insert(position, item);
}

ListNode* WorkQueue::getTail() const {
  std::lock_guard lock(inner_);
  return GetTail();
}

bool WorkQueue::hasWork() const {
  std::lock_guard lock(inner_);
  return locked_ || !IsEmpty() || !overflow_.IsEmpty();
}

void WorkQueue::Sort() {
  // Waits in one-second steps and never gives up.
  const Hold hold(*this, std::chrono::seconds(1), [] { return false; });
  SortedList::Sort();
}

void WorkQueue::RemoveAll() {
  std::lock_guard lock(inner_);
  SortedList::RemoveAll();
  overflow_.RemoveAll();
}

WorkQueue::Hold::Hold(WorkQueue& queue) : queue_(queue), held_(queue.tryLock()) {}

WorkQueue::Hold::Hold(WorkQueue& queue, std::chrono::milliseconds poll, const std::function<bool()>& giveUp)
    : queue_(queue) {
  while (!(held_ = queue_.tryLock()) && !giveUp()) {
    std::unique_lock lock(queue_.inner_);
    // The inner mutex is released during the wait so unlock can run; the loop then retries
    // tryLock.
    queue_.released_.wait_for(lock, poll, [this] { return !queue_.locked_; });
  }
}

void WorkQueue::Hold::release() {
  if (!held_) return;
  held_ = false;
  queue_.unlock();
}

ListNode* WorkQueue::Hold::remove(ListNode* item) { return queue_.SortedList::Remove(item, true); }
