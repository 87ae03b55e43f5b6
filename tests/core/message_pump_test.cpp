/*
 * Tests pumpMessages with FakePump installed: messages are pumped only on the thread marked by
 * setMainThread, until none are pending or pumpMessage reports the end of the application, which
 * leads to postQuit(0). With throttling asked for, installPumpThrottle's three callbacks decide
 * how long a pass takes. TearDown removes the pump and the throttle so later tests start without
 * them.
 */
#include "core/message_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class FakePump : public MessagePump {
 public:
  int pending = 0;
  int dispatched = 0;
  int endsAfter = -1;  // the application ends at this dispatch
  int quitCode = -1;
  bool hasPendingMessages() override { return pending > 0; }
  // Returns false on the dispatch numbered endsAfter; with -1 that never happens.
  bool pumpMessage() override {
    --pending;
    ++dispatched;
    return dispatched != endsAfter;
  }
  void postQuit(int exitCode) override { quitCode = exitCode; }
};

class MessagePumpTest : public ::testing::Test {
 protected:
  void SetUp() override { installMessagePump(&pump); }
  void TearDown() override {
    installMessagePump(nullptr);
    installPumpThrottle({});
  }
  FakePump pump;
};

TEST_F(MessagePumpTest, DispatchesOnlyOnTheMainThread) {
  pump.pending = 3;
  // A new thread is not the main thread, so its pumpMessages is expected to dispatch nothing.
  std::thread([] {
    EXPECT_FALSE(isMainThread());
    pumpMessages(false);
  }).join();
  EXPECT_EQ(pump.dispatched, 0);

  setMainThread();
  EXPECT_TRUE(isMainThread());
  pumpMessages(false);
  EXPECT_EQ(pump.dispatched, 3);
  EXPECT_EQ(pump.quitCode, -1);
}

TEST_F(MessagePumpTest, EndOfTheApplicationPostsQuit) {
  setMainThread();
  pump.pending = 5;
  pump.endsAfter = 2;
  pumpMessages(false);
  // Stops at the second dispatch although five messages were pending.
  EXPECT_EQ(pump.dispatched, 2);
  EXPECT_EQ(pump.quitCode, 0);
}

TEST_F(MessagePumpTest, ThrottleSlowsDownWhileTheUserIsActive) {
  setMainThread();
  struct Case {
    bool whenIdle;
    std::uint64_t idle;
    std::chrono::milliseconds least, most;
  };
  // Each case sets the first callback's answer and the idle value given by the third; the second
  // always gives 5000. An idle value of 9000, above that 5000, is expected to pass in under 150
  // ms, while 1000 takes at least 200 ms.
  for (const Case c : {Case{false, 0, 100ms, 2s}, Case{true, 1000, 200ms, 2s}, Case{true, 9000, 0ms, 150ms}}) {
    installPumpThrottle({[c] { return c.whenIdle; }, [] { return 5000u; }, [c] { return c.idle; }});
    const auto start = std::chrono::steady_clock::now();
    pumpMessages(true);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, c.least);
    EXPECT_LT(took, c.most);
  }
}

TEST_F(MessagePumpTest, WaitForUserIdle) {
  waitForUserIdle(0);  // returns at once, even with a busy user
  std::atomic<std::uint64_t> idle{0};
  // Each call of the idle callback adds 100 and returns the new sum, so it reaches 1000 on the
  // tenth call.
  installPumpThrottle({nullptr, nullptr, [&] { return idle += 100; }});
  waitForUserIdle(1000);
  EXPECT_GE(idle, 1000u);
}

}  // namespace
