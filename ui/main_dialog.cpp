#include "ui/main_dialog.h"

#include <filesystem>

#include <wx/app.h>
#include <wx/datectrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/restart_request.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/update_check_thread.h"
#include "core/warning_box.h"
#include "index/store/index_database.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "search/result_item.h"
#include "index/live/index_update_state.h"
#include "index/live/local_index.h"
#include "index/live/program_workers.h"
#include "index/live/refresh_thread.h"
#include "index/text/text_file.h"
#include "index/live/update_thread.h"
#include "platform/exit_watchdog.h"
#include "kit/lang_window.h"
#include "kit/monitor_areas.h"
#include "kit/skin.h"
#include "kit/system_tray.h"
#include "kit/tooltip_kit.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include "kit/window_thread_road.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_layout.h"
#include "kit/media_preview_player.h"
#include "ui/result_file_jobs.h"
#include "ui/main_window_texts.h"
#include "ui/result_cell.h"
#include "ui/thumbnail_loader.h"
#include "ui/splash_window.h"
#include "ui/tray_menu.h"

using namespace mainids;

namespace {


DialogTemplate mainDialogTemplate() { return DialogTemplate{102, 532, 361, {}}; }

std::function<std::unique_ptr<TrayBackend>()>& trayBackendFactory() {
  static std::function<std::unique_ptr<TrayBackend>()> factory;
  return factory;
}

std::unique_ptr<TrayBackend> makeMainTrayBackend() {
  return trayBackendFactory() ? trayBackendFactory()() : nullptr;
}

}  // namespace

void CBrisvaneDlg::setTrayBackendFactory(std::function<std::unique_ptr<TrayBackend>()> factory) {
  trayBackendFactory() = std::move(factory);
}

CBrisvaneDlg::CBrisvaneDlg(wxWindow* parent)
    : CBVDialog(mainDialogTemplate(), parent),
      savedSearchImages_(18, 16, true, 24),
      fixedSelectionImages_(18, 16, true, 24) {
  windowIcon_ = Skin::icon(128);
  // Caption-less, but resized by its edges.
  extraStyle_ = wxRESIZE_BORDER;
  gridId_ = Grid;
  isMainWindow_ = true;
  startMainWindowWorkers(countdown_, theIconThread, &theIndexThread.control);
  setMainWindowLink(this);
}

CBrisvaneDlg::~CBrisvaneDlg() {
  if (mainWindowLink() == this) setMainWindowLink(nullptr);
  hookState_->windowAlive = false;
  // A copy or a trash still running stops here (a copy leaves nothing
  // under a final name) and nothing of it reaches the window any more.
  fileJobs_.reset();
  textJobs_.reset();
  removeWindowHooks();
  ResultItem::setQuestionBoxRecord(nullptr);
  mediaPreview_.reset();
  mediaItem_ = nullptr;
  // So does the local copy of a file to be played from a medium, however
  // the window ends.
  if (playCopyStop_) *playCopyStop_ = true;
  // The threads that read the results and the words to highlight end
  // before those are emptied.
  stopSearchWork();
  highlight_.RemoveAll();
  results_.RemoveAll();
  deleteWorkFiles();
  if (tray_) tray_->RemoveIcon();
  stopMainWindowWorkers(countdown_, theIconThread);
}

void CBrisvaneDlg::stopSearchWork() {
  // A box a worker asks for meanwhile gets its default answer: the main
  // thread would never show it while it waits.
  WorkerBoxesUnanswered noBoxes;
  searchThread_.stopSearch();
  searchThread_.control().stop(true);
  contextThread_.end();
  countdown_.control().stop(true);
}

void CBrisvaneDlg::deleteWorkFiles() {
  std::error_code ignored;
  if (isTraceEnabled()) {
    for (const char* name : {"dupFNindTable.txt", "TraceIndex.tmp", "TraceSearch.tmp"}) {
      if (auto path = getTraceFilePath(name)) std::filesystem::remove(*path, ignored);
    }
    std::filesystem::remove(getTempPath("integrity.txt"), ignored);
  }
  // The last sync log stays: "Sync log" shows it at a later start too.
  std::filesystem::remove(getSyncPreviewPath(), ignored);
  deleteFilterTempFile();
}

bool CBrisvaneDlg::OnInitDialog() {
  // 1-2: the base set-up, the start-up rectangle, title and icons.
  setUpToolTips();
  // On a screen smaller than the window its results area gives up the
  // height and width: the controls are placed for the size it has then.
  fitIntoWorkArea();
  createControls();
  anchor().attach(this);
  Move(centredIn(workAreaOf(this), GetSize()));
  startupRect_ = GetScreenRect();
  normalRect_ = startupRect_;
  SetTitle("Brisvane");
  if (windowIcon_.IsOk()) SetIcon(windowIcon_);
  bindWindowEvents();
  bindCommandEvents();

  ResultItem::setQuestionBoxRecord(&engineBox_);

  // 3: the trace files of the last run.
  if (isTraceEnabled()) {
    std::error_code ignored;
    for (const char* name : {"TraceIndex.tmp", "TraceSearch.tmp"}) {
      if (auto path = getTraceFilePath(name)) std::filesystem::remove(*path, ignored);
    }
  }

  // 4: the tray icon.
  if (!tray_) {
    const LangString texts;
    tray_ = std::make_unique<CBVSystemTray>(makeMainTrayBackend(),
                                            [this] { return currentTrayMenuState(isUpdateDownloaded(), this); });
    tray_->SetMenuTarget(this);
    const std::string tip = trayText(113, texts);
    const std::string title = trayText(1, texts);
    tray_->Create(windowHandle(), UWM_UPDATE_TRAY_ICON, tip, windowIcon_, 140, false, tip.c_str(), title.c_str(),
                  NIIF_NONE, 4);
  }

  // 5-11: grid, buttons, status lines, trees and sizer.
  if (WGridReport* report = grid()) report->SetDefaultCellBackgroundColour(colourFromRef(
      static_cast<std::uint32_t>(theApp.settings.getGridBgColor())));
  setUpResultsGrid();
  setUpButtons();
  setUpMediaPreview();
  setUpStatusLines();
  setUpTrees();

  // 12-20: the criteria controls.
  setUpCriteriaControls();

  // 13: anchoring.
  registerAnchors();

  // 21: language, tooltips, period, the advanced panel closed.
  if (auto* language = control<WCombo>(Language)) language->ShowKey(languageCode_.c_str());
  setToolTips();
  if (auto* period = control<WCombo>(Period)) period->ShowKey(criteria_.PeriodKey);
  advancedOpen_ = true;
  OnAdvancedBtn();

  // 22-24: pictures, the local index, the source list.
  loadHeaderPictures();
  openLocalIndexFile();
  loadDataSourceList();

  // 25: the page picture and the texts.
  int mode = viewMode_ == 1 ? 1 : 0;
  mainPicture_ = Skin::bitmap(theApp.getMainPictureBmp(&mode));
  viewMode_ = mode;
  setTexts();
  anchor().refreshRects();

  // 26: the index work.
  installWindowHooks();
  startIndexWork();

  // 27-30 (29, the start in the tray, is the run's: showAtRunStart).
  SetViewMode();
  selectRememberedTreeItems();
  closeSplash();
  if (wxWindow* first = initialFocus()) first->SetFocus();
  return false;
}

void CBrisvaneDlg::showAtRunStart() {
  if (theApp.isMinimizeRequested()) {
    CSystemTray::MinimizeToTray(this, false);
  } else {
    Show();
  }
}

void CBrisvaneDlg::loadHeaderPictures() {
  headerPicture_ = Skin::bitmap(theApp.settings.getMainScreenBmp());
  overlayPicture_ = Skin::bitmap(theApp.getMainScreenOverlayBmp(), kMagentaKey);
  if (!headerPicture_.IsOk() || !overlayPicture_.IsOk()) showBoxAsChild(3, 147, 146);
}

void CBrisvaneDlg::openLocalIndexFile() {
  const std::string path = getIndexFilePath(getLocalIndexBase());
  if (!std::filesystem::exists(path)) return;
  std::string error;
  if (std::shared_ptr<IndexDatabase> index = openLocalIndex(path, &error)) theApp.theMainIndex.reset(index);
}

void CBrisvaneDlg::loadDataSourceList() {
  DataSourceList sources;
  // A damaged list is kept aside by the load; only the default list it gave
  // instead is written.
  if (!sources.load(std::nullopt, std::nullopt, true)) sources.save();
}

void CBrisvaneDlg::startIndexWork() {
  theIndexThread.start(getSourceListPath(), getLocalIndexBase());
  // A rebuild deleted the index for this window to build.
  if (rebuildRequested.exchange(false)) startIndexThread(nullptr);
  startIndexScheduleThread(theApp.settings.getIsIndexBuiltAuto()
                               ? static_cast<int32_t>(theApp.settings.getIndexBuildHour())
                               : -1);
  if (indexFileExists(false) && theApp.settings.getIsIndexBuiltAutoOnChangedFiles()) {
    theUpdateThread.init();
    platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 0, 0);
    startIndexRefresh(false);
  }
  if (theApp.settings.getIsUpdatedAutomatically()) startUpdateCheckThread(false, nullptr);
}

void CBrisvaneDlg::installWindowHooks() {
  IndexWindowHooks hooks;
  // The hooks hold the shared state, never the window: a worker may call a
  // copy of them after the window has gone.
  hooks.isIndexHoldSet = [state = hookState_] { return state->indexHold.load(); };
  hooks.stopAllThreads = [this, state = hookState_] {
    if (state->windowAlive) stopAllThreads();
  };
  hooks.mainWindow = windowHandle();
  hooksHandle_ = hooks.mainWindow;
  // Queued through the application, and run only while the window lives.
  // A call that arrives while the window's work stops runs once the stop
  // has ended: a damaged index is then set aside only when no worker can
  // still write it, and the stop inside it has nothing left to wait for.
  hooks.runOnMainThread = [state = hookState_](std::function<void()> call) {
    handToWindowThread([state, call = std::move(call)] {
      if (!state->windowAlive) return;
      if (state->stopping)
        state->afterStop.push_back(call);
      else
        call();
    });
  };
  // The rows of a file whose entry left the index show that it is gone.
  hooks.fileGone = [this, state = hookState_](const std::string& path) {
    handToWindowThread([this, state, path] {
      if (state->windowAlive) markRowsGone(path);
    });
  };
  // A file made again and indexed: its rows are no longer gone.
  hooks.fileBack = [this, state = hookState_](const std::string& path) {
    if (!state->isGone(path)) return;
    handToWindowThread([this, state, path] {
      if (state->windowAlive) markRowsBack(path);
    });
  };
  installIndexWindowHooks(std::move(hooks));
}

void CBrisvaneDlg::removeWindowHooks() {
  // The handle is gone once the dialog has ended; the hooks still name it.
  if (hooksHandle_ != 0 && indexWindowHooks().mainWindow == hooksHandle_) installIndexWindowHooks({});
  hooksHandle_ = 0;
}

void CBrisvaneDlg::appendStatusProgress(const char* step) {
  // One more worker has stopped: a force quit's watchdog waits again.
  platform::extendExitWatchdog();
  OnUpdateStatusLine(1, statusTexts_[1] + step, {});
  pumpMessages(false);
}

void CBrisvaneDlg::stopAllThreads() {
  // A stop asked for from a handler that this stop's progress lets through
  // returns at once: the outer stop goes on and ends the same workers. What
  // must follow a whole stop is handed over through runOnMainThread, which
  // keeps it for the stop's end.
  const std::shared_ptr<IndexHookState> state = hookState_;
  if (state->stopping) return;
  state->stopping = true;
  // The waits below would hang on a box a worker asks for meanwhile: such a
  // box gets its default answer instead.
  WorkerBoxesUnanswered noBoxes;
  wxBusyCursor wait;
  if (tray_) tray_->RemoveIcon();
  platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 1, 0);
  OnUpdateStatusLine(1, cutAtCharacter(LangString().Get(33), 127), {});
  const auto purge = [] {
    removeDelayedMessages(UWM_UPDATE_RESULTS);
    removeDelayedMessages(UWM_UPDATE_CONTEXT);
    removeDelayedMessages(UWM_UPDATE_INDEX);
    removeDelayedMessages(UWM_RUN_SEARCH);
  };
  purge();

  // One end order for the window's workers and the program's
  // (index/live/program_workers.cpp says why each has its place).
  WindowWorkerStops window;
  window.stop = [this](ProgramWorker worker, bool wait) {
    switch (worker) {
      case ProgramWorker::SearchCountdown:
        countdown_.control().stop(wait);
        break;
      case ProgramWorker::Search:
        // The search reads the local index and fills the results, which go
        // away after this.
        if (!wait) searchThread_.stopSearch();
        searchThread_.control().stop(wait);
        break;
      case ProgramWorker::Context:
        // A snippet read that a medium holds up holds no stop: the thread
        // is given up instead.
        if (wait) contextThread_.end();
        else contextThread_.control().stop(false);
        break;
      default:
        break;
    }
  };
  window.allAsked = [&] {
    appendStatusProgress(" .");
    purge();
  };
  window.stopped = [&](ProgramWorker worker) {
    appendStatusProgress(worker == ProgramWorker::Context ? "*" : ".");
    purge();
  };
  stopWindowWorkers(window);
  letGoOfLocalIndex();
  state->stopping = false;
  std::vector<std::function<void()>> held;
  held.swap(state->afterStop);
  for (const std::function<void()>& call : held) {
    if (state->windowAlive) call();
  }
}

bool CBrisvaneDlg::isUpdateDownloaded() {
  if (!theUpdateCheckThread.control().isRunning()) return false;
  std::error_code ignored;
  const bool present = std::filesystem::exists(getUpdateMarkerPath(), ignored);
  theUpdateCheckThread.params().markerPresent = present;
  return present;
}

void CBrisvaneDlg::updateHideSplashBtn() {
  if (auto* button = control<WButton>(HideSplashToggle)) {
    button->SetBitmaps(theApp.settings.getIsHideSplash() ? 218 : 217, -1, -1, kGreenKey);
    button->Redraw();
  }
}

void CBrisvaneDlg::resetResultsGrid() {
  // The rows go, and the result that plays with them.
  stopMediaPreview();
  auto* report = control<WGridReport>(Grid);
  if (!report) return;
  if (resultsTable_) resultsTable_->clear();
  hookState_->clearGone();
  report->SetListMode(true);
  report->EnableGridLines(true);
  report->SetDefaultCellBackgroundColour(colourFromRef(0xD7E6C3));
  report->ClearSelection();
  report->refreshRows();
  report->Refresh();
}

// Child dialogs.

int CBrisvaneDlg::runChildDialog(CBVDialog& child) {
  openChildren_.push_back(&child);
  const int answer = child.DoModal();
  std::erase(openChildren_, &child);
  if (closeAfterChildren_ && openChildren_.empty()) {
    closeAfterChildren_ = false;
    CallAfter([this] { finishCancel(); });
  }
  return answer;
}

int CBrisvaneDlg::showBoxAsChild(int kind, int message1Id, int message2Id, const char* message1,
                                 const char* message2, CWarningDlg** running) {
  // A closing window opens no box: the answer is the one that changes
  // nothing.
  if (closing_) return defaultWarningAnswer(kind);
  CWarningDlg box(nullptr);
  box.setKind(kind);
  box.setTextIds(message1Id, kNoTextId, message2Id);
  if (message1 || message2) box.setTextPointers(message1, message2, nullptr);
  if (running) *running = &box;
  const int answer = runChildDialog(box);
  if (running) *running = nullptr;
  return answer;
}

void CBrisvaneDlg::closeOpenChildren() {
  // Innermost first: each ends its own modal run, which unwinds once the
  // handler that is running returns.
  if (engineBox_) engineBox_->OnCancel();
  for (auto it = openChildren_.rbegin(); it != openChildren_.rend(); ++it) (*it)->OnCancel();
}

void CBrisvaneDlg::OnOK() {
  // The close box ends the window at once; the program's exit stops the
  // rest of the work, and the window's own threads stop before it goes.
  if (closing_) return;
  closing_ = true;
  stopMediaPreview();
  closeOpenChildren();
  EndDialog(IdOk);
}

void CBrisvaneDlg::OnCancel() {
  if (closing_) return;
  closing_ = true;
  // The tray menu's run holds the program's loop as a dialog's does; the
  // end (a "-stop", an end signal) may come while it shows.
  if (tray_) tray_->CloseMenu();
  // The open dialogs end first; the rest waits until their modal runs have
  // unwound, so the widths are stored and the work stopped after them.
  closeOpenChildren();
  if (!openChildren_.empty()) {
    // The last child's launcher finishes the close once its run returned.
    closeAfterChildren_ = true;
    return;
  }
  finishCancel();
}

void CBrisvaneDlg::finishCancel() {
  stopMediaPreview();
  saveTreeWidths();
  stopAllThreads();
  EndDialog(IdCancel);
}
