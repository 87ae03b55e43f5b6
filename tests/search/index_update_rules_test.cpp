/*
 * Checks decideIndexUpdate, a pure function that turns one IndexUpdateInputs into an action, a
 * retry count of ticks, a trace text and the check time to store. The table test starts every case
 * from quiet() and changes a few inputs, so each case shows the first rule that applies. The
 * second test shows when the stored check time is moved forward.
 */
#include "search/index_update_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Action = IndexUpdateDecision::Action;

// An index, idle indexing on, nothing running, the user and the searches
// long quiet, the last check long ago: the update starts.
IndexUpdateInputs quiet() {
  // Every field not set here keeps its default, so forced, held, inFunction, searchActive,
  // indexThreadStopping and buildRunning all start false.
  IndexUpdateInputs in;
  in.indexFileExists = true;
  in.idleIndexing = true;
  in.now = 1'000'000;
  in.lastCheckTick = 0;
  in.userIdleMs = 60'000;
  in.lastSearchTick = 0;
  return in;
}

struct Case {
  const char* name;
  void (*change)(IndexUpdateInputs&);
  Action action;
  std::int32_t ticks;
  const char* why;  // the end of the trace text
};

// The order of the rules matters: with no index file, Drop wins over a running build, and with
// idle indexing off or forced, no idle rule holds the start. As the check cases show, each second
// left of the 20 s after a check is 5 ticks: 5 s ago leaves 15 s and 75 ticks, 4 s ago leaves 16 s
// and 80 ticks. With 50 ms left the count is still 25, and exactly 20 s still counts as recent.
const Case kCases[] = {
    {"quiet", [](IndexUpdateInputs&) {}, Action::Start, 0, ""},
    {"check 5 s ago", [](IndexUpdateInputs& in) { in.lastCheckTick = in.now - 5000; }, Action::Retry, 75,
     "processed recently"},
    {"check 19 950 ms ago", [](IndexUpdateInputs& in) { in.lastCheckTick = in.now - 19950; }, Action::Retry, 25,
     "processed recently"},
    {"check exactly 20 s ago", [](IndexUpdateInputs& in) { in.lastCheckTick = in.now - 20000; }, Action::Retry, 25,
     "processed recently"},
    {"input 2 s ago", [](IndexUpdateInputs& in) { in.userIdleMs = 2000; }, Action::Retry, 40, "recent user input"},
    {"input 9 s ago", [](IndexUpdateInputs& in) { in.userIdleMs = 9000; }, Action::Retry, 25, "recent user input"},
    {"search 30 s ago", [](IndexUpdateInputs& in) { in.lastSearchTick = in.now - 30000; }, Action::Retry, 350,
     "recent search"},
    {"idle off, all recent",
     [](IndexUpdateInputs& in) {
       in.idleIndexing = false;
       in.lastCheckTick = in.now - 10;
       in.userIdleMs = 0;
       in.lastSearchTick = in.now - 10;
     },
     Action::Start, 0, ""},
    {"forced, all recent",
     [](IndexUpdateInputs& in) {
       in.forced = true;
       in.lastCheckTick = in.now - 10;
       in.userIdleMs = 0;
       in.lastSearchTick = in.now - 10;
     },
     Action::Start, 0, ""},
    {"held", [](IndexUpdateInputs& in) { in.held = true; }, Action::Retry, 50, "holding"},
    {"in function", [](IndexUpdateInputs& in) { in.inFunction = true; }, Action::Retry, 50, "in function"},
    {"search active", [](IndexUpdateInputs& in) { in.searchActive = true; }, Action::Retry, 25, "conflict"},
    {"index thread stopping", [](IndexUpdateInputs& in) { in.indexThreadStopping = true; }, Action::Retry, 25,
     "conflict"},
    {"build running", [](IndexUpdateInputs& in) { in.buildRunning = true; }, Action::Retry, 25, "already running"},
    {"no index file, build running too",
     [](IndexUpdateInputs& in) {
       in.indexFileExists = false;
       in.buildRunning = true;
     },
     Action::Drop, 0, "no local index"},
    // The counter wrapped between the check and now: 30 s have passed.
    {"tick wrap after the check",
     [](IndexUpdateInputs& in) {
       in.now = 25000;
       // The elapsed time is taken modulo 2^32: 4999 ticks to the top, 1 to reach zero, then
       // 25000, which makes 30000 ms, past the 20 s wait.
       in.lastCheckTick = 0xFFFFFFFFu - 4999;
       in.lastSearchTick = in.now - 200000;
     },
     Action::Start, 0, ""},
    // 4 s after a check made before the wrap.
    {"tick wrap, check recent",
     [](IndexUpdateInputs& in) {
       in.now = 1000;
       // 2999 plus 1 plus 1000 gives 4000 ms since the check, which leaves 16 s and so 80 ticks.
       in.lastCheckTick = 0xFFFFFFFFu - 2999;
     },
     Action::Retry, 80, "processed recently"},
};

TEST(IndexUpdateRules, DecideByTheFirstRuleThatApplies) {
  for (const Case& c : kCases) {
    IndexUpdateInputs in = quiet();
    c.change(in);
    const IndexUpdateDecision d = decideIndexUpdate(in);
    EXPECT_EQ(d.action, c.action) << c.name;
    EXPECT_EQ(d.retryTicks, c.ticks) << c.name;
    EXPECT_TRUE(std::string(d.trace).ends_with(c.why)) << c.name << ": " << d.trace;
  }
}

// The result's lastCheckTick becomes now once the first idle rule passes, even when a later rule
// holds the update. It keeps the old time when that first rule holds it or when idle indexing is
// off.
TEST(IndexUpdateRules, TheCheckTimeMovesOnlyWhenTheFirstIdleTestPasses) {
  IndexUpdateInputs in = quiet();
  in.userIdleMs = 100;  // held by the input rule, after the first test passed
  EXPECT_EQ(decideIndexUpdate(in).lastCheckTick, in.now);
  in.lastCheckTick = in.now - 1000;  // held by the first test itself
  EXPECT_EQ(decideIndexUpdate(in).lastCheckTick, in.now - 1000);
  in.idleIndexing = false;
  EXPECT_EQ(decideIndexUpdate(in).lastCheckTick, in.now - 1000);
}

}  // namespace
