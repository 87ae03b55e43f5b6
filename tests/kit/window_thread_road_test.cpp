// The road from the workers to the window's thread: calls run there in the
// order handed in while it is open; once it closes, nothing handed in runs.
#include "kit/window_thread_road.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/kit/gui_test_support.h"

namespace {

// The test program runs with the road open; each test leaves it so.
class WindowThreadRoadTest : public ::testing::Test {
 protected:
  void TearDown() override { openWindowThreadRoad(); }
};

TEST_F(WindowThreadRoadTest, CallsFromAWorkerRunOnTheWindowsThreadInTheirOrder) {
  std::vector<int> order;
  std::vector<std::thread::id> ranOn;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(handToWindowThread([&, i] {
        order.push_back(i);
        ranOn.push_back(std::this_thread::get_id());
      }));
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const std::thread::id id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

// A call queued before the close (the toolkit's stop) never runs, even if
// the toolkit still dispatches its events; one handed in after it is
// refused, and a road opened again carries calls again.
TEST_F(WindowThreadRoadTest, NothingRunsOnceTheRoadIsClosed) {
  bool queuedRan = false;
  bool lateRan = false;
  std::thread worker([&] { EXPECT_TRUE(handToWindowThread([&] { queuedRan = true; })); });
  worker.join();
  closeWindowThreadRoad();
  std::thread late([&] { EXPECT_FALSE(handToWindowThread([&] { lateRan = true; })); });
  late.join();
  settle();
  EXPECT_FALSE(queuedRan);
  EXPECT_FALSE(lateRan);

  openWindowThreadRoad();
  bool ran = false;
  EXPECT_TRUE(handToWindowThread([&] { ran = true; }));
  EXPECT_TRUE(pumpUntil([&] { return ran; }));
}

}  // namespace
