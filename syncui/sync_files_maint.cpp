#include "syncui/sync_files_maint.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <wx/menu.h>

#include "core/brisvane_app.h"
#include "core/machine_identity.h"
#include "core/run_mode.h"
#include "core/warning_box.h"
#include "sources/options_look.h"
#include "sources/sync_options_dlg.h"
#include "syncui/sync_dialog_look.h"
#include "syncui/sync_rept_win.h"
#include "syncui/sync_run_worker.h"
#include "syncui/sync_texts.h"
#include "syncui/sync_wizard.h"
#include "sync/sync_file_system.h"
#include "sync/sync_runner.h"
#include "kit/lang_window.h"
#include "kit/progress_win.h"
#include "kit/skin_background.h"
#include "kit/warning_dlg.h"
#include "kit/button_row.h"
#include "kit/wbutton.h"
#include "wlib/fill_in_texts.h"
#include "core/app_paths.h"

using namespace syncmaint;

namespace {

const DialogTemplate& maintTemplate() {
  static const DialogTemplate dialog{615, 640, 326, {
      {kCloseBoxId, ControlKind::SkinButton, 622, 7, 13, 12, ""},
      {Title, ControlKind::SkinButton, 7, 7, 420, 33, ""},
      {Options, ControlKind::SkinButton, 508, 7, 30, 42, ""},
      {kDialogGridId, ControlKind::Grid, 10, 55, 625, 249, ""},
      {Add, ControlKind::SkinButton, 9, 307, 100, 12, ""},
      {Remove, ControlKind::SkinButton, 114, 307, 100, 12, ""},
      {SyncNow, ControlKind::SkinButton, 219, 307, 100, 12, ""},
      {Preview, ControlKind::SkinButton, 338, 307, 100, 12, ""},
      {Log, ControlKind::SkinButton, 443, 307, 100, 12, ""},
      {CancelButton, ControlKind::SkinButton, 548, 307, 86, 12, ""},
  }};
  return dialog;
}

const int kTexts[] = {Title, 601, Options, 607, Add, 605, Remove, 606, SyncNow, 623, Preview, 624, Log, 625,
                      CancelButton, 614, 0};
const int kToolTips[] = {kCloseBoxId, 637, Options, 643, Add, 638, Remove, 639, SyncNow, 640, Preview, 641,
                         Log, 642, 0};
constexpr int kBottomButtons[] = {Add, Remove, SyncNow, Preview, Log};

int chooseFromMenu(wxWindow* owner, wxMenu& menu) { return owner->GetPopupMenuSelectionFromUser(menu); }

CSyncFilesMaint::MenuChooser& menuChooser() {
  static CSyncFilesMaint::MenuChooser chooser = chooseFromMenu;
  return chooser;
}

// The box when a new run is asked for while one given up still waits.
constexpr int kTextRunStillHeld = 9596;

// The message a run's worker posts to the dialog when the run has ended.
std::uint32_t syncRunEndedMessage() {
  static const std::uint32_t message = platform::registerWindowMessage("BrisvaneSyncRunEnded");
  return message;
}

// Cancels every shown progress window: a run watches its window's flag.
void cancelProgressWindows() {
  for (wxWindow* top : wxTopLevelWindows) {
    auto* progress = dynamic_cast<ProgressWin*>(top);
    if (progress && progress->IsShown() && !progress->isCancelled()) progress->OnCancel();
  }
}

// Marks a command as running, so that a command asked for meanwhile (from
// a nested event loop) does nothing.
class CommandMark {
 public:
  explicit CommandMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~CommandMark() { flag_ = false; }
  CommandMark(const CommandMark&) = delete;
  CommandMark& operator=(const CommandMark&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void CSyncFilesMaint::setMenuChooser(MenuChooser chooser) {
  menuChooser() = chooser ? std::move(chooser) : MenuChooser(chooseFromMenu);
}

CSyncFilesMaint::CSyncFilesMaint(wxWindow* parent, std::optional<std::string> pairsFile)
    : CBVDialog(maintTemplate(), parent), pairs_(std::make_shared<SyncFileListStore>()), table_(*pairs_) {
  extraStyle_ = wxRESIZE_BORDER;
  pairs_->setBoxSlot(&openBox_);
  pairs_->load(pairsFile);
  runTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, &CSyncFilesMaint::onRunTimer, this, runTimer_.GetId());
  cells_ = {std::make_unique<SyncSrcCellEnabled>(), std::make_unique<SyncSrcCellFolder>(),
            std::make_unique<SyncSrcCellType>(),    std::make_unique<SyncSrcCellAsk>(),
            std::make_unique<SyncSrcCellDel>(),     std::make_unique<SyncSrcCellOtherExtensions>(),
            std::make_unique<SyncSrcCellFolder>()};
}

CSyncFilesMaint::~CSyncFilesMaint() {
  runTimer_.Stop();
  if (WGridReport* report = grid()) report->setTable(nullptr);
}

bool CSyncFilesMaint::OnInitDialog() {
  setUpCloseBox(control<WButton>(kCloseBoxId));
  setUpSyncTitle(control<WButton>(Title), 679, 680);
  if (auto* options = control<WButton>(Options)) {
    options->SetFlatBitmapsAlt(385, 386, -1, kPictureKey, 371, 372, -1);
    options->SetImageAbove(true);
    options->SetHoverCursor(IDC_HAND);
  }
  const std::pair<int, std::array<int, 2>> bottom[] = {
      {Add, {177, -1}}, {Remove, {178, -1}}, {SyncNow, {669, 667}}, {Preview, {672, 670}}, {Log, {672, 670}}};
  for (const auto& [id, bitmaps] : bottom) {
    auto* button = control<WButton>(id);
    if (!button) continue;
    if (bitmaps[1] < 0) {
      button->SetBitmaps(bitmaps[0], -1, -1, kCheckImageKey);
    } else {
      button->SetFlatBitmaps(bitmaps[0], kPictureKey, bitmaps[1]);
    }
    button->SetHoverCursor(IDC_HAND);
  }
  if (auto* cancel = control<WButton>(CancelButton)) {
    cancel->SetBitmaps(179, -1, -1, kCheckImageKey);
    cancel->Hide();
  }
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddPair(); }, Add);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemovePair(); }, Remove);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSyncNow(); }, SyncNow);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSyncPreview(); }, Preview);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSyncLog(); }, Log);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSyncOptions(); }, Options);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, CancelButton);
  Bind(wxEVT_ACTIVATE, &CSyncFilesMaint::onActivate, this);
  setUpGrid();
  fillGrid();
  SetMinSize(wxSize(kSyncMaintMinWidth, kSyncMaintMinHeight));
  const bool done = CBVDialog::OnInitDialog();
  anchor().addControl(kCloseBoxId, ControlAnchor::Top | ControlAnchor::Right);
  // The options button keeps its place beside the close box, and the
  // hidden Cancel its place at the bottom right: at the least width they
  // stay inside the window.
  anchor().addControl(Options, ControlAnchor::Top | ControlAnchor::Right);
  anchor().addControl(CancelButton, ControlAnchor::Right | ControlAnchor::Bottom);
  // The bottom buttons share the grid's width anew at every size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    layoutBottomButtons();
  });
  anchor().addControl(kDialogGridId, ControlAnchor::Top | ControlAnchor::Left | ControlAnchor::Right |
                                         ControlAnchor::Bottom);
  return done;
}

void CSyncFilesMaint::layoutControls() { layoutBottomButtons(); }

void CSyncFilesMaint::setTexts() {
  const LangWindowText texts;
  for (const int* pair = kTexts; pair[0] != 0; pair += 2) {
    if (auto* button = control<WButton>(pair[0])) texts.SetButtonText(button, static_cast<std::uint32_t>(pair[1]));
  }
  if (auto* title = control<WButton>(Title)) title->SizeToContent(true);
  if (auto* options = control<WButton>(Options)) options->SizeToContent(true);
  Refresh();
}

void CSyncFilesMaint::setToolTips() { setControlToolTips(kToolTips); }

void CSyncFilesMaint::setUpGrid() {
  WGridReport* report = grid();
  if (!report) return;
  std::string device = syncText(617), computer = syncText(622);
  if (isU3Mode()) {
    device = "U3: " + getU3DeviceSerial();
    computer = "PC: " + getWindowsProductId();
  } else if (isPortableMode()) {
    device = "Portable device: " + getPortableDeviceSerial();
    computer = "PC: " + getWindowsProductId();
  }
  table_.setHeadings({"", device, syncText(618), syncText(619), syncText(620), syncText(621), computer});
  std::array<int, kSyncGridColumns> tips{};
  for (std::size_t column = 0; column < cells_.size(); ++column) tips[column] = cells_[column]->tipId();
  table_.setTips(tips);
  report->setTable(&table_);
  report->SetListMode(true);
  // Rows as high as the pictures need, or the text's line with its air.
  report->SetDefaultRowSize(std::max(22, report->GetCharHeight() + 8), true);
  report->useOwnColours(skinColours().top);
  report->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  report->DisableDragColMove();
  // A second click soon after the first is a click too.
  report->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CSyncFilesMaint::onCellClick, this);
  report->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CSyncFilesMaint::onCellClick, this);
  report->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CSyncFilesMaint::onCellRightClick, this);
  report->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, [this](wxGridEvent&) { showPairMenu(); });
  report->Bind(wxEVT_KEY_DOWN, &CSyncFilesMaint::onGridKey, this);
}

void CSyncFilesMaint::fillGrid() {
  WGridReport* report = grid();
  if (!report) return;
  table_.rows().clear();
  int position = 0;
  for (ListNode* node = pairs_->GetHead(); node; node = node->GetNext(), ++position) {
    auto* pair = static_cast<SyncFileRecord*>(node);
    lastListIndex_ = position;
    if (pair->isAvailable() && !pair->isDeleted()) table_.rows().push_back(table_.makeRow(position));
  }
  report->refreshRows();
  // Without pairs the columns still fit their headings.
  report->AutoSizeColumns(false);
  static const int stretched[] = {1, 6};
  report->StretchColumns(stretched, 2);
  if (table_.rows().empty()) return;
  report->AutoSizeRows(false);
  report->SortBy(1, true);
}

void CSyncFilesMaint::layoutBottomButtons() {
  WGridReport* report = grid();
  auto* first = control<WButton>(Add);
  if (!report || !first) return;
  std::vector<WButton*> buttons;
  std::vector<int> wanted;
  for (int id : kBottomButtons) {
    auto* button = control<WButton>(id);
    if (!button) continue;
    button->SetFixedSize(false);
    wanted.push_back(button->SizeToContent(true).width);
    buttons.push_back(button);
  }
  // Under the grid, at most 50 pixels apart; when their captions are too
  // wide for the grid's width, the widest are cut, whole in their tips, so
  // that every button stays inside the dialog.
  constexpr int kLeastGap = 4;
  // The grid's size may not follow the dialog's yet: its margins do.
  const wxSize client = GetClientSize();
  if (buttonsFromBottom_ < 0) {
    buttonsFromBottom_ = client.y - first->GetPosition().y;
    gridFromRight_ = client.x - report->GetRect().GetRight() - 1;
  }
  const int room = client.x - gridFromRight_ - report->GetPosition().x - 6;
  const int gaps = static_cast<int>(buttons.size()) - 1;
  const std::vector<int> widths = shareRowWidths(wanted, room - gaps * kLeastGap);
  int total = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (widths[i] < wanted[i]) {
      buttons[i]->SetFixedSize(true);
      buttons[i]->SetSize(widths[i], buttons[i]->GetSize().y);
    }
    total += widths[i];
  }
  const int gap = std::max(kLeastGap, std::min(50, (room - total) / std::max(1, gaps)));
  int x = report->GetPosition().x;
  const int y = client.y - buttonsFromBottom_;
  for (WButton* button : buttons) {
    button->Move(x, y);
    x += button->GetSize().x + gap;
  }
}

bool CSyncFilesMaint::isBusy() const { return running_ || inCommand_; }

bool CSyncFilesMaint::endIfCloseRequested() {
  if (!closing_) return false;
  EndDialog(2);
  return true;
}

void CSyncFilesMaint::refreshRow(int row) {
  WGridReport* report = grid();
  if (!report || row < 0 || row >= report->GetNumberRows()) return;
  report->ForceRefresh();
  report->Update();
}

bool CSyncFilesMaint::savePairs() { return pairs_->save(); }

// ---- Commands ----

void CSyncFilesMaint::OnAddPair() {
  if (isBusy()) return;
  std::unique_ptr<SyncFileRecord> pair;
  {
    CommandMark mark(inCommand_);
    pair = runPairWizard(*this);
  }
  if (endIfCloseRequested()) return;
  if (pair) addPair(std::move(pair));
}

void CSyncFilesMaint::addPair(std::unique_ptr<SyncFileRecord> pair) {
  lastListIndex_ = std::max(lastListIndex_ + 1, pairs_->GetCount());
  pairs_->Insert(nullptr, pair.release());
  table_.rows().push_back(table_.makeRow(pairs_->GetCount() - 1));
  WGridReport* report = grid();
  if (report) report->refreshRows();
  savePairs();
  if (!report) return;
  report->AutoSizeColumns(false);
  report->AutoSizeRows(false);
  report->StretchColumn(1);
  report->ForceRefresh();
}

void CSyncFilesMaint::OnRemovePair() {
  if (isBusy()) return;
  WGridReport* report = grid();
  int row = -1, column = -1;
  if (!report || !report->FindCellWithState(row, column, GVIS_FOCUSED)) return;
  SyncFileRecord* pair = table_.pairOf(row);
  if (!pair) return;
  const std::string question = fillInTexts(syncText(603), {table_.cellText(row, 1)});
  int answer = 0;
  {
    CommandMark mark(inCommand_);
    answer = showWarningDlg(kNoTextId, kTextSyncTitle, 5, &openBox_, question.c_str(), nullptr, nullptr, nullptr);
  }
  if (endIfCloseRequested() || answer != IDYES) return;
  pair->setSelected(false);
  pair->setDeleted(true);
  pair->setModified(true);
  table_.rows().erase(table_.rows().begin() + row);
  report->refreshRows();
  report->Update();
}

void CSyncFilesMaint::runSync(bool preview) {
  if (isBusy()) return;
  // Without a pair a run would show nothing at all.
  if (table_.rows().empty()) {
    tellWhyNothing(kTextNoPairToSync);
    return;
  }
  if (SyncRunner::isRunning()) {
    // A run given up (in this dialog or an earlier one) whose worker still
    // waits in a medium's driver: two runs share the run's counts.
    CommandMark mark(inCommand_);
    showWarningDlg(kTextRunStillHeld, kTextSyncTitle, 3, &openBox_, nullptr, nullptr, nullptr, nullptr);
    endIfCloseRequested();
    return;
  }
  auto* button = control<WButton>(preview ? Preview : SyncNow);
  SyncRunRequest request;
  request.preview = preview;
  request.caption = button ? button->GetText() : std::string();
  otherProgress_.clear();
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* progress = dynamic_cast<ProgressWin*>(top)) otherProgress_.insert(progress);
  giveUpAt_.reset();
  running_ = true;
  run_ = std::make_unique<SyncRunWorker>(pairs_, files_, std::move(request), windowHandle(), syncRunEndedMessage());
  runTimer_.Start(100);
}

std::uint32_t CSyncFilesMaint::OnWindowMessage(const platform::WindowMessage& message) {
  if (message.message == syncRunEndedMessage()) {
    if (run_ && run_->hasEnded()) finishRun(run_->result(), false);
    return message.message;
  }
  return CBVDialog::OnWindowMessage(message);
}

void CSyncFilesMaint::noteRunCancelled() {
  if (!giveUpAt_) giveUpAt_ = std::chrono::steady_clock::now() + kSyncRunGiveUpDelay;
}

void CSyncFilesMaint::onRunTimer(wxTimerEvent&) {
  if (!run_) {
    runTimer_.Stop();
    return;
  }
  for (wxWindow* top : wxTopLevelWindows) {
    auto* progress = dynamic_cast<ProgressWin*>(top);
    if (progress && progress->isCancelled() && !otherProgress_.contains(progress)) noteRunCancelled();
  }
  if (run_->hasEnded()) {
    // Its message may still be on its way: the end is taken here at once.
    finishRun(run_->result(), false);
    return;
  }
  if (!giveUpAt_ || std::chrono::steady_clock::now() < *giveUpAt_) return;
  // The run waits on a medium that does not answer: what it did until then
  // is told.
  finishRun(run_->giveUp(), true);
}

void CSyncFilesMaint::finishRun(const SyncRunResult& result, bool givenUp) {
  runTimer_.Stop();
  run_.reset();
  running_ = false;
  if (!givenUp) pairs_->setBoxSlot(&openBox_);
  // A close request (the program's end among them) shows no log.
  if (result.status == SyncRunResult::Status::Done && result.showLog && !closing_)
    openSyncReport(result.logPath, givenUp ? GetParent() : this);
  // The worker of a run given up still holds the pairs: the dialog ends.
  if (givenUp) closing_ = true;
  if (endIfCloseRequested()) return;
  if (result.status == SyncRunResult::Status::Done) {
    // Pictures may have changed with options the run dropped.
    for (std::size_t row = 0; row < table_.rows().size(); ++row)
      table_.rows()[row] = table_.makeRow(table_.rows()[row].position);
    if (WGridReport* report = grid()) report->ForceRefresh();
  }
}

void CSyncFilesMaint::OnSyncLog() {
  if (isBusy()) return;
  // Before the first run there is no log: an empty report would say nothing.
  std::error_code error;
  if (!std::filesystem::exists(getSyncLogPath(), error)) {
    tellWhyNothing(kTextNoSyncLogYet);
    return;
  }
  openSyncReport(getSyncLogPath(), this);
}

void CSyncFilesMaint::tellWhyNothing(int textId) {
  {
    CommandMark mark(inCommand_);
    showWarningDlg(textId, kTextSyncTitle, 3, &openBox_, nullptr, nullptr, nullptr, nullptr);
  }
  endIfCloseRequested();
}

void CSyncFilesMaint::OnSyncOptions() {
  if (isBusy()) return;
  {
    CommandMark mark(inCommand_);
    SyncOptionsDlg options(this);
    openChild_ = &options;
    options.DoModal();
    openChild_ = nullptr;
  }
  endIfCloseRequested();
}

void CSyncFilesMaint::OnOK() {
  // The close box during a run is a close request.
  if (running_) {
    OnCancel();
    return;
  }
  if (isBusy()) return;
  // A save that fails (a full disk, say) is told in a box, once: the file
  // keeps its previous contents and the dialog closes all the same, as
  // another close would only fail again.
  savePairs();
  EndDialog(1);
}

void CSyncFilesMaint::OnCancel() {
  closing_ = true;
  if (openBox_) openBox_->OnCancel();
  if (openChild_) openChild_->OnCancel();
  if (running_) {
    // The run stops at its next check; the dialog ends once it has, or once
    // it is given up.
    if (CWarningDlg* box = run_->openBox()) box->OnCancel();
    run_->cancel();
    cancelProgressWindows();
    noteRunCancelled();
    return;
  }
  // A command running a child ends the dialog once the child has returned.
  if (inCommand_) return;
  EndDialog(2);
}

void CSyncFilesMaint::onActivate(wxActivateEvent& event) {
  event.Skip();
  if (!running_ || !event.GetActive()) return;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* progress = dynamic_cast<ProgressWin*>(top);
    if (progress && progress->IsShown() && !progress->isCancelled()) progress->Raise();
  }
}

// ---- Cells ----

void CSyncFilesMaint::onCellClick(wxGridEvent& event) {
  event.Skip();  // the grid moves its focus cell and selects the row
  if (isBusy()) return;
  CallAfter([this] { clickFocusCell(); });
}

void CSyncFilesMaint::clickFocusCell() {
  WGridReport* report = grid();
  if (isBusy() || !report) return;
  const int row = report->GetGridCursorRow();
  const int column = report->GetGridCursorCol();
  if (!table_.pairOf(row) || column < 0 || column >= kSyncGridColumns) return;
  {
    CommandMark mark(inCommand_);
    cells_[static_cast<std::size_t>(column)]->onClick(*this, row, column);
  }
  endIfCloseRequested();
}

void CSyncFilesMaint::onCellRightClick(wxGridEvent& event) {
  if (isBusy()) return;
  if (WGridReport* report = grid(); report && event.GetRow() >= 0) {
    report->SetGridCursor(event.GetRow(), event.GetCol());
    report->SelectRow(event.GetRow());
  }
  CallAfter([this] { showPairMenu(); });
}

void CSyncFilesMaint::onGridKey(wxKeyEvent& event) {
  // Space clicks the focus cell; the menu key or Shift+F10 opens the menu.
  if (event.GetKeyCode() == WXK_SPACE) {
    clickFocusCell();
    return;
  }
  if (isMenuKey(event)) {
    showPairMenu();
    return;
  }
  event.Skip();
}

void CSyncFilesMaint::showPairMenu() {
  if (isBusy()) return;
  wxMenu menu;
  menu.Append(MenuAdd, wxString::FromUTF8(syncText(605)));
  menu.Append(MenuRemove, wxString::FromUTF8(syncText(606)));
  menu.AppendSeparator();
  menu.Append(MenuSaveAndClose, wxString::FromUTF8(syncText(613)));
  const int chosen = menuChooser()(grid() ? static_cast<wxWindow*>(grid()) : this, menu);
  if (chosen == MenuAdd) {
    OnAddPair();
  } else if (chosen == MenuRemove) {
    OnRemovePair();
  } else if (chosen == MenuSaveAndClose) {
    OnOK();
  }
}

wxWindow* CSyncFilesMaint::initialFocus() {
  // The pairs, or the button that adds the first one.
  WGridReport* report = grid();
  if (report && report->GetNumberRows() > 0) return report;
  return FindWindow(Add);
}
