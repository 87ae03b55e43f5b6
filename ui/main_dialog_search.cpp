// The search feed and the index-update scheduling of the main window: the
// criteria's changes, the countdown's search, the results and their
// snippets, and when the index is brought up to date.
#include "core/icon_thread.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "ui/kit/wgridreport.h"
#include "platform/message_bus.h"
#include "search/search_thread.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

std::uint32_t CBrisvaneDlg::handleSearchMessage(const platform::WindowMessage& message) {
  const std::uint32_t number = message.message;
  if (number == UWM_HOLD_UPDATE_INDEX) {
    hookState_->indexHold = message.wParam != 0;
    if (message.wParam == 0) postDelayedMessage(UWM_UPDATE_INDEX, 0, 0, 25);
    return number;
  }
  for (std::uint32_t handled : {UWM_RUN_SEARCH, UWM_UPDATE_RESULTS, UWM_UPDATE_CONTEXT, UWM_UPDATE_INDEX,
                                UWM_UPDATE_FORCE_IDX_ICON}) {
    if (number == handled && number != 0) return number;
  }
  return 0;
}

void CBrisvaneDlg::OnAllWordsChanged() {}
void CBrisvaneDlg::OnCriteriaEditChanged() {}
void CBrisvaneDlg::OnPeriodChanged() {}
void CBrisvaneDlg::OnUpdateContextAfterSize() {}

void CBrisvaneDlg::StopSearch() {
  theSearchedIndex.cancel();
  if (searchThread_.control().isBusy() || contextThread_.control().isBusy()) {
    contextThread_.control().stop(false);
    searchThread_.control().pause(false);
  }
}

bool CBrisvaneDlg::isSearchStopped(bool wait) {
  if (wait) {
    contextThread_.control().stop(true);
    searchThread_.control().pause(true);
  }
  return !theSearchedIndex.isSearching() && !searchThread_.control().isBusy() && !contextThread_.control().isBusy();
}

void CBrisvaneDlg::restartSearchCountdown() { countdown_.setSearchCountdown(5); }

bool CBrisvaneDlg::AddToResultsGrid(const char* text) {
  if (text) {
    setStatusLine("", 1);
    setStatusLine(text, 3);
    SearchHitSink sink{&results_, false};
    SearchThread::resUpdate(&sink, text, &highlight_, "lab", "id", "vol");
    return true;
  }
  viewMode_ = 1;
  SetViewMode();
  platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 1, 0);
  StopSearch();
  if (!isSearchStopped(true)) return false;
  setStatusLine("", 1);
  highlight_.RemoveAll();
  results_.RemoveAll();
  if (auto* report = control<WGridReport>(mainids::Grid)) report->refreshRows();
  return true;
}
