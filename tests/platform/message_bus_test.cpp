/*
 * Checks two things about the message bus: the same name always gets the same registered number
 * within the registered range, and posts from several threads reach the one installed delivery
 * exactly once each.
 */
#include "platform/message_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(MessageBusTest, SameNameSameNumberInRange) {
  const std::uint32_t a = platform::registerWindowMessage("BusTest-A");
  EXPECT_EQ(platform::registerWindowMessage("BusTest-A"), a);
  EXPECT_NE(platform::registerWindowMessage("BusTest-B"), a);
  // Both bounds are inclusive, so a number equal to either end is still valid.
  EXPECT_GE(a, platform::kFirstRegisteredMessage);
  EXPECT_LE(a, platform::kLastRegisteredMessage);
}

TEST(MessageBusTest, PostsFromAnyThreadReachTheDeliveryOnce) {
  // No delivery is installed yet, so a broadcast post has nowhere to go and reports false.
  EXPECT_FALSE(platform::postMessage(platform::HWND_BROADCAST, 0xC000, 0, 0));  // nobody listens
  std::atomic<long> sum{0};
  std::atomic<int> count{0};
  platform::installMessageDelivery([&](platform::WindowMessage&& message) {
    sum += message.lParam;
    ++count;
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([] {
      for (int i = 1; i <= 1000; ++i) platform::postMessage(platform::HWND_BROADCAST, 0xC001, 0, i);
    });
  for (auto& poster : posters) poster.join();
  platform::installMessageDelivery(nullptr);
  EXPECT_EQ(count, 4000);
  // Each of the four threads posts lParam 1 through 1000, which sums to 500500, so the total is 4
  // * 500500. A lost or doubled post would change both the count and the sum.
  EXPECT_EQ(sum, 4 * 500500);
  // With the delivery removed again, a post to window 7 instead of HWND_BROADCAST is refused as
  // well.
  EXPECT_FALSE(platform::postMessage(7, 0xC001, 0, 0));
}

}  // namespace
