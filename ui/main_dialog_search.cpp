// The search feed of the main window: the countdown's search, the rows the
// context thread releases into the results grid, and the refresh of the
// rows whose snippets are ready. Everything here runs on the main thread;
// the search and context threads reach it only by messages. The window
// never waits for them: work that cannot run now asks for itself again a
// little later.
#include <filesystem>
#include <system_error>

#include <wx/app.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/imaglist.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "core/tick_count.h"
#include "core/warning_box.h"
#include "index/live/index_starters.h"
#include "index/live/index_update_state.h"
#include "index/query/search_trace.h"
#include "platform/desktop_launch.h"
#include "platform/medium_probe.h"
#include "platform/message_bus.h"
#include "search/drive_list.h"
#include "search/search_thread.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "kit/window_thread_road.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/result_cell.h"
#include "ui/results_menu.h"
#include "ui/thumbnail_loader.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

constexpr std::int32_t kRetryTicks = 2;
constexpr std::int32_t kSearchRetryTicks = 4;
constexpr std::int32_t kBatchCountdown = 10;
// Status line 1 while a search starts and once it was stopped.
constexpr int kTextSearching = 35, kTextSearchStopped = 34;
// Status line 1 when the from-date is after the to-date.
constexpr int kTextDatesReversed = 1240;
// A result of up to this many rows is walked for its snippets at every
// refresh; a longer one at most every kContextScanGap (a walk of 100,000
// rows takes a few milliseconds).
constexpr int kRowsWalkedAtEveryCall = 5000;
constexpr std::chrono::milliseconds kContextScanGap{250};
// The timer of a walk left for later (the trees' hover timers are 3456-3457).
constexpr int kContextScanTimer = 3458;

void post(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  platform::postMessage(platform::HWND_BROADCAST, message, wParam, lParam);
}

void withdrawFeedMessages() {
  removeDelayedMessages(UWM_UPDATE_RESULTS);
  removeDelayedMessages(UWM_UPDATE_CONTEXT);
  removeDelayedMessages(UWM_UPDATE_INDEX);
}

void addPictureHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF)) wxImage::AddHandler(new wxTIFFHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
}

}  // namespace

void CBrisvaneDlg::setUpResultsGrid() {
  auto* report = control<WGridReport>(Grid);
  if (!report) return;
  // The thumbnails' decoders, set up before the loader's thread starts.
  addPictureHandlers();
  resultsTable_ = new ResultsTable(results_);
  thumbnailLoader_ = std::make_unique<ThumbnailLoader>(
      postToWindowThread,
      [this](std::uint64_t key, const wxImage& image) {
        const int row = resultsTable_ ? resultsTable_->takeThumbnail(key, image) : -1;
        if (row < 0) return;
        measureResultRow(row);
        if (auto* grid = control<WGridReport>(Grid)) grid->Refresh();
      });
  resultsTable_->setThumbnailLoader(thumbnailLoader_.get());
  resultsTable_->setSizeWanted([this] { measureShownResultRowsLater(); });
  contextScanTimer_.SetOwner(this, kContextScanTimer);
  Bind(
      wxEVT_TIMER,
      [this, state = hookState_](wxTimerEvent&) {
        if (state->windowAlive && !state->stopping) OnUpdateContext(false);
      },
      kContextScanTimer);
  report->SetListMode(true);
  report->setTable(resultsTable_, true);
  report->SetColLabelSize(0);
  report->SetDefaultRenderer(new ResultCell(*resultsTable_));
  report->EnableGridLines(true);
  report->SetCellHighlightPenWidth(0);
  report->SetCellHighlightROPenWidth(0);
  report->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CBrisvaneDlg::onResultsClick, this);
  report->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CBrisvaneDlg::onResultsDoubleClick, this);
  // The results menu: on a row, and below the rows (sorting only).
  report->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this, report](wxGridEvent& event) {
    OnResultsRClick(event.GetRow(), report->ScreenToClient(report->GetGridWindow()->ClientToScreen(event.GetPosition())));
  });
  report->GetGridWindow()->Bind(wxEVT_RIGHT_DOWN, [this, report](wxMouseEvent& event) {
    const wxPoint at = report->CalcUnscrolledPosition(event.GetPosition());
    if (report->YToRow(at.y) != wxNOT_FOUND) {
      event.Skip();  // the grid's own event reaches the menu
      return;
    }
    OnResultsRClick(-1, report->ScreenToClient(report->GetGridWindow()->ClientToScreen(event.GetPosition())));
  });
  report->EnableDragCell(true);
  report->Bind(wxEVT_GRID_CELL_BEGIN_DRAG, [this](wxGridEvent& event) { OnResultsBeginDrag(event.GetRow()); });
  // The keyboard: Enter opens the current row as a double click does, the
  // space bar asks for its snippet as a click on the sign does; Ctrl+A
  // selects every row and Ctrl+C copies the selected files. The menu key
  // and Shift+F10 open the results menu at the current row, Delete asks to
  // delete the selected files, as in a file manager.
  report->Bind(wxEVT_KEY_DOWN, [this, report](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (isMenuKey(event)) {
      openResultsMenuFromKeys();
    } else if (key == WXK_DELETE && !event.HasAnyModifiers()) {
      deleteSelectedResults();
    } else if (event.GetModifiers() == wxMOD_CONTROL && (key == 'A' || key == 'C')) {
      if (key == 'A') {
        report->SelectAll();
      } else {
        copySelectedResults();
      }
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
      openResultRow(report->GetGridCursorRow());
    } else if (key == WXK_SPACE) {
      requestRowContext(report->GetGridCursorRow(), true);
    } else {
      event.Skip();
    }
  });
}

std::uint32_t CBrisvaneDlg::handleSearchMessage(const platform::WindowMessage& message) {
  const std::uint32_t number = message.message;
  if (number == 0) return 0;
  if (number == UWM_HOLD_UPDATE_INDEX) {
    OnHoldUpdateIndex(message.wParam != 0);
  } else if (number == UWM_RUN_SEARCH) {
    OnRunSearch();
  } else if (number == UWM_UPDATE_RESULTS) {
    OnUpdateResults(message.wParam, message.lParam);
  } else if (number == UWM_UPDATE_CONTEXT) {
    OnUpdateContext(message.wParam == 1);
  } else if (number == UWM_UPDATE_INDEX) {
    OnUpdateIndex(message.wParam, message.lParam);
  } else if (number == UWM_UPDATE_FORCE_IDX_ICON) {
    OnUpdateForceIdxIcon(message.lParam);
  } else if (number == UWM_START_INDEX_BUILD) {
    continuePendingIndexBuild();
    refreshBuildIndexButton();
  } else {
    return 0;
  }
  return number;
}

bool CBrisvaneDlg::handleSearchCommand(int id) {
  switch (id) {
    case SearchButton: return true;  // acts on the press (OnSearchBtnClicked)
    case NewSearch: OnNewSearch(); return true;
    case FuzzyToggle:
    case FuzzyLabel: OnFuzzyToggle(); return true;
    case ExternalToggle:
    case ExternalLabel: OnSearchExternalToggle(); return true;
    case Contexts: OnGetContexts(); return true;
    case ContextMode: OnToggleContextMode(); return true;
    case ForceIndexUpdate: OnForceIndexUpdate(); return true;
    case StartIndex: OnStartIndex(); return true;
    case CancelIndex: OnCancelIndex(); return true;
    default: return false;
  }
}

void CBrisvaneDlg::OnRunSearch() {
  traceSearchEvent("CBrisvaneDlg::OnRunSearch()");
  // Posted before the search was called off, handled after; or handled
  // while the window's work stops, which ends the search threads.
  if (pendingSearchCancelled_ || hookState_->stopping) return;
  if (areDatesReversed()) {
    // No file can lie between the two dates: the user is told so instead
    // of being shown an empty list, and no older results stay.
    StopSearch();
    post(UWM_UPDATE_CONTEXT, 1, 0);
    setStatusLine(" ", 0);
    setStatusLine(LangString().Get(kTextDatesReversed).c_str(), 1);
    return;
  }
  if (isSearchStopped(false)) {
    theApp.lastSearchTick = getTickCount();
    DoSearch();
  } else {
    restartSearchCountdown();
  }
}

void CBrisvaneDlg::stopForNewResults() {
  viewMode_ = 1;
  SetViewMode();
  post(UWM_UPDATE_SEARCH_BTN, 0, 351);
  // A full build goes on: the search reads the open index meanwhile.
  pauseIndexWorkForSearch();
  post(UWM_HOLD_UPDATE_INDEX, 1, 0);
  StopSearch();
}

void CBrisvaneDlg::DoSearch() {
  // The stop of the window's work lets messages through: a search started
  // then would run on after its thread was ended, on the index let go.
  if (hookState_->stopping) return;
  stopForNewResults();
  // The last search still winds down, or the index work has not yet
  // paused: asked again a little later, the window live meanwhile.
  if (!isSearchStopped(false)) {
    postDelayedMessage(UWM_RUN_SEARCH, 0, 0, kSearchRetryTicks);
    return;
  }
  if (isIndexWorkInSearchWay()) {
    setStatusLine("Waiting...", 1);
    searchWaitsForIndexWork_ = true;
    postDelayedMessage(UWM_RUN_SEARCH, 0, 0, 1);
    return;
  }
  searchWaitsForIndexWork_ = false;
  setStatusLine(LangString().Get(kTextSearching).c_str(), 1);
  post(UWM_UPDATE_SEARCH_BTN, 0, 351);
  stopUpdatingActivity_ = false;
  contextsWanted_ = false;
  resetResultsGrid();
  highlight_.RemoveAll();
  results_.RemoveAll();
  // The search reads a copy of its own: the panel goes on changing the
  // criteria while it runs.
  searchedCriteria_ = criteria_;
  searchThread_.start(getSourceListPath(), &results_, &searchedCriteria_, &highlight_);
  contextThread_.start(&results_, &highlight_, contextMode_);
  searchThread_.control().resume(true);
}

void CBrisvaneDlg::StopSearch() {
  stopMediaPreview();
  // While a search waits for the index work to pause, line 1 goes on
  // saying so: the search still comes.
  if (!searchWaitsForIndexWork_) setStatusLine(LangString().Get(kTextSearchStopped).c_str(), 1);
  stopUpdatingActivity_ = true;
  withdrawFeedMessages();
  if (searchThread_.control().isBusy() || contextThread_.control().isBusy()) {
    contextThread_.control().stop(false);
    searchThread_.stopSearch();
    // A stopped search posts no end of its own: this refresh, finding the
    // feed stopped, releases the hold of the index updates.
    post(UWM_UPDATE_CONTEXT, 0, 0);
  }
  if (!isUpdatingResults_ && !isUpdatingContext_) {
    withdrawFeedMessages();
    setUpdateIndexDelay(kDelayForSearch);
  }
}

bool CBrisvaneDlg::isSearchStopped(bool wait) {
  // A snippet read that a medium has held for its answer's time is given
  // up, as the thumbnail loader is: no later search waits for it.
  contextThread_.giveUpIfHeld(platform::kMediumAnswerLimit);
  if (wait) {
    contextThread_.control().stop(true);
    searchThread_.control().pause(true);
  }
  return !theSearchedIndex.isSearching() && !searchThread_.control().isBusy() &&
         !contextThread_.control().isBusy() && !isUpdatingResults_ && !isUpdatingContext_;
}

void CBrisvaneDlg::restartSearchCountdown() {
  pendingSearchCancelled_ = false;
  countdown_.setSearchCountdown(5);
}

void CBrisvaneDlg::cancelPendingSearch() {
  pendingSearchCancelled_ = true;
  countdown_.setSearchCountdown(-1);
  removeDelayedMessages(UWM_RUN_SEARCH);
  // No search comes: line 1 no longer says one waits.
  searchWaitsForIndexWork_ = false;
}

bool CBrisvaneDlg::AddToResultsGrid(const char* text, SearchHitSink* gathering) {
  if (text) {
    setStatusLine("", 1);
    setStatusLine(text, 3);
    SearchHitSink sink{&results_, false};
    SearchThread::resUpdate(gathering ? gathering : &sink, text, &highlight_, "lab", "id", "vol");
    return true;
  }
  stopForNewResults();
  // Nothing is emptied while a search or the index work still runs: the
  // caller stops and the user asks again.
  if (!isSearchStopped(false)) return false;
  if (isIndexWorkInSearchWay()) {
    setStatusLine("Waiting...", 1);
    return false;
  }
  setStatusLine("", 1);
  post(UWM_UPDATE_SEARCH_BTN, 0, 351);
  stopUpdatingActivity_ = false;
  resetResultsGrid();
  highlight_.RemoveAll();
  results_.RemoveAll();
  contextThread_.start(&results_, &highlight_, contextMode_);
  return true;
}

void CBrisvaneDlg::fitResultsColumn() {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || grid->GetNumberCols() < 1) return;
  const int width = grid->GetGridWindow()->GetClientSize().x;
  if (width > 0 && grid->GetColSize(0) != width) grid->SetColSize(0, width);
}

void CBrisvaneDlg::measureResultRow(int row) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_ || row < 0 || row >= grid->GetNumberRows()) return;
  const int height = ResultCell::measureRow(*resultsTable_, row, grid->GetColSize(0));
  if (height > 0 && grid->GetRowSize(row) != height) grid->SetRowSize(row, height);
}

void CBrisvaneDlg::measureShownResultRows() {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  const int rows = grid->GetNumberRows();
  const int width = grid->GetColSize(0);
  if (rows == 0 || width <= 0) return;
  const int cursor = grid->GetGridCursorRow();
  const bool cursorShown = cursor >= 0 && cursor < rows && grid->IsVisible(cursor, 0, false);
  const int top = grid->CalcUnscrolledPosition(wxPoint(0, 0)).y;
  const int bottom = top + grid->GetGridWindow()->GetClientSize().y;
  // A row that grows pushes the ones below it out of view: the bottom is
  // compared with each row's place after the rows above it were measured.
  for (int row = std::max(grid->YToRow(top, true), 0); row < rows && grid->CellToRect(row, 0).GetTop() < bottom;
       ++row) {
    const ResultRow* r = resultsTable_->row(row);
    if (r && (r->sizeChanged || r->neededWidth != width)) measureResultRow(row);
  }
  // The row with the cursor stays in view: the last row after Ctrl+End,
  // however much the rows above it grew. Inside a batch the grid has not
  // taken the new heights yet and cannot scroll there: it does once the
  // batch is over.
  if (cursorShown && !grid->IsVisible(cursor, 0)) {
    if (grid->GetBatchCount() == 0) {
      grid->MakeCellVisible(cursor, 0);
    } else {
      cursorRowToShow_ = cursor;
      measureShownResultRowsLater();
    }
  }
}

void CBrisvaneDlg::measureShownResultRowsLater() {
  if (shownRowsMeasureAsked_) return;
  shownRowsMeasureAsked_ = true;
  // Not in a batch, whose end draws the whole grid again: only a row whose
  // height changes is drawn again.
  wxTheApp->CallAfter([this, state = hookState_] {
    if (!state->windowAlive) return;
    shownRowsMeasureAsked_ = false;
    auto* grid = control<WGridReport>(Grid);
    if (grid && cursorRowToShow_ >= 0 && cursorRowToShow_ == grid->GetGridCursorRow())
      grid->MakeCellVisible(cursorRowToShow_, 0);
    cursorRowToShow_ = -1;
    measureShownResultRows();
  });
}

void CBrisvaneDlg::OnUpdateResults(std::uint64_t first, std::int64_t count) {
  traceSearchEvent("CBrisvaneDlg::OnUpdateResults()");
  auto* grid = control<WGridReport>(Grid);
  const bool hasFirst = first != 0;
  // A batch of an earlier list of results: its rows are gone.
  if (hasFirst && resultRowGeneration(first) != results_.generation()) return;
  const std::int32_t firstRow = hasFirst ? resultRowNumber(first) : 0;
  if (isUpdatingResults_) {
    // The running loop (letting messages through) takes these rows too.
    if (hasFirst && firstRow + count - 1 > lastResultRowToAdd_) lastResultRowToAdd_ = firstRow + count - 1;
    postDelayedMessage(UWM_UPDATE_RESULTS, first, count, kRetryTicks);
    return;
  }
  if (stopUpdatingActivity_ || count == -1 || !grid || !resultsTable_) return;
  isUpdatingResults_ = true;
  if (resultsTable_->fedRows() == 0 && !hasFirst) {
    // The search's end: the context thread releases the rows.
    contextThread_.params().setStart(nullptr, kBatchCountdown);
    contextThread_.control().resume(true);
    isUpdatingResults_ = false;
    return;
  }
  lastResultRowToAdd_ = firstRow + static_cast<std::int32_t>(count) - 1;
  const int clientWidth = grid->GetGridWindow()->GetClientSize().x;
  grid->BeginBatch();
  // The results are counted by the table's fed rows, not its rows: rows
  // the user deleted are not fed again.
  while (!stopUpdatingActivity_ && resultsTable_->fedRows() <= lastResultRowToAdd_) {
    const int next = resultsTable_->fedRows();
    ResultItem* item = results_.itemAt(next);
    if (!item || item->row != next || !item->context.isReady()) break;
    resultsTable_->appendRow(item);
    // Gone while the search still ran.
    if (!item->isOnMedium() && hookState_->isGone(item->fullPathText()))
      resultsTable_->row(resultsTable_->rowCount() - 1)->gone = true;
  }
  const bool wasEmpty = grid->GetNumberRows() == 0;
  grid->refreshRows();
  if (wasEmpty) fitResultsColumn();
  // Only the rows in view are measured (drawing them off screen); the
  // others when they come into view, so that a feed of any length costs
  // each batch the same.
  measureShownResultRows();
  grid->EndBatch();
  // The vertical scroll bar came: the column narrows and the rows in view
  // grow.
  if (grid->GetGridWindow()->GetClientSize().x != clientWidth) {
    fitResultsColumn();
    grid->BeginBatch();
    measureShownResultRows();
    grid->EndBatch();
  }
  isUpdatingResults_ = false;
  if (!stopUpdatingActivity_) grid->ForceRefresh();
}

void CBrisvaneDlg::OnUpdateContext(bool clear) {
  traceSearchEvent("CBrisvaneDlg::OnUpdateContext(start)");
  auto* grid = control<WGridReport>(Grid);
  if (clear) {
    if (isUpdatingContext_ || isUpdatingResults_) {
      postDelayedMessage(UWM_UPDATE_CONTEXT, 1, 0, kRetryTicks);
    } else {
      resetResultsGrid();
    }
    return;
  }
  WButton* contextsButton = control<WButton>(Contexts);
  if (stopUpdatingActivity_) {
    if (contextsButton) contextsButton->Hide();
    isUpdatingContext_ = false;
    post(UWM_HOLD_UPDATE_INDEX, 0, 0);
    return;
  }
  if (isUpdatingContext_ || !grid || !resultsTable_) return;
  // The walk below takes every row's snippet under its lock: on a long
  // result, whose snippets come a few at a time, it runs at most every
  // kContextScanGap, and a call meanwhile leaves it to the timer.
  const auto now = std::chrono::steady_clock::now();
  if (resultsTable_->rowCount() > kRowsWalkedAtEveryCall && now < nextContextScan_) {
    if (!contextScanTimer_.IsRunning()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextContextScan_ - now);
      contextScanTimer_.StartOnce(static_cast<int>(std::max<std::int64_t>(wait.count(), 1)));
    }
    return;
  }
  nextContextScan_ = now + kContextScanGap;
  ++contextScans_;
  isUpdatingContext_ = true;
  grid->BeginBatch();
  const int rows = resultsTable_->rowCount();
  if (contextsButton) contextsButton->Hide();
  // The rows whose finished snippets have not been shown yet; each is
  // measured again when it is in view (or comes into it).
  bool missing = false;
  int row = 0;
  for (; row < rows && !stopUpdatingActivity_; ++row) {
    ResultRow* r = resultsTable_->row(row);
    if (!r || !r->item) continue;
    ResultItem& item = *r->item;
    if (!r->contextShown && item.context.hasContext()) {
      // By its name, and where its medium was last found: a medium is
      // never looked at here.
      const bool usable = !item.isOnMedium() || item.mediumPath().has_value();
      item.setMediaFlags(usable && isDirectShowCompatible(item.fullPathText().c_str()));
      r->contextShown = true;
      r->sizeChanged = true;
    }
    if (!r->contextShown && !item.isFolder()) missing = true;
  }
  // The rows in view whose cells found them the wrong height.
  measureShownResultRows();
  grid->EndBatch();
  if (contextsButton) contextsButton->Show((row < rows || missing) && !contextThread_.control().isBusy());
  if (!stopUpdatingActivity_ && rows > 0) {
    fitResultsColumn();
    grid->ForceRefresh();
  }
  isUpdatingContext_ = false;
  traceSearchEvent("CBrisvaneDlg::OnUpdateContext(end)");
  post(UWM_HOLD_UPDATE_INDEX, 0, 0);
  if (contextsWanted_) {
    if (contextThread_.control().isBusy()) {
      postDelayedMessage(UWM_UPDATE_CONTEXT, 0, 0, kRetryTicks);
    } else {
      OnGetContexts();
    }
  }
}

void CBrisvaneDlg::OnUpdateContextAfterSize() {
  if (!resultsTable_) return;
  fitResultsColumn();
  if (auto* grid = control<WGridReport>(Grid)) {
    grid->BeginBatch();
    measureShownResultRows();
    grid->EndBatch();
  }
}

namespace {

// Wakes the context thread for one more walk; while it walks, its next
// snippets reach the grid by a refresh instead.
void wakeContextThread(ContextThread& thread, bool contextMode) {
  if (thread.control().isBusy()) {
    post(UWM_UPDATE_CONTEXT, 0, 0);
    return;
  }
  thread.params().setStart(nullptr, kBatchCountdown);
  thread.params().setMode(contextMode);
  thread.control().resume(true);
}

}  // namespace

void CBrisvaneDlg::OnGetContexts() {
  theDriveList.refresh(false);
  // A walk that runs now may compute no snippets: once it is over, the
  // refresh starts one that does.
  contextsWanted_ = contextThread_.control().isBusy();
  wakeContextThread(contextThread_, true);
  if (auto* button = control<WButton>(Contexts)) button->Hide();
}

void CBrisvaneDlg::OnToggleContextMode() {
  contextMode_ = !contextMode_;
  auto* button = control<WButton>(ContextMode);
  if (contextMode_) {
    theDriveList.refresh(false);
    if (button) button->SetFlatBitmapsAlt(588, 589, -1, kMagentaKey, -1, -1, -1);
    wakeContextThread(contextThread_, true);
  } else if (button) {
    button->SetFlatBitmapsAlt(590, 587, -1, kMagentaKey, -1, -1, -1);
  }
  setToolTips();
  if (button) {
    button->Show();
    button->Redraw();
  }
}

// Clicks on the rows.

void CBrisvaneDlg::requestRowContext(int row, bool fromSign) {
  ResultRow* r = resultsTable_ ? resultsTable_->row(row) : nullptr;
  if (!r || !r->item) return;
  ResultItem& item = *r->item;
  // Where the row's medium was last found: a medium is never looked at
  // here, the context thread finds the file.
  if (item.isOnMedium() && !item.mediumPath()) return;
  if (fromSign && !item.context.hasContext()) {
    item.contextRequested = true;
    contextThread_.requestContext(&item, std::nullopt);
  }
  // The walk starts at this row at once.
  contextThread_.params().setStart(&item, 0);
  if (contextThread_.control().isBusy()) {
    post(UWM_UPDATE_CONTEXT, 0, 0);
  } else {
    contextThread_.control().resume(true);
  }
  contextThread_.params().setStart(nullptr, 0);
  r->contextShown = false;
}

void CBrisvaneDlg::onResultsClick(wxGridEvent& event) {
  event.Skip();  // the grid selects the row
  auto* grid = control<WGridReport>(Grid);
  ResultRow* r = resultsTable_ ? resultsTable_->row(event.GetRow()) : nullptr;
  if (!grid || !r || !r->item) return;
  const wxPoint at = grid->CalcUnscrolledPosition(event.GetPosition()) -
                     grid->CellToRect(event.GetRow(), event.GetCol()).GetTopLeft();
  if ((r->thumbnailState > 1 && at.x < r->thumbnailState) || r->icon.Contains(at)) return;
  if (r->location.Contains(at)) {
    openResultRow(event.GetRow(), true);
    return;
  }
  if (r->playPause.Contains(at) || r->stop.Contains(at)) {
    onMediaButton(event.GetRow(), r->stop.Contains(at));
    return;
  }
  requestRowContext(event.GetRow(), r->missingSign.Contains(at));
}

void CBrisvaneDlg::onResultsDoubleClick(wxGridEvent& event) {
  auto* grid = control<WGridReport>(Grid);
  ResultRow* r = resultsTable_ ? resultsTable_->row(event.GetRow()) : nullptr;
  if (!grid || !r || !r->item) return;
  const wxPoint at = grid->CalcUnscrolledPosition(event.GetPosition()) -
                     grid->CellToRect(event.GetRow(), event.GetCol()).GetTopLeft();
  if (r->missingSign.Contains(at) || r->playPause.Contains(at) || r->stop.Contains(at)) return;
  openResultRow(event.GetRow());
}

void CBrisvaneDlg::markRowsGone(const std::string& path) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  hookState_->setGone(path, true);
  for (int row = 0; row < resultsTable_->rowCount(); ++row) {
    ResultRow* r = resultsTable_->row(row);
    if (!r || !r->item || r->gone || r->item->isOnMedium() || r->item->fullPathText() != path) continue;
    r->gone = true;
    grid->RefreshBlock(row, 0, row, 0);
  }
}

void CBrisvaneDlg::markRowsBack(const std::string& path) {
  hookState_->setGone(path, false);
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  for (int row = 0; row < resultsTable_->rowCount(); ++row) {
    ResultRow* r = resultsTable_->row(row);
    if (!r || !r->item || !r->gone || r->item->isOnMedium() || r->item->fullPathText() != path) continue;
    r->gone = false;
    grid->RefreshBlock(row, 0, row, 0);
  }
}

void CBrisvaneDlg::markRowGone(int row) {
  auto* grid = control<WGridReport>(Grid);
  ResultRow* opened = resultsTable_ ? resultsTable_->row(row) : nullptr;
  if (!grid || !opened || !opened->item) return;
  const ResultItem& item = *opened->item;
  if (!item.isOnMedium()) {
    markRowsGone(item.fullPathText());
    return;
  }
  // A medium's paths are its own: only rows of the same medium match.
  for (int other = 0; other < resultsTable_->rowCount(); ++other) {
    ResultRow* r = resultsTable_->row(other);
    if (!r || !r->item || r->gone || !r->item->isOnMedium() || r->item->volumeId() != item.volumeId() ||
        r->item->fullPathText() != item.fullPathText())
      continue;
    r->gone = true;
    grid->RefreshBlock(other, 0, other, 0);
  }
}
