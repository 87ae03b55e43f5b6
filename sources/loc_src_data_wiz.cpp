/*
 * The local-source editor keeps an editable copy of the source list (edit_) and shows it in a grid
 * through SourceTable, which maps each shown row to a list position. Buttons, cell clicks and the
 * right-click menu change the copy. fillGrid then builds a new table when rows are added, removed
 * or reloaded, while updateUndoButtons repaints the cells and shows Undo and Save-and-close only
 * while changes are pending. After each box, folder browser or chooser, the code checks
 * chain_.endedByRequest(), so a close request that arrives while one of them is open ends the
 * editor instead of carrying on. With changes pending, closing stops a running index build, marks
 * the index thread to reload its sources, saves the list and, when an index file exists, offers to
 * refresh it.
 */
#include "sources/loc_src_data_wiz.h"

#include <algorithm>

#include <wx/menu.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/location_kind.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/special_folders.h"
#include "core/warning_box.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "sources/dialog_grid.h"
#include "sources/extensions_win.h"
#include "kit/folder_picker.h"
#include "kit/skin.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

using namespace locids;

namespace {

// The title of the editor's boxes; only the index-refresh question in OnCloseButton uses another.
constexpr int kBoxTitle = 290;
// Its placeholder is filled with the error text that the save hands back.
constexpr int kTextSaveFailed = 9322;
// Pictures of the location image list.
constexpr int kIndexedImage = 45, kNotIndexedImage = 46;
// The file-types column shows the no-types picture when the source is not indexed, the own-types
// picture when it has other extensions, and the all-types picture otherwise.
constexpr int kOwnTypesImage = 37, kAllTypesImage = 42, kNoTypesImage = 41;
// The smallest the editor may be made, in pixels.
constexpr int kMinWidth = 550, kMinHeight = 220;

// The static is built on the first call and kept; the controls are placed in dialog units, and
// initControls lays out the button row again in pixels.
const DialogTemplate& editorTemplate() {
  static const DialogTemplate dialog{161, 457, 262, {
      {kCloseBoxId, ControlKind::SkinButton, 437, 7, 13, 12, ""},
      {Title, ControlKind::SkinButton, 7, 7, 286, 31, "External disk"},
      {Grid, ControlKind::Grid, 7, 41, 443, 191, ""},
      {AddFolder, ControlKind::SkinButton, 7, 237, 107, 12, "Add a folder"},
      {RemoveFolder, ControlKind::SkinButton, 118, 237, 110, 12, "Remove the current folder"},
      {Undo, ControlKind::SkinButton, 232, 237, 117, 12, "Undo"},
      {SaveAndClose, ControlKind::SkinButton, 353, 237, 97, 12, "Undo"},
  }};
  return dialog;
}

// In U3 or portable mode the browser opens at the device root, with a slash added; otherwise it
// opens at the Documents folder, or at an empty path when none is found.
std::string startFolder() {
  if (isU3Mode()) return getU3DevicePath() + "/";
  if (isPortableMode()) return getPortableDevicePath() + "/";
  return getMyDocumentsFolder().value_or(std::string());
}

}  // namespace

// The heading of the file-types column.
constexpr int kTextFileTypesHeading = 9387;

// The grid's rows: the shown sources in list order.
class SourceTable : public ReportTable {
 public:
  // The row-to-position list is copied once, here, so any change that adds, removes or reloads
  // sources must go through fillGrid to get a new table.
  explicit SourceTable(SourceListEdit& edit) : edit_(edit), positions_(edit.shownPositions()) {}
  // Returns -1 for any row outside the table, including the -1 that focusRow's lookup gives when
  // no cell has the focus; callers test for a negative result.
  int positionAt(int shown) const {
    return shown >= 0 && shown < rowCount() ? positions_[static_cast<std::size_t>(shown)] : -1;
  }

  int rowCount() const override { return static_cast<int>(positions_.size()); }
  // Column 0 is the location picture, 1 the folder, 2 the indexed tick and 3 the file types.
  int columnCount() const override { return 4; }
  std::string heading(int column) const override {
    // The folder, whether it is indexed, and the file types it is indexed
    // for.
    static const int ids[] = {0, 301, 309, kTextFileTypesHeading};
    // Column 0 holds only a picture and has no heading, so ids[0] is never read.
    return column > 0 ? LangString().Get(static_cast<uint32_t>(ids[column])) : std::string();
  }
  std::string cellText(int shown, int column) const override {
    // Only the folder column has text; the other columns show the pictures that cellLook sets.
    if (column != 1) return " ";
    const std::string& path = source(shown)->getPath();
    // A user folder shows by the name the desktop gives it ("Documents");
    // the cache folder has no such name, only the last part of its path,
    // and shows its whole path as the other rows do.
    if (isSpecialFolder(path) && path != getInternetCacheFolder()) return getShellDisplayName(path).value_or(path);
    return path;
  }
  ReportCellLook cellLook(int shown, int column) const override {
    DataSourceBase* record = source(shown);
    ReportCellLook look;
    // The location kind of the path chooses the picture, with a variant for a source that has no
    // file types.
    if (column == 0) look.image = LocationKind(record->getPath()).getImageIndex(record->hasNoFileTypes());
    if (column == 2) look.image = record->isIndexed() ? kIndexedImage : kNotIndexedImage;
    if (column == 3) {
      look.image = !record->isIndexed()          ? kNoTypesImage
                   : record->hasOtherExtensions() ? kOwnTypesImage
                                                  : kAllTypesImage;
    }
    return look;
  }
  std::string cellTip(int shown, int column) const override {
    DataSourceBase* record = source(shown);
    const LangString texts;
    switch (column) {
      case 0: return texts.Get(362);
      case 1: return record->getPath();
      case 2: return texts.Get(record->hasNoFileTypes() ? 368 : 369);
      default:
        // A source that is not indexed gets no tip on its file types, just as it shows the
        // no-types picture.
        if (!record->isIndexed()) return {};
        return texts.Get(record->hasOtherExtensions() ? 367 : 366);
    }
  }

 private:
  DataSourceBase* source(int shown) const { return edit_.sourceAt(positionAt(shown)); }

  SourceListEdit& edit_;
  std::vector<int> positions_;
};

// The copy of the list is loaded from the source-list file, and the resize border lets the
// anchored controls grow with the window.
CLocSrcDataWiz::CLocSrcDataWiz(wxWindow* parent)
    : CBVDialog(editorTemplate(), parent), edit_(getSourceListPath()) {
  extraStyle_ = wxRESIZE_BORDER;
}

CLocSrcDataWiz::~CLocSrcDataWiz() {
  // The grid lets go of the table before the table_ member is destroyed, so it never keeps a
  // pointer to a freed table.
  if (WGridReport* report = sourceGrid()) report->setTable(nullptr);
}

WGridReport* CLocSrcDataWiz::sourceGrid() const { return control<WGridReport>(Grid); }

int CLocSrcDataWiz::positionOfRow(int shownRow) const { return table_ ? table_->positionAt(shownRow) : -1; }

void CLocSrcDataWiz::initControls() {
  auto button = [this](int id) { return control<WButton>(id); };
  button(Title)->SetFlatBitmapsAlt(393, 395, -1, kMagentaKey, 394, 396, -1);
  button(Title)->SetHotLook(false);
  button(Title)->SetTakesFocus(false);
  button(kCloseBoxId)->SetFlatBitmaps(130, kGreenKey);
  button(AddFolder)->SetBitmaps(401, 403, -1, kMagentaKey, 402, 404);
  button(RemoveFolder)->SetBitmaps(405, 407, -1, kMagentaKey, 406, 408);
  button(Undo)->SetBitmaps(469, 470, -1, kMagentaKey, 472, 471);
  button(SaveAndClose)->SetBitmaps(596, 597, -1, kMagentaKey, 598, 599);
  // The title is left out, since initControls turns off its hot look and focus.
  for (int id : {kCloseBoxId, AddFolder, RemoveFolder, Undo, SaveAndClose}) button(id)->SetHoverCursor(IDC_HAND);
  // Both buttons appear only while changes are pending; updateUndoButtons shows them.
  button(Undo)->Hide();
  button(SaveAndClose)->Hide();

  anchor().addControl(kCloseBoxId, ControlAnchor::Top | ControlAnchor::Right);
  anchor().addControl(Grid, ControlAnchor::Top | ControlAnchor::Left | ControlAnchor::Right | ControlAnchor::Bottom);
  anchor().addControl(AddFolder, ControlAnchor::Left | ControlAnchor::Bottom);
  anchor().addControl(RemoveFolder, ControlAnchor::Left | ControlAnchor::Bottom);
  anchor().addControl(Undo, ControlAnchor::Left | ControlAnchor::Right | ControlAnchor::Bottom);
  anchor().addControl(SaveAndClose, ControlAnchor::Right | ControlAnchor::Bottom);
  // setTexts also calls sizeButtons, possibly before this point; the row is laid out only once its
  // controls are anchored.
  buttonRowReady_ = true;
  sizeButtons();

  if (WGridReport* report = sourceGrid()) {
    setUpDialogGrid(*report, [this](int row, int column) { OnCellClick(row, column); });
    report->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CLocSrcDataWiz::onRightClick, this);
    // A right click on a heading is handled too; onRightClick treats it as the first row.
    report->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CLocSrcDataWiz::onRightClick, this);
    fillGrid();
  }
  Bind(wxEVT_BUTTON, &CLocSrcDataWiz::onButton, this);
}

void CLocSrcDataWiz::setTexts() {
  const int title = isU3Mode() ? 288 : isPortableMode() ? 289 : 287;
  // Pairs of a control id and a text id, ended by 0.
  const int texts[] = {Title, title, AddFolder, 302, RemoveFolder, 303, Undo, 304, SaveAndClose, 306, 0};
  setControlTexts(texts);
  sizeButtons();
}

void CLocSrcDataWiz::sizeButtons() {
  // To their bitmaps and texts (once the bitmaps are set).
  for (int id : {Title, AddFolder, RemoveFolder, Undo, SaveAndClose})
    if (auto* button = control<WButton>(id)) button->SizeToContent(true);
  if (buttonRowReady_) layOutButtonRow();
}

void CLocSrcDataWiz::layOutButtonRow() {
  auto* add = control<WButton>(AddFolder);
  auto* remove = control<WButton>(RemoveFolder);
  auto* undo = control<WButton>(Undo);
  auto* save = control<WButton>(SaveAndClose);
  if (!add || !remove || !undo || !save) return;
  // The row of the template: the margin and the gaps between its buttons.
  const int margin = ConvertDialogToPixels(wxSize(7, 0)).x, gap = ConvertDialogToPixels(wxSize(4, 0)).x;
  const int undoWidth = undo->GetSize().x;
  // Add and Remove from the left, Save and close at the right, Undo
  // stretched between them: the least width keeps every button at its
  // own width in the language shown.
  const int leastClient = margin + add->GetSize().x + gap + remove->GetSize().x + gap + undoWidth + gap +
                          save->GetSize().x + margin;
  // The frame is the border and caption, added so that the least size applies to the whole window.
  const wxSize frame = GetSize() - GetClientSize();
  SetMinSize(wxSize(std::max(kMinWidth, leastClient + frame.x), kMinHeight));
  if (GetClientSize().x < leastClient) {
    // Wider texts than the window was made for: the window grows first
    // and its anchored controls with it.
    SetClientSize(leastClient, GetClientSize().y);
    // The anchored controls follow the wider client area before the row is placed on it.
    anchor().resize(false);
  }
  const int client = GetClientSize().x;
  int x = margin;
  for (WButton* button : {add, remove}) {
    button->Move(x, button->GetPosition().y);
    x += button->GetSize().x + gap;
  }
  const int saveLeft = client - margin - save->GetSize().x;
  // Undo fills the space between Remove and Save but never shrinks below its own width. With a
  // client width of 800, Save starts at 800-11-145 = 644, x is 348, and Undo becomes max(175,
  // 644-6-348) = 290 pixels wide.
  undo->SetSize(x, undo->GetPosition().y, std::max(undoWidth, saveLeft - gap - x), undo->GetSize().y);
  save->Move(saveLeft, save->GetPosition().y);
  // The anchor keeps the new positions, so later resizes start from them.
  anchor().refreshRects();
}

void CLocSrcDataWiz::setToolTips() {
  const int close = isU3Mode() ? 385 : isPortableMode() ? 386 : 384;
  // The close box's tip depends on the mode; Save-and-close uses the normal-mode close tip.
  const int tips[] = {AddFolder, 387, RemoveFolder, 388, kCloseBoxId, close, SaveAndClose, 384, 0};
  setControlToolTips(tips);
}

void CLocSrcDataWiz::fillGrid() {
  WGridReport* report = sourceGrid();
  if (!report) return;
  // The old table is detached before make_unique replaces and frees it.
  report->setTable(nullptr);
  table_ = std::make_unique<SourceTable>(edit_);
  showGridTable(*report, table_.get(), 1);
}

void CLocSrcDataWiz::updateUndoButtons() {
  const bool changed = edit_.isChanged();
  for (int id : {Undo, SaveAndClose})
    if (auto* button = control<WButton>(id)) button->Show(changed);
  // Switching indexing or changing a folder keeps each row in its place, so repainting the cells
  // is enough.
  if (WGridReport* report = sourceGrid()) report->refreshCells();
}

int CLocSrcDataWiz::focusRow() const {
  int row = -1, column = -1;
  if (WGridReport* report = sourceGrid()) report->FindCellWithState(row, column, GVIS_FOCUSED);
  // Returns -1 when no cell has the focus or the focused row lies outside the table.
  return positionOfRow(row) >= 0 ? row : -1;
}

int CLocSrcDataWiz::box(int textId, int titleId, int kind, const std::string& text) {
  // Without a text the box gets a null message and shows the text id alone; otherwise that text is
  // filled with the given value.
  std::string message = text.empty() ? std::string() : fillInTexts(LangString().Get(static_cast<uint32_t>(textId)),
                                                                    {text});
  // chain_.box() lets a close request end this box.
  return showWarningDlg(textId, titleId, kind, chain_.box(), message.empty() ? nullptr : message.c_str(), nullptr,
                        nullptr, nullptr);
}

void CLocSrcDataWiz::OnAddFolder() {
  const bool rooted = isU3Mode() || isPortableMode();
  const std::optional<std::string> chosen = browseForFolder(this, startFolder(), rooted);
  // A folder chosen while a close request arrived is dropped.
  if (!chosen || chain_.endedByRequest()) return;
  if (!edit_.addFolder(*chosen, getLocalIndexBase(), theApp.settings.getLocalSourceDesc())) {
    box(308, kBoxTitle, 3, *chosen);
    chain_.endedByRequest();
    return;
  }
  fillGrid();
  updateUndoButtons();
}

void CLocSrcDataWiz::OnRemoveFolder() {
  const int row = focusRow();
  if (row < 0) return;
  // The question names the folder as column 1 shows it, so a user folder appears by its display
  // name.
  const int answer = box(291, kBoxTitle, 5, table_->cellText(row, 1));
  if (chain_.endedByRequest() || answer != IDYES) return;
  // The list position is read from the old table before fillGrid replaces it.
  edit_.remove(positionOfRow(row));
  fillGrid();
  updateUndoButtons();
}

void CLocSrcDataWiz::OnUndo() {
  if (!edit_.isChanged()) return;
  // Kind 5 is asked as a question, and its answer is compared with IDYES.
  const int answer = box(305, kBoxTitle, 5);
  if (chain_.endedByRequest() || answer != IDYES) return;
  // Reloading reads the list file again, dropping every pending change.
  edit_.reload();
  fillGrid();
  updateUndoButtons();
}

void CLocSrcDataWiz::OnEscape() {
  // Escape does nothing while the chain is ending.
  if (chain_.ending()) return;
  if (edit_.isChanged()) {
    const int answer = box(305, kBoxTitle, 5);
    if (chain_.endedByRequest() || answer != IDYES) return;
  }
  OnCancel();
}

void CLocSrcDataWiz::OnCloseButton() {
  if (chain_.ending()) return;
  if (edit_.isChanged()) {
    // The index work must not go on with the old list, and takes the new
    // one at its next start.
    if (isIndexBuildRunning()) cancelIndexThread(false);
    theIndexThread.params.reloadSources = true;
    std::string error;
    if (!edit_.save(&error)) {
      // Nothing is lost: the editor stays open with its changes.
      box(kTextSaveFailed, kBoxTitle, 3, error);
      chain_.endedByRequest();
      return;
    }
    // The save read the list again without the removed folders: the rows
    // take the places they have now, before the grid paints under the box.
    fillGrid();
    updateUndoButtons();
    // A refresh is offered only when an index file exists, and the question is worded from the
    // automatic-build settings.
    if (indexFileExists(true)) {
      const std::string question = indexUpdateQuestion(theApp.settings.getIsIndexBuiltAuto(),
                                                       theApp.settings.getIndexBuildHour(),
                                                       theApp.settings.getIsIndexBuiltAutoOnChangedFiles());
      const int answer =
          showWarningDlg(kNoTextId, 293, 5, chain_.box(), question.c_str(), nullptr, nullptr, nullptr);
      if (chain_.endedByRequest()) return;
      if (answer == IDYES) startIndexRefresh(false);
    }
  }
  // The editor ends with IDOK whether or not there were changes to save.
  chain_.end(IDOK);
}

std::uint32_t CLocSrcDataWiz::OnWindowMessage(const platform::WindowMessage& message) {
  // The message id is tested only when it is nonzero, so a message id of 0 never matches.
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG) {
    // The open child goes first; the editor ends without saving.
    return chain_.request(message);
  }
  return CBVDialog::OnWindowMessage(message);
}

void CLocSrcDataWiz::OnCellClick(int shownRow, int column) {
  const int position = positionOfRow(shownRow);
  // A click outside the shown rows does nothing.
  if (position < 0) return;
  DataSourceBase* source = edit_.sourceAt(position);
  if (column == 1) {
    const bool rooted = isU3Mode() || isPortableMode();
    const std::optional<std::string> chosen = browseForFolder(this, source->getPath(), rooted);
    if (!chosen || chain_.endedByRequest()) return;
    if (!edit_.changeFolder(position, *chosen)) {
      box(308, kBoxTitle, 3, *chosen);
      chain_.endedByRequest();
      return;
    }
  } else if (column == 2) {
    edit_.switchIndexing(position);
  } else if (column == 3) {
    // Clicks on the file types of a source that is not indexed are ignored.
    if (!source->isIndexed()) return;
    chooseExtensions(shownRow);
    // chooseExtensions repaints the cells itself.
    return;
  } else {
    // Column 0, the location picture, takes no click.
    return;
  }
  updateUndoButtons();
}

void CLocSrcDataWiz::chooseExtensions(int shownRow) {
  const int position = positionOfRow(shownRow);
  if (position < 0) return;
  // The chooser starts from the current list, or from an empty one when the source has none.
  const std::string others = edit_.sourceAt(position)->getOtherExtensions().value_or(std::string());
  CExtensionsWin chooser(this);
  chooser.setExtensions(others.c_str());
  // While the chooser runs, the chain knows it, so a close request can end it; it is cleared once
  // the chooser returns.
  chain_.setChild(&chooser);
  chooser.DoModal();
  chain_.setChild(nullptr);
  if (chain_.endedByRequest()) return;
  // The chooser always hands back a list of something.
  edit_.setOtherExtensions(position, chooser.getExtensions());
  updateUndoButtons();
}

std::vector<CellMenuEntry> CLocSrcDataWiz::cellMenu() const {
  const int row = focusRow();
  if (row < 0) return {};
  DataSourceBase* source = edit_.sourceAt(positionOfRow(row));
  // The entries depend on whether the source has its own file types and whether it is indexed.
  return sourceCellMenu(source->hasOtherExtensions(), source->isIndexed());
}

void CLocSrcDataWiz::runMenuCommand(int id) {
  // The focus row is read before the command runs, since the commands may rebuild the grid.
  const int row = focusRow();
  switch (id) {
    case cellmenu::AddFolder: OnAddFolder(); return;
    case cellmenu::RemoveFolder: OnRemoveFolder(); return;
    case cellmenu::Close: OnCloseButton(); return;
    case cellmenu::ChooseExtensions:
      if (row >= 0) chooseExtensions(row);
      return;
    case cellmenu::StopIndexing:
    case cellmenu::StartIndexing:
      if (row < 0) return;
      // The switch happens only when the state differs from the one asked for: StopIndexing on an
      // indexed source gives true == true and switches, while StartIndexing on an indexed source
      // gives true == false and does nothing.
      if (edit_.sourceAt(positionOfRow(row))->isIndexed() == (id == cellmenu::StopIndexing))
        edit_.switchIndexing(positionOfRow(row));
      updateUndoButtons();
      return;
    default: return;
  }
}

void CLocSrcDataWiz::onRightClick(wxGridEvent& event) {
  WGridReport* report = sourceGrid();
  // An empty grid gets no menu.
  if (!report || !table_ || table_->rowCount() == 0) return;
  // The menu is for the clicked row; a heading stands for the first row.
  const int row = event.GetRow() >= 0 ? event.GetRow() : 0;
  const int column = event.GetCol() >= 0 ? event.GetCol() : 0;
  // The focus moves to the clicked cell because cellMenu and runMenuCommand both read focusRow.
  report->SetGridCursor(row, column);
  report->SelectRow(row);
  const std::vector<CellMenuEntry> entries = cellMenu();
  if (entries.empty()) return;
  std::unique_ptr<wxMenu> menu(makeCellMenu(entries));
  // wxID_NONE means the menu was dismissed.
  const int chosen = GetPopupMenuSelectionFromUser(*menu);
  if (chosen != wxID_NONE) runMenuCommand(chosen);
}

void CLocSrcDataWiz::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case AddFolder: OnAddFolder(); return;
    case RemoveFolder: OnRemoveFolder(); return;
    case Undo: OnUndo(); return;
    case SaveAndClose: OnCloseButton(); return;
    // Other buttons, among them the close box, go on to the base dialog's handlers.
    default: event.Skip();
  }
}

wxWindow* CLocSrcDataWiz::initialFocus() {
  // The folders, or the button that adds the first one.
  auto* report = control<WGridReport>(Grid);
  // An empty grid hands the focus to Add, since adding a folder is the only work left.
  if (report && report->GetNumberRows() > 0) return report;
  return FindWindow(AddFolder);
}
