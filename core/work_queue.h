// WorkQueue: a SortedList handed between threads. One thread at a time holds
// the queue (a WorkQueue::Hold, or tryLock/unlock) and may then walk it,
// change it and delete its items. A writer never waits for the holder: while
// the queue is held, new items go to an overflow list that the release merges
// into the queue.
//
// One inner mutex guards the held flag, every insertion into the queue or the
// overflow list and the merge, so a writer's test of the flag and its insert
// are one step. The inner mutex is held only for short moments, never while
// the holder walks the queue.
//
// The list's own insertions and removal do not take part in this: they are
// the derived queues' business (under the inner mutex) and, for removal, the
// holder's (Hold::remove). Outside code reads the list through the accessors
// below and changes it only through the synchronised operations.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "wlib/sortedlist.h"

class WorkQueue : protected SortedList {
 public:
  class Hold;

  WorkQueue() = default;
  ~WorkQueue() override;

  // True when the caller now holds the queue. Prefer a Hold, which gives the
  // queue back on every path.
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
  // Whether there is work in the queue: true while some thread holds it (it
  // is being worked on) and while an item waits in the queue or the
  // overflow list. Any thread may ask.
  bool hasWork() const;

  // Waits for the queue, sorts it, releases it.
  void Sort() override;
  // Deletes every item of the queue and of the overflow list. The caller
  // holds the queue, or no other thread walks it.
  void RemoveAll() override;

  // Reading the list: for the holder, or where no other thread changes it.
  using SortedList::Find;
  using SortedList::GetAt;
  using SortedList::GetCount;
  using SortedList::GetHead;
  using SortedList::GetOrder;
  using SortedList::IsEmpty;
  using SortedList::SetOrder;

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
  // Told at each release, for holds that wait.
  std::condition_variable released_;
  SortedList overflow_;
  uint64_t holdings_ = 0;
  std::atomic<bool> locked_{false};
  std::atomic<bool> releaseAsked_{false};
};

// One holding of a WorkQueue, given back when the Hold ends (or at release).
// Only a holder removes items, so removal is here.
class WorkQueue::Hold {
 public:
  // Takes the queue when it is free; test the Hold to know.
  explicit Hold(WorkQueue& queue);
  // Waits until the queue is free and takes it. `giveUp`, asked before each
  // wait of at most `poll`, ends the waiting without the queue when it says
  // so (a stop of the waiting thread); a free queue is taken at once.
  Hold(WorkQueue& queue, std::chrono::milliseconds poll, const std::function<bool()>& giveUp);
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { release(); }

  explicit operator bool() const { return held_; }
  // Gives the queue back now (merging what arrived meanwhile).
  void release();

  // Unlinks and deletes the item; returns its follower.
  ListNode* remove(ListNode* item);

 private:
  WorkQueue& queue_;
  bool held_ = false;
};
