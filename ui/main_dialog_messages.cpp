// What the main window does with the messages of the workers and of other
// instances: the search button, the result count, the status lines, the
// tray icon and its balloons, the update progress and the worker boxes.
// Every handler of a registered message answers with the message's number.
#include <wx/stattext.h>

#include "core/brisvane_app.h"
#include "core/main_window_services.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "core/update_check_thread.h"
#include "index/live/program_workers.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "kit/shown_text.h"
#include "kit/system_tray.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "search/search_button.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_texts.h"
#include "core/warning_box.h"
#include "wlib/langstring.h"

using namespace mainids;

std::uint32_t CBrisvaneDlg::OnWindowMessage(const platform::WindowMessage& message) {
  const std::uint32_t number = message.message;
  if (number == 0) return 0;
  // The main window is never closed as a child.
  if (number == UWM_CLOSE_CHILD_DIALOG) return 0;
  if (const std::uint32_t answer = dispatchToMainWindow(*this, message)) return answer;
  if (number == UWM_UPDATE_SEARCH_BTN) {
    OnUpdateSearchBtn(message.lParam);
  } else if (number == UWM_UPDATE_RESULT_COUNT) {
    OnUpdateResultCount(message.lParam);
  } else if (number == UWM_UPDATE_GRID) {
    OnUpdateGrid();
  } else if (number == UWM_RELOAD_TEXTS) {
    OnReloadTexts();
  } else if (number == UWM_PROGUPDATE_PROGRESS) {
    OnProgUpdateProgress(message.wParam, message.lParam);
  } else if (number == UWM_UPDATE_CHECK_PROGRESS) {
    OnUpdateCheckProgress(message.wParam, message.lParam);
  } else if (number == platform::WM_COMMAND) {
    switch (message.wParam) {
      case kIndexingFinishedCommand:
        OnIndexingDoneBalloon();
        break;
      case RestoreFromTray:
        OnRestoreFromTray();
        break;
      case AppExit:
      case IdCancel:
        OnCancel();
        break;
      default:
        if (!handleCommand(static_cast<int>(message.wParam))) return 0;
    }
  } else if (number == platform::WM_CLOSE) {
    OnCancel();
  } else if (number == kWorkerErrorMessage) {
    OnWorkerError(message.text, message.title);
  } else {
    return handleSearchMessage(message);
  }
  return number;
}

void CBrisvaneDlg::OnAreYouMe(std::uint64_t wParam, std::int64_t) {
  if (wParam != 0) {
    CallAfter([this] { OnCancel(); });
    return;
  }
  // Only the first index keeps the window away: while an index is rebuilt
  // or refreshed, the searches use the one there is.
  if (isFirstIndexBuilding()) {
    CallAfter([this] { waitForFirstIndex(112); });
    return;
  }
  OnRestoreFromTray();
}

void CBrisvaneDlg::OnShutdown() {
  // CBrisvaneApp::OnShutdown: the program's workers stop as at its end, in
  // the same order; nothing else ends.
  stopProgramWorkers();
}

void CBrisvaneDlg::OnUpdateSearchBtn(std::int64_t look) {
  auto* button = control<WButton>(SearchButton);
  if (!button) return;
  constexpr std::uint32_t kMagenta = 0x00FF00FF;
  switch (look) {
    case kSearchButtonStop:
      button->SetFlatBitmapsAlt(378, 377, -1, kMagenta, 350, 363, -1);
      break;
    case 351:
      button->SetFlatBitmapsAlt(376, 375, -1, kMagenta, 351, 362, -1);
      break;
    case 507:
      button->SetFlatBitmapsAlt(507, 506, -1, kMagenta, 507, 506, -1);
      break;
    default:
      button->SetFlatBitmapsAlt(505, 505, -1, kMagenta, static_cast<int>(look), 505, -1);
  }
  button->Redraw();
}

void CBrisvaneDlg::OnUpdateResultCount(std::int64_t count) {
  resultCount_ = static_cast<std::int32_t>(count);
  setStatusLine(resultCountText(resultCount_, theApp.settings.getMaxNumResultFiles(), LangString()).c_str(), 0);
  pumpMessages(false);
}

void CBrisvaneDlg::OnUpdateStatusLine(std::uint64_t line, const std::string& text, const std::string& balloonTitle) {
  if (line > 3) {
    if (tray_) tray_->ShowBalloon(text, balloonTitle.c_str(), NIIF_INFO, 4);
    return;
  }
  if (!statusLines_[line]) return;  // before the status lines exist
  setStatusControlText(static_cast<int>(line), text);
}

void CBrisvaneDlg::setStatusControlText(int line, const std::string& text) {
  wxStaticText* control = statusLines_[line];
  statusTexts_[line] = text.empty() ? " " : text;
  control->Hide();
  if (text.empty()) {
    control->UnsetToolTip();
  } else {
    control->SetToolTip(shownText(text));
  }
  // The lines share the strip by what their texts need.
  layoutStatusLines(statusStripGrid());
}

void CBrisvaneDlg::buildTrayFrames() {
  if (trayFramesBuilt_ || !tray_) return;
  trayFramesBuilt_ = true;
  const wxIcon icon = tray_->GetIcon();
  if (!icon.IsOk()) return;
  wxBitmap bitmap;
  bitmap.CopyFromIcon(icon);
  const wxImage image = bitmap.ConvertToImage();
  trayIconHeight_ = image.GetHeight();
  const auto frames = ::buildTrayFrames(image, trayRandom_);
  for (int k = 0; k < kTrayFrameCount; ++k) {
    if (frames[k].IsOk()) trayFrames_[k].CopyFromBitmap(wxBitmap(frames[k]));
  }
}

void CBrisvaneDlg::setTrayFrame(int frame) {
  if (!tray_) return;
  if (frame < 0) {
    tray_->SetIcon(windowIcon_);
  } else if (trayFrames_[frame].IsOk()) {
    tray_->SetIcon(trayFrames_[frame]);
  }
  shownTrayFrame_ = frame;
}

void CBrisvaneDlg::OnTrayIconUpdate(std::uint64_t wParam, std::int64_t lParam) {
  // The index work tells its progress here, and its end: a build that
  // failed or was called off sends no end message of its own.
  refreshBuildIndexButton();
  onIndexBuildEnded();
  if (!tray_) return;
  const LangString texts;
  tray_->SetTooltipText(trayTipText(theApp.progress.getText(), theApp.progress.filesDone,
                                    theApp.progress.filesTotal, theApp.progress.filesIndexed,
                                    theIndexThread.control.isBusy(), texts));
  if (wParam == 0) {
    buildTrayFrames();
    const TrayFrameChoice choice = trayFrameChooser_.choose(lParam, trayIconHeight_);
    if (choice.kind == TrayFrameChoice::Kind::WindowIcon) setTrayFrame(-1);
    if (choice.kind == TrayFrameChoice::Kind::Frame) setTrayFrame(choice.frame);
  }
  tray_->OnTrayNotification(wParam, lParam);
}

void CBrisvaneDlg::OnUpdateGrid() {
  if (WGridReport* report = grid()) report->Refresh();
}

void CBrisvaneDlg::OnReloadTexts() { setTexts(); }

namespace {

void applyProgress(CBrisvaneDlg& window, const std::vector<UpdateProgressStep>& steps) {
  for (const UpdateProgressStep& step : steps) {
    if (step.kind == UpdateProgressStep::Kind::Box) {
      window.showBoxAsChild(3, step.titleId, step.messageId);
    } else if (step.kind == UpdateProgressStep::Kind::CheckOver) {
      // The line says what else it may have come to say meanwhile.
      if (window.statusLineText(1).starts_with(kUpdateCheckStatusText)) setStatusLine("", 1);
    } else {
      setStatusLine(step.text.c_str(), 1);
      pumpMessages(false);
    }
  }
}

}  // namespace

void CBrisvaneDlg::OnProgUpdateProgress(std::uint64_t state, std::int64_t value) {
  applyProgress(*this, downloadProgress_.apply(state, value, LangString()));
}

void CBrisvaneDlg::OnUpdateCheckProgress(std::uint64_t state, std::int64_t value) {
  applyProgress(*this, checkProgress_.apply(state, value, LangString()));
}

void CBrisvaneDlg::OnIndexingDoneBalloon() {
  refreshBuildIndexButton();
  // The page follows the new index; the status lines keep what they say
  // (the results shown, the build's end).
  showPageOfIndex();
  const LangString texts;
  if (tray_) {
    tray_->ShowBalloon(indexingDoneText(theApp.progress.filesIndexed, texts),
                       cutAtCharacter(trayText(1, texts), 31).c_str(), NIIF_INFO, 4);
  }
  onIndexBuildEnded();
}

void CBrisvaneDlg::OnWorkerError(const std::string& first, const std::string& second) {
  pumpMessages(false);
  showBoxAsChild(3, kNoTextId, kNoTextId, first.c_str(), second.c_str());
}
