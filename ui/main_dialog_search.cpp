// The search feed and the index-update scheduling of the main window: the
// criteria's changes, the countdown's search, the results and their
// snippets, and when the index is brought up to date.
#include "core/icon_thread.h"
#include "core/registered_messages.h"
#include "ui/main_dialog.h"

std::uint32_t CBrisvaneDlg::handleSearchMessage(const platform::WindowMessage& message) {
  const std::uint32_t number = message.message;
  if (number == UWM_HOLD_UPDATE_INDEX) {
    indexHold_ = message.wParam != 0;
    if (!indexHold_) postDelayedMessage(UWM_UPDATE_INDEX, 0, 0, 25);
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
