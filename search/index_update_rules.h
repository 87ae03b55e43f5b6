// When the main window lets the index thread apply the changed files to the
// local index: never during a search or while its rows are filled, never
// while the updates are held, and, when the user chose to index only while
// idle (and did not force an update), only once the last check is 20 s old,
// the last input 10 s old and the last search 100 s old. A request that
// cannot run now is asked again after a number of ticks of 200 ms.
//
// Times are 32-bit millisecond tick counts; every difference is taken
// unsigned, so a wrap of the counter between two ticks changes nothing.
#pragma once

#include <cstdint>

struct IndexUpdateInputs {
  bool indexFileExists = false;
  bool buildRunning = false;       // a full build or a refresh runs
  bool idleIndexing = false;       // the setting IsIndexBuiltWhenIdle
  bool forced = false;             // the user asked for an update now
  std::uint32_t now = 0;
  std::uint32_t lastCheckTick = 0; // when the idle rules last passed their first test
  std::uint64_t userIdleMs = 0;    // since the user's last input
  std::uint32_t lastSearchTick = 0;
  bool inFunction = false;         // an update is being started
  bool held = false;               // automatic updates held
  bool searchActive = false;       // a search, its rows or its snippets are at work
  bool indexThreadStopping = false;
};

struct IndexUpdateDecision {
  enum class Action { Drop, Retry, Start };
  Action action = Action::Drop;
  std::int32_t retryTicks = 0;
  const char* trace = "";          // why it cannot run now
  std::uint32_t lastCheckTick = 0; // the check time to keep from now on
};

inline constexpr std::int32_t kIndexRetryTicks = 25;
inline constexpr std::int32_t kIndexHoldRetryTicks = 50;
inline constexpr std::uint32_t kIndexCheckInterval = 20000;
inline constexpr std::uint32_t kIndexInputQuiet = 10000;
inline constexpr std::uint32_t kIndexSearchQuiet = 100000;

IndexUpdateDecision decideIndexUpdate(const IndexUpdateInputs& in);
