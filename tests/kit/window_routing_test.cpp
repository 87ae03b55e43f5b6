// Messages posted from any thread reach their window on the main thread;
// a message for a window that has gone is dropped.
#include <gtest/gtest.h>

#include <thread>

#include "tests/kit/gui_test_support.h"
#include "kit/window_routing.h"

namespace {

// One record per route: onMainThread starts true and is only ever ANDed, so a single call off the
// main thread leaves it false for good.
struct Received {
  int count = 0;
  bool onMainThread = true;
  std::uint64_t wParam = 0;
};

// The handler holds `into` by reference, so the Received must outlive any route built with it; it
// answers with the message id, which is what sendWindowMessage hands back below.
WindowMessageHandler recorder(Received& into) {
  return [&into](const platform::WindowMessage& message) {
    ++into.count;
    into.onMainThread = into.onMainThread && wxIsMainThread();
    into.wParam = message.wParam;
    return message.message;
  };
}

TEST(WindowRouting, WorkerMessageReachesItsWindowOnTheMainThread) {
  Received got;
  WindowRoute route(recorder(got));
  const platform::WindowHandle handle = route.handle();
  // Joined before pumping, so the post has certainly been queued from a thread other than the main
  // one.
  std::thread worker([handle] { platform::postMessage(handle, 0xC123, 42, 0); });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return got.count == 1; }));
  EXPECT_TRUE(got.onMainThread);
  EXPECT_EQ(got.wParam, 42u);
}

TEST(WindowRouting, MessageForAGoneWindowIsDropped) {
  Received gone;
  Received witness;
  // `later` outlives the inner route; it shares `witness` with `newer`, so a count of exactly 1
  // also shows that `newer` got nothing.
  WindowRoute later(recorder(witness));
  platform::WindowHandle handle = 0;
  {
    WindowRoute route(recorder(gone));
    handle = route.handle();
    std::thread worker([handle] { platform::postMessage(handle, 0xC124, 1, 0); });
    worker.join();
  }
  // A new window never takes the old handle.
  WindowRoute newer(recorder(witness));
  EXPECT_NE(newer.handle(), handle);
  EXPECT_FALSE(isLiveWindow(handle));
  platform::postMessage(later.handle(), 0xC124, 2, 0);  // posted after, so delivered after
  // Once the witness has its message, the earlier post to the gone handle has had its turn too, so
  // a zero count for `gone` means it was dropped rather than still waiting.
  ASSERT_TRUE(pumpUntil([&] { return witness.count == 1; }));
  EXPECT_EQ(gone.count, 0);
  EXPECT_EQ(witness.wParam, 2u);
}

TEST(WindowRouting, BroadcastReachesEveryLiveWindow) {
  Received first;
  Received second;
  WindowRoute a(recorder(first));
  WindowRoute b(recorder(second));
  platform::postMessage(platform::HWND_BROADCAST, 0xC125, 7, 0);
  ASSERT_TRUE(pumpUntil([&] { return first.count == 1 && second.count == 1; }));
}

TEST(WindowRouting, SendOnTheMainThreadIsHandledAtOnce) {
  Received got;
  WindowRoute route(recorder(got));
  EXPECT_EQ(sendWindowMessage(route.handle(), 0xC126, 9), 0xC126u);
  EXPECT_EQ(got.count, 1);
  // An offset handle with no live route behind it answers 0, with no handler run.
  EXPECT_EQ(sendWindowMessage(route.handle() + 1000, 0xC126, 9), 0u);
}

}  // namespace
