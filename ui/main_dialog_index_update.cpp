// When the main window lets the index thread apply the changed files that
// the folder watcher and the refresh thread collected: never while a search
// or its rows are at work, and with idle indexing only once the user and
// the searches have rested (search/index_update_rules.h). Also the commands
// that start or cancel indexing by hand and force an update now.
#include <cstdio>

#include "core/brisvane_app.h"
#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "core/tick_count.h"
#include "core/app_paths.h"
#include "index/live/index_starters.h"
#include "index/live/index_update_state.h"
#include "index/live/refresh_thread.h"
#include "index/live/update_thread.h"
#include "index/query/search_trace.h"
#include "platform/message_bus.h"
#include "search/index_update_rules.h"
#include "search/search_thread.h"
#include "kit/wbutton.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

constexpr int kTextApplyingChanges = 1064;

// The records of a change queue; 0 while its owner holds it.
int queuedRecords(WorkQueue& queue) {
  const WorkQueue::Hold hold(queue);
  return hold ? queue.GetCount() : 0;
}

}  // namespace

bool CBrisvaneDlg::isSearchAtWork() {
  return searchThread_.control().isBusy() || contextThread_.control().isBusy() || isUpdatingResults_ ||
         isUpdatingContext_ || theSearchedIndex.isSearching();
}

void CBrisvaneDlg::OnHoldUpdateIndex(bool hold) {
  hookState_->indexHold = hold;
  if (hold) return;
  // The search is done: the refresh it paused looks at the rest of the
  // folders now (still at work, it is asked again by the update below).
  if (!hookState_->stopping && !isSearchAtWork()) resumeRefreshCutShortBySearch();
  // A check waiting longer (a retry after a recent search) would keep the
  // new one out, the queue dropping equal messages: it gives way.
  removeDelayedMessages(UWM_UPDATE_INDEX);
  postDelayedMessage(UWM_UPDATE_INDEX, 0, 0, kIndexRetryTicks);
}

void CBrisvaneDlg::OnUpdateIndex(std::uint64_t wParam, std::int64_t lParam) {
  // A refresh that a search cut short comes before the update: the update
  // then waits for it (a build running) and applies all it finds.
  if (!hookState_->stopping && !hookState_->indexHold && !isSearchAtWork()) resumeRefreshCutShortBySearch();
  IndexUpdateInputs in;
  in.indexFileExists = indexFileExists(false);
  in.buildRunning = isIndexBuildRunning();
  in.idleIndexing = theApp.settings.getIsIndexBuiltWhenIdle();
  in.forced = isForceIndexUpdate();
  in.now = getTickCount();
  in.lastCheckTick = lastIndexUpdateCheckTick_;
  in.userIdleMs = getUserIdleTime();
  in.lastSearchTick = theApp.lastSearchTick;
  in.inFunction = indexUpdateInFunction_;
  in.held = hookState_->indexHold;
  in.searchActive = isSearchAtWork();
  in.indexThreadStopping = isIndexThreadStopping();
  const IndexUpdateDecision decision = decideIndexUpdate(in);
  lastIndexUpdateCheckTick_ = decision.lastCheckTick;
  if (decision.action == IndexUpdateDecision::Action::Drop) {
    traceSearchEvent(decision.trace);
    return;
  }
  if (decision.action == IndexUpdateDecision::Action::Retry) {
    traceSearchEvent(decision.trace);
    postDelayedMessage(UWM_UPDATE_INDEX, wParam, lParam, decision.retryTicks);
    return;
  }

  indexUpdateInFunction_ = true;
  std::vector<WorkQueue*> lists = {&theUpdateThread.getPendingChanges(), &theRefreshThread.params.changes};
  // Line 2 tells of changes only when some wait: after most searches none
  // do, and the update finds nothing to apply.
  const int watched = queuedRecords(*lists[0]), found = queuedRecords(*lists[1]);
  if (watched + found > 0) {
    const std::string label = LangString().Get(kTextApplyingChanges);
    char status[256];
    std::snprintf(status, sizeof status, "%s: %d+%d", label.c_str(), watched, found);
    setStatusLine(status, 2);
  }
  if (!startIndexThread(&lists)) postDelayedMessage(UWM_UPDATE_INDEX, wParam, lParam, kIndexRetryTicks);
  indexUpdateInFunction_ = false;
}

void CBrisvaneDlg::OnForceIndexUpdate() {
  setForceIndexUpdate(true);
  platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_FORCE_IDX_ICON, 0, 0);
  platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 0, 0);
}

void CBrisvaneDlg::OnUpdateForceIdxIcon(std::int64_t changesQueued) {
  auto* button = control<WButton>(ForceIndexUpdate);
  if (!button) return;
  const bool waiting = queuedRecords(theUpdateThread.getPendingChanges()) > 0 ||
                       queuedRecords(theRefreshThread.params.changes) > 0;
  button->Show(changesQueued != 0 && waiting && !isForceIndexUpdate());
}

void CBrisvaneDlg::OnStartIndex() {
  // Pressed while the stop lets messages through: the refresh thread, which
  // the stop may have ended already, is not started again.
  if (hookState_->stopping) return;
  startIndexRefresh(false);
}

void CBrisvaneDlg::OnCancelIndex() { cancelIndexThread(false); }
