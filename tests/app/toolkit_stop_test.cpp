// The toolkit's stop while workers still hand calls to the window's thread
// (a stick that answers, or an application launch that returns, just as the
// program ends): no call reaches the toolkit as it goes, none runs after it.
#include "app/toolkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "kit/window_thread_road.h"

namespace {

TEST(ToolkitStopTest, ACallHandedToTheWindowsThreadDuringOrAfterTheStopNeverRunsAfterIt) {
  Toolkit toolkit;
  std::string error;
  ASSERT_TRUE(toolkit.start("brisvane", &error)) << error;

  std::atomic<bool> stopped{false};
  std::atomic<bool> done{false};
  std::atomic<int> ran{0};
  std::atomic<int> ranAfterStop{0};
  std::atomic<int> refused{0};
  // Workers that hand calls in through the whole stop and after it.
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      while (!done) {
        const bool handed = handToWindowThread([&] {
          ++ran;
          if (stopped) ++ranAfterStop;
        });
        if (!handed) ++refused;
      }
    });
  }
  // A bound for the waits: a hang fails the test rather than holding it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto inTime = [&] { return std::chrono::steady_clock::now() < deadline; };
  // The road carries calls while the toolkit runs.
  while (ran == 0 && inTime()) wxTheApp->Yield(true);
  EXPECT_GT(ran, 0);
  toolkit.stop();
  stopped = true;
  // Every worker meets the closed road many times over.
  while (refused < 1000 && inTime()) std::this_thread::yield();
  done = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_GE(refused, 1000);
  EXPECT_EQ(ranAfterStop, 0);
  EXPECT_FALSE(handToWindowThread([] {}));
}

}  // namespace
