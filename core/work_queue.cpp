#include "core/work_queue.h"

#include <chrono>
#include <thread>

WorkQueue::~WorkQueue() { WorkQueue::RemoveAll(); }

bool WorkQueue::tryLock() {
  std::lock_guard lock(inner_);
  if (locked_) return false;
  locked_ = true;
  ++holdings_;
  releaseAsked_ = false;
  return true;
}

void WorkQueue::mergeOverflow() {
  while (ListNode* item = overflow_.GetHead()) {
    overflow_.Remove(item, false);
    SortedList::InsertSorted(item);
  }
}

void WorkQueue::unlock() {
  std::lock_guard lock(inner_);
  mergeOverflow();
  locked_ = false;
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

void WorkQueue::Sort() {
  while (!tryLock()) std::this_thread::sleep_for(std::chrono::seconds(1));
  SortedList::Sort();
  unlock();
}

void WorkQueue::RemoveAll() {
  std::lock_guard lock(inner_);
  SortedList::RemoveAll();
  overflow_.RemoveAll();
}
