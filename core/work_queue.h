// WorkQueue: a SortedList handed between threads. One thread at a time holds
// the queue (tryLock) and may then walk it, change it and delete its items.
// A writer never waits for the holder: while the queue is held, new items go
// to an overflow list that unlock merges into the queue.
//
// One inner mutex guards the held flag, every insertion into the queue or the
// overflow list and the merge, so a writer's test of the flag and its insert
// are one step. The inner mutex is held only for short moments, never while
// the holder walks the queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "wlib/sortedlist.h"

class WorkQueue : public SortedList {
 public:
  WorkQueue() = default;
  ~WorkQueue() override;

  // True when the caller now holds the queue.
  bool tryLock();
  // Merges the overflow list into the queue, then releases it.
  void unlock();
  bool isLocked() const { return locked_; }
  // Asks the holder to give the queue back soon: a holder that waits for
  // something else (the main window's hold) stops waiting, leaving what it
  // has not done in the queue. Cleared when the queue is taken next.
  void askToRelease() { releaseAsked_ = true; }
  bool isReleaseAsked() const { return releaseAsked_; }

  // Into the queue at its sorted place (at the end without an order
  // function), or at the end of the overflow list while the queue is held.
  // The queue owns the item from then on.
  void insertSorted(ListNode* item);
  // Before `position` in the queue, or into the overflow list while the
  // queue is held.
  void insertBefore(ListNode* position, ListNode* item);
  ListNode* getTail() const;

  // Waits for the queue (retrying every second), sorts it, releases it.
  void Sort() override;
  // Deletes every item of the queue and of the overflow list. The caller
  // holds the queue, or no other thread walks it.
  void RemoveAll() override;

 protected:
  // For derived queues whose own operations must be indivisible with the
  // insertions (the delayed-message list's duplicate search).
  std::mutex& innerMutex() const { return inner_; }
  SortedList& overflow() { return overflow_; }
  // How many times the queue has been taken (tryLock) so far; the caller
  // holds innerMutex(). A derived queue's view of the items is good only
  // within one holding, or between two: a holder may delete any item.
  uint64_t holdingCount() const { return holdings_; }
  // Moves the overflow items into the queue; the caller holds innerMutex().
  void mergeOverflow();

 private:
  mutable std::mutex inner_;
  SortedList overflow_;
  uint64_t holdings_ = 0;
  std::atomic<bool> locked_{false};
  std::atomic<bool> releaseAsked_{false};
};
