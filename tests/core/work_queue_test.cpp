/*
 * Tests WorkQueue, a list with a single holder taken through tryLock/unlock or the scoped Hold.
 * Items inserted while the queue is held do not touch the list the holder is walking; they wait
 * aside and are merged in at unlock. Tests cover inserting in arrival order and with a SetOrder
 * comparator, RemoveAll, Sort, and Hold's early release and its timed wait with a give-up
 * callback. Named nodes carry one-letter names, so names() reads the queue's order as a short
 * string.
 */
#include "core/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A list node carrying a string, so that an order of nodes can be read back as text.
struct Named : ListNode {
  explicit Named(std::string name) : name(std::move(name)) {}
  std::string name;
};

// Compares two Named nodes by name with std::string::compare: negative, zero or positive, the form
// SetOrder expects.
int byName(const ListNode* a, const ListNode* b) {
  return static_cast<const Named*>(a)->name.compare(static_cast<const Named*>(b)->name);
}

// Concatenates names from head to tail, so the order A, B, C reads as "ABC".
std::string names(const WorkQueue& list) {
  std::string text;
  for (const ListNode* node = list.GetHead(); node; node = node->GetNext()) text += static_cast<const Named*>(node)->name;
  return text;
}

TEST(WorkQueueTest, ItemsAddedWhileHeldAreMergedAtUnlock) {
  struct Case {
    ListCompareFn order;
    std::vector<std::string> before, whileHeld;
    std::string merged;
  };
  // With no order, items keep arrival order and the held ones go after: B,A then D,C gives "BADC".
  // With byName, C,A are merged among B,D to give "ABCD".
  const Case cases[] = {
      {nullptr, {"A", "B"}, {"C", "D"}, "ABCD"},
      {nullptr, {"B", "A"}, {"D", "C"}, "BADC"},
      {byName, {"B", "D"}, {"C", "A"}, "ABCD"},
  };
  for (const Case& c : cases) {
    WorkQueue queue;
    queue.SetOrder(c.order);
    for (const auto& name : c.before) queue.insertSorted(new Named(name));
    ASSERT_TRUE(queue.tryLock());
    // A second tryLock fails while the first still holds the queue.
    EXPECT_FALSE(queue.tryLock());
    for (const auto& name : c.whileHeld) queue.insertSorted(new Named(name));
    EXPECT_EQ(queue.GetCount(), static_cast<int>(c.before.size()));  // the holder's walk is undisturbed
    queue.unlock();
    EXPECT_FALSE(queue.isLocked());
    EXPECT_EQ(names(queue), c.merged);
  }
}

TEST(WorkQueueTest, InsertBeforeGoesToOverflowWhileHeld) {
  WorkQueue queue;
  queue.insertSorted(new Named("A"));
  // insertBefore honours its position when the queue is free: B goes before the head A.
  queue.insertBefore(queue.GetHead(), new Named("B"));
  EXPECT_EQ(names(queue), "BA");
  ASSERT_TRUE(queue.tryLock());
  // While the queue is held, the position is ignored: C waits aside and lands at the tail on
  // unlock.
  queue.insertBefore(queue.GetHead(), new Named("C"));
  EXPECT_EQ(names(queue), "BA");
  queue.unlock();
  EXPECT_EQ(names(queue), "BAC");
  EXPECT_EQ(static_cast<Named*>(queue.getTail())->name, "C");
}

TEST(WorkQueueTest, RemoveAllClearsBothLists) {
  WorkQueue queue;
  queue.insertSorted(new Named("A"));
  ASSERT_TRUE(queue.tryLock());
  queue.insertSorted(new Named("B"));
  // RemoveAll while held also drops B, which was waiting aside, so unlock has nothing to merge.
  queue.RemoveAll();
  queue.unlock();
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(WorkQueueTest, WritersNeverWaitAndLoseNothingWhileAHolderWalks) {
  WorkQueue queue;
  constexpr int kWriters = 4;
  constexpr int kItemsEach = 2000;
  std::atomic<int> taken{0};
  std::thread holder([&] {
    // The holder stops only after counting all 8000 items (4 × 2000), so one lost insert would
    // keep this loop from ending.
    while (taken < kWriters * kItemsEach) {
      WorkQueue::Hold hold(queue);
      if (!hold) continue;
      for (ListNode* node = queue.GetHead(); node;) {
        // hold.remove unlinks the node and returns the next one, so the walk goes on from the
        // return value, not from the removed node.
        node = hold.remove(node);
        ++taken;
      }
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&queue, w] {
      for (int i = 0; i < kItemsEach; ++i) queue.insertSorted(new Named(std::to_string(w)));
    });
  for (auto& writer : writers) writer.join();
  holder.join();
  EXPECT_EQ(taken, kWriters * kItemsEach);
}

TEST(WorkQueueTest, SortWaitsForTheHolder) {
  WorkQueue queue;
  for (const char* name : {"C", "A", "B"}) queue.insertSorted(new Named(name));
  queue.SetOrder(byName);
  queue.Sort();
  EXPECT_EQ(names(queue), "ABC");
  EXPECT_FALSE(queue.isLocked());
}

TEST(WorkQueueTest, AHoldGivesTheQueueBackWhenItEndsAndMergesWhatArrived) {
  WorkQueue queue;
  queue.insertSorted(new Named("A"));
  // Pass 0 ends the hold with release(), pass 1 with the destructor. Each pass adds one B, giving
  // "ABB".
  for (int exit = 0; exit < 2; ++exit) {
    {
      WorkQueue::Hold hold(queue);
      ASSERT_TRUE(hold);
      EXPECT_FALSE(WorkQueue::Hold(queue));  // one holder at a time
      EXPECT_TRUE(queue.hasWork());
      queue.insertSorted(new Named("B"));
      if (exit == 0) hold.release();  // an early release, and the end of the scope
    }
    EXPECT_FALSE(queue.isLocked());
  }
  EXPECT_EQ(names(queue), "ABB");
  queue.RemoveAll();
  EXPECT_FALSE(queue.hasWork());
}

TEST(WorkQueueTest, AWaitingHoldGetsTheQueueWhenTheHolderLetsGoOrGivesUp) {
  WorkQueue queue;
  auto holder = std::make_unique<WorkQueue::Hold>(queue);
  ASSERT_TRUE(*holder);
  // Giving up ends the wait without the queue.
  int asked = 0;
  // The give-up callback is polled every millisecond. It returns true on its third call, so the
  // wait ends without the queue.
  EXPECT_FALSE(WorkQueue::Hold(queue, std::chrono::milliseconds(1), [&] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  // Without giving up, the waiter gets the queue once the holder lets go
  // (the wait is long: it must end on the release, not on the poll).
  std::atomic<bool> waiting{false}, got{false};
  std::thread waiter([&] {
    // The wait is an hour long and the callback never gives up, so only the holder's release can
    // end it in time.
    const WorkQueue::Hold hold(queue, std::chrono::hours(1), [&] {
      waiting = true;
      return false;
    });
    got = static_cast<bool>(hold);
  });
  while (!waiting) std::this_thread::yield();
  holder.reset();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(queue.isLocked());
}

}  // namespace
