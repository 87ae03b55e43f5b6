/*
 * Turns one snapshot of the window's state into a single decision: drop when there is no index,
 * retry after some ticks, or start. It also returns the check time the caller should keep. The
 * tests run in a fixed order, so a running build is refused before the idle rules are looked at,
 * and a hold is refused only after them.
 */
#include "search/index_update_rules.h"

#include <algorithm>

namespace {

// Ticks of 200 ms still to wait for `quiet` ms after `elapsed`, at least
// the usual retry.
std::int32_t ticksLeft(std::uint64_t quiet, std::uint64_t elapsed) {
  // The division rounds down. With quiet 10000 and elapsed 4000 the result is 30 ticks; with
  // elapsed 9000 it is 5, which is then raised to 25.
  const std::uint64_t left = elapsed < quiet ? (quiet - elapsed) / 200 : 0;
  return std::max<std::int32_t>(kIndexRetryTicks, static_cast<std::int32_t>(left));
}

IndexUpdateDecision retry(std::int32_t ticks, const char* why, std::uint32_t lastCheck) {
  return {IndexUpdateDecision::Action::Retry, ticks, why, lastCheck};
}

}  // namespace

IndexUpdateDecision decideIndexUpdate(const IndexUpdateInputs& in) {
  std::uint32_t lastCheck = in.lastCheckTick;
  if (!in.indexFileExists)
    return {IndexUpdateDecision::Action::Drop, 0, "cannot run-OnUpdateIndex()-no local index", lastCheck};
  if (in.buildRunning) return retry(kIndexRetryTicks, "cannot run-OnUpdateIndex()-index already running", lastCheck);
  if (in.idleIndexing && !in.forced) {
    const std::uint32_t sinceCheck = in.now - in.lastCheckTick;
    // Exactly 20000 ms still counts as recent here, whereas the input and search tests accept
    // their limits exactly.
    if (sinceCheck <= kIndexCheckInterval)
      return retry(ticksLeft(kIndexCheckInterval, sinceCheck), "cannot run-OnUpdateIndex()-processed recently",
                   lastCheck);
    // The time is recorded before the input and search tests, so a refusal by either of them still
    // starts a new 20 s interval.
    lastCheck = in.now;
    if (in.userIdleMs < kIndexInputQuiet)
      return retry(ticksLeft(kIndexInputQuiet, in.userIdleMs), "cannot run-OnUpdateIndex()-recent user input",
                   lastCheck);
    const std::uint32_t sinceSearch = in.now - in.lastSearchTick;
    if (sinceSearch < kIndexSearchQuiet)
      return retry(ticksLeft(kIndexSearchQuiet, sinceSearch), "cannot run-OnUpdateIndex()-recent search", lastCheck);
  }
  // Held and in-function requests retry after 50 ticks, twice the usual wait.
  if (in.held) return retry(kIndexHoldRetryTicks, "cannot run-OnUpdateIndex()-holding", lastCheck);
  if (in.inFunction) return retry(kIndexHoldRetryTicks, "cannot run-OnUpdateIndex()-in function", lastCheck);
  if (in.searchActive || in.indexThreadStopping || in.buildRunning)
    return retry(kIndexRetryTicks, "cannot run-OnUpdateIndex()-conflict", lastCheck);
  return {IndexUpdateDecision::Action::Start, 0, "", lastCheck};
}
