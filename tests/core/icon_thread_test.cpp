/*
 * Tests the delayed-message queue and the icon thread that drains it. DelayedMessageList keeps one
 * of equal items, parks additions made while it is held by tryLock in an overflow list, and hands
 * out due items as takeDueMessages is called. The icon thread posts those messages at their delay
 * and sends tray frames only while the index thread is idle; MessageRecorder captures what
 * arrives.
 */
#include "core/icon_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/registered_messages.h"
#include "message_recorder.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kMessageA = 0xC101;
constexpr std::uint32_t kMessageB = 0xC102;

// Items differ here only by message, lParam and delay; the delay plays no part in equality.
std::unique_ptr<DelayedMessageItem> item(std::uint32_t message, std::int32_t ticks, std::int64_t lParam = 0) {
  return std::make_unique<DelayedMessageItem>(message, 1, lParam, ticks);
}

TEST(DelayedMessageListTest, EqualMessageIsQueuedOnceAlsoWhileHeld) {
  DelayedMessageList list;
  list.addUnique(item(kMessageA, 2));
  list.addUnique(item(kMessageA, 50));      // same message: dropped, the first delay counts
  list.addUnique(item(kMessageA, 2, 7));    // another lParam: a message of its own
  // While held, additions go to the overflow list but are still checked against the queue and that
  // list; unlock merges them, leaving A, A with lParam 7, and B.
  ASSERT_TRUE(list.tryLock());
  list.addUnique(item(kMessageA, 9));       // equal to one in the queue
  list.addUnique(item(kMessageB, 1));
  list.addUnique(item(kMessageB, 1));       // equal to one in the overflow list
  list.unlock();
  EXPECT_EQ(list.GetCount(), 3);

  ASSERT_TRUE(list.tryLock());
  // Each call moves the items one tick on: B, with one tick, is due first, both A items a call
  // later.
  auto due = list.takeDueMessages();
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].message, kMessageB);
  EXPECT_EQ(due[0].window, platform::HWND_BROADCAST);
  due = list.takeDueMessages();
  EXPECT_EQ(due.size(), 2u);
  list.unlock();
  EXPECT_FALSE(list.hasItems());
}

TEST(DelayedMessageListTest, RemovalAlsoClearsTheOverflowList) {
  DelayedMessageList list;
  list.addUnique(item(kMessageA, 5));
  list.addUnique(item(kMessageB, 5));
  ASSERT_TRUE(list.tryLock());
  list.addUnique(item(kMessageA, 5, 3));  // arrives while the queue is held
  // Removal reaches the item parked in the overflow list too, so only B is left after unlock.
  list.removeMessages(kMessageA);
  list.unlock();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(static_cast<DelayedMessageItem*>(list.GetHead())->message, kMessageB);
}

class IconThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { registerProgramMessages(); }
  void TearDown() override { icon.control().stop(true); }

  // A nextFrame an hour ahead keeps tray frames out of tests about messages; one in the past
  // starts them at once.
  void startIcon(std::time_t nextFrame, const ThreadControl* indexThread = nullptr) {
    ASSERT_NE(icon.start(nextFrame, std::chrono::seconds(1), indexThread), std::thread::id());
    EXPECT_EQ(icon.control().getId(), kIconThreadId);
    icon.control().resume(true);
  }

  MessageRecorder recorder;
  IconThread icon;
};

TEST_F(IconThreadTest, PostedMessageIsDeliveredOnceAfterItsDelay) {
  startIcon(std::time(nullptr) + 3600);
  const auto posted = std::chrono::steady_clock::now();
  icon.DelayedMessage(kMessageA, 4, -5, 3);
  icon.DelayedMessage(kMessageA, 4, -5, 1);  // already waiting: the first delay counts
  ASSERT_TRUE(recorder.waitFor(kMessageA, 1, 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - posted, 350ms);  // three ticks of 200 ms
  // Waits past further ticks to show the second post left no extra delivery.
  std::this_thread::sleep_for(700ms);
  const auto sent = recorder.of(kMessageA);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, 4u);
  EXPECT_EQ(sent[0].lParam, -5);
  EXPECT_FALSE(icon.hasDelayedMessages());
}

TEST_F(IconThreadTest, ZeroTicksAreRaisedToOne) {
  startIcon(std::time(nullptr) + 3600);
  icon.DelayedMessage(kMessageA, 0, 0, 0);
  ASSERT_TRUE(recorder.waitFor(kMessageA, 1, 10s));
  icon.DelayedMessage(kMessageA, 0, 0, 0);  // not swallowed by a stuck item
  EXPECT_TRUE(recorder.waitFor(kMessageA, 2, 10s));
}

TEST_F(IconThreadTest, RemovedMessagesAreNotSent) {
  startIcon(std::time(nullptr) + 3600);
  icon.DelayedMessage(kMessageA, 0, 0, 4);
  icon.DelayedMessage(kMessageB, 0, 0, 4);
  icon.removeDelayedMessages(kMessageA);
  ASSERT_TRUE(recorder.waitFor(kMessageB, 1, 10s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorder.countOf(kMessageA), 0u);
}

TEST_F(IconThreadTest, FramesAlternateWhileTheIndexThreadIsIdle) {
  // With frames due and no index thread, frames go out carrying lParam -1 then -2.
  startIcon(std::time(nullptr) - 1);
  ASSERT_TRUE(recorder.waitFor(UWM_UPDATE_TRAY_ICON, 2, 10s));
  const auto frames = recorder.of(UWM_UPDATE_TRAY_ICON);
  EXPECT_EQ(frames[0].wParam, 0u);
  EXPECT_EQ(frames[0].lParam, -1);
  EXPECT_EQ(frames[1].lParam, -2);
}

TEST_F(IconThreadTest, NoFramesWhileTheIndexThreadIsBusy) {
  struct Busy {
    ThreadControl* control = nullptr;
  } busy;
  ThreadControl index;
  // The index thread spins in its work loop so isBusy holds; delayed messages still arrive while
  // frames stay off.
  index.start(+[](Busy* b) { b->control->runWorkLoop(1ms, 20ms, [] {}); }, &busy, kIndexThreadId);
  index.resume(true);
  ASSERT_TRUE(index.isBusy());

  startIcon(std::time(nullptr) - 1, &index);
  icon.DelayedMessage(kMessageA, 0, 0, 1);
  ASSERT_TRUE(recorder.waitFor(kMessageA, 1, 10s));
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(recorder.countOf(UWM_UPDATE_TRAY_ICON), 0u);
  icon.control().stop(true);
  index.stop(true);
}

TEST_F(IconThreadTest, ProgramWideFunctionsUseTheProgramsIconThread) {
  ASSERT_NE(theIconThread.start(std::time(nullptr) + 3600, std::chrono::seconds(5), nullptr), std::thread::id());
  theIconThread.control().resume(true);
  postDelayedMessage(kMessageA, 0, 0, 2);
  postDelayedMessage(kMessageB, 0, 0, 2);
  removeDelayedMessages(kMessageB);
  EXPECT_TRUE(recorder.waitFor(kMessageA, 1, 10s));
  // Stopping before counting B means a late delivery can't slip in after the check.
  theIconThread.control().stop(true);
  EXPECT_EQ(recorder.countOf(kMessageB), 0u);
}

}  // namespace
