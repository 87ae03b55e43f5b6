#include "sources/ext_src_maint.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include "core/app_language.h"
#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "core/wait_cursor.h"
#include "core/warning_box.h"
#include "index/store/external_index_report.h"
#include "index/store/source_list_headers.h"
#include "sources/dialog_grid.h"
#include "sources/source_dialog_launchers.h"
#include "kit/shown_text.h"
#include "kit/skin.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

using namespace extmaintids;

namespace {

constexpr int kBoxTitle = 901;
constexpr int kTextRemoveQuestion = 902;
constexpr int kTextIndexNotOpened = 917;
constexpr int kTextSaveFailed = 9385;
constexpr int kTextClipboardFailed = 9386;
// Pictures of the location image list: searched, not searched.
constexpr int kSearchedImage = 45, kNotSearchedImage = 46;
// The text of a source without file types.
const wxColour kNoTypesColour(0xA0, 0xA0, 0xA0);
// The smallest the dialog may be made, in pixels.
constexpr int kMinWidth = 765, kMinHeight = 220;

const DialogTemplate& maintenanceTemplate() {
  static const DialogTemplate dialog{163, 518, 326, {
      {Title, ControlKind::SkinButton, 7, 7, 420, 33, "External sources"},
      {kCloseBoxId, ControlKind::SkinButton, 498, 7, 13, 12, ""},
      {Grid, ControlKind::Grid, 7, 41, 504, 263, ""},
      {AddSource, ControlKind::SkinButton, 7, 307, 107, 12, "Add"},
      {RemoveSource, ControlKind::SkinButton, 123, 307, 129, 12, "Remove"},
      {CancelChanges, ControlKind::SkinButton, 263, 307, 100, 12, "Cancel"},
  }};
  return dialog;
}

std::string indexPathOf(const DataSourceBase& source) { return getIndexFilePath(source.getSourceKey()); }

// The date (user's short date) or the 24-hour time of a medium's root time
// in local time; empty before 1990.
std::string rootTimeText(uint64_t fileTime, bool date) {
  const std::optional<LocalTimeFields> when = localTimeSince1990(fileTime);
  if (!when) return {};
  // In the interface language's form, as the result rows write dates.
  if (date) return languageDateText(interfaceLanguageCode(), when->year, when->month, when->day);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", when->hour, when->minute, when->second);
  return time;
}

int compareTexts(const std::string& a, const std::string& b) {
  return wxString::FromUTF8(a).CmpNoCase(wxString::FromUTF8(b));
}

}  // namespace

// The grid's rows: the external sources whose index opened, in the order
// shown, each with its index header.
class ExternalSourceTable : public ReportTable {
 public:
  struct Row {
    int position = -1;
    ExternalIndexHeader header;
  };

  ExternalSourceTable(SourceListEdit& edit, std::function<void(int column, bool ascending)> sorted)
      : edit_(edit), sorted_(std::move(sorted)) {}

  void append(Row row) { rows_.push_back(std::move(row)); }
  void removeRow(int shown) { rows_.erase(rows_.begin() + shown); }
  int positionAt(int shown) const {
    return shown >= 0 && shown < rowCount() ? rows_[static_cast<std::size_t>(shown)].position : -1;
  }

  int rowCount() const override { return static_cast<int>(rows_.size()); }
  int columnCount() const override { return 6; }
  std::string heading(int column) const override {
    static const int ids[] = {0, 927, 933, 934, 929, 931};
    return column > 0 ? LangString().Get(static_cast<uint32_t>(ids[column])) : std::string();
  }
  std::string cellText(int shown, int column) const override {
    const ExternalIndexHeader& header = rows_[static_cast<std::size_t>(shown)].header;
    switch (column) {
      case 1: return header.description;
      case 2: return rootTimeText(header.rootFolderTime, true);
      case 3: return rootTimeText(header.rootFolderTime, false);
      case 4: return header.volumeLabel;
      case 5: return volumeSerialText(header.volumeSerial);
      default: return " ";
    }
  }
  ReportCellLook cellLook(int shown, int column) const override {
    const DataSourceBase* source = sourceOf(shown);
    ReportCellLook look;
    if (!source) return look;  // a place the last save took away; the rows are refilled
    if (column == 0) look.image = source->isSelected() ? kSearchedImage : kNotSearchedImage;
    else if (!source->hasFileTypes()) look.text = kNoTypesColour;
    return look;
  }
  std::string cellTip(int, int column) const override {
    return column == 0 ? LangString().Get(921) : std::string();
  }
  // Every column sorts: the first by searched or not (searched first when
  // ascending), the date by the time itself, not by its text, whose order
  // is not the calendar's in most date forms.
  bool sortRows(int column, bool ascending) override {
    const auto before = [this, column](const Row& a, const Row& b) {
      switch (column) {
        case 0: return edit_.sourceAt(a.position)->isSelected() && !edit_.sourceAt(b.position)->isSelected();
        case 1: return compareTexts(a.header.description, b.header.description) < 0;
        case 2: return a.header.rootFolderTime < b.header.rootFolderTime;
        case 3: return rootTimeText(a.header.rootFolderTime, false) < rootTimeText(b.header.rootFolderTime, false);
        case 4: return compareTexts(a.header.volumeLabel, b.header.volumeLabel) < 0;
        default: return a.header.volumeSerial < b.header.volumeSerial;
      }
    };
    if (ascending) {
      std::stable_sort(rows_.begin(), rows_.end(), before);
    } else {
      std::stable_sort(rows_.begin(), rows_.end(), [&before](const Row& a, const Row& b) { return before(b, a); });
    }
    if (sorted_) sorted_(column, ascending);
    return true;
  }

 private:
  const DataSourceBase* sourceOf(int shown) const { return edit_.sourceAt(positionAt(shown)); }

  SourceListEdit& edit_;
  std::function<void(int column, bool ascending)> sorted_;
  std::vector<Row> rows_;
};

CExtSrcMaint::CExtSrcMaint(wxWindow* parent)
    : CBVDialog(maintenanceTemplate(), parent), edit_(getSourceListPath()) {
  extraStyle_ = wxRESIZE_BORDER;
}

CExtSrcMaint::~CExtSrcMaint() {
  if (WGridReport* report = sourceGrid()) report->setTable(nullptr);
}

WGridReport* CExtSrcMaint::sourceGrid() const { return control<WGridReport>(Grid); }

int CExtSrcMaint::positionOfRow(int shownRow) const { return table_ ? table_->positionAt(shownRow) : -1; }

void CExtSrcMaint::initControls() {
  auto button = [this](int id) { return control<WButton>(id); };
  button(Title)->SetFlatBitmaps(567, kMagentaKey, 568);
  button(Title)->SetHotLook(false);
  button(Title)->SetTakesFocus(false);
  button(kCloseBoxId)->SetFlatBitmaps(130, kGreenKey);
  button(AddSource)->SetBitmaps(177, -1, -1, kGreenKey);
  button(RemoveSource)->SetBitmaps(178, -1, -1, kGreenKey);
  button(CancelChanges)->SetBitmaps(179, -1, -1, kGreenKey);
  for (int id : {kCloseBoxId, AddSource, RemoveSource, CancelChanges}) button(id)->SetHoverCursor(IDC_HAND);
  // Changes are dropped by Escape; the button is never offered.
  button(CancelChanges)->Hide();
  // The wizard comes from another part of the program: without it there is
  // nothing to add with.
  button(AddSource)->Enable(hasSourceDialogMaker(SourceDialogKind::NewExternalSource));
  sizeButtons();

  anchor().addControl(kCloseBoxId, ControlAnchor::Top | ControlAnchor::Right);
  anchor().addControl(Grid, ControlAnchor::Top | ControlAnchor::Left | ControlAnchor::Right | ControlAnchor::Bottom);
  anchor().addControl(AddSource, ControlAnchor::Left | ControlAnchor::Bottom);
  anchor().addControl(RemoveSource, ControlAnchor::Left | ControlAnchor::Bottom);
  anchor().addControl(CancelChanges, ControlAnchor::Left | ControlAnchor::Bottom);
  SetMinSize(wxSize(kMinWidth, kMinHeight));

  if (WGridReport* report = sourceGrid()) {
    setUpDialogGrid(*report, [this](int row, int column) { OnCellClick(row, column); });
    report->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    report->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CExtSrcMaint::onRightClick, this);
    report->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CExtSrcMaint::onRightClick, this);
    // The menu key and Shift+F10 open the menu of the focus row: the
    // reports have no button.
    report->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
      if (isMenuKey(event)) {
        showCellMenu();
        return;
      }
      event.Skip();
    });
    fillGrid();
  }
  Bind(wxEVT_BUTTON, &CExtSrcMaint::onButton, this);
}

void CExtSrcMaint::setTexts() {
  const int texts[] = {Title, 900, AddSource, 904, RemoveSource, 905, CancelChanges, 916, 0};
  setControlTexts(texts);
  sizeButtons();
}

void CExtSrcMaint::sizeButtons() {
  for (int id : {Title, AddSource, RemoveSource, CancelChanges})
    if (auto* button = control<WButton>(id)) button->SizeToContent(true);
}

void CExtSrcMaint::setToolTips() {
  const int tips[] = {kCloseBoxId, 918, AddSource, 919, RemoveSource, 920, 0};
  setControlToolTips(tips);
}

void CExtSrcMaint::fillGrid() {
  WGridReport* report = sourceGrid();
  if (!report) return;
  report->setTable(nullptr);
  table_ = std::make_unique<ExternalSourceTable>(edit_, [this](int column, bool ascending) {
    // A heading click on a column of a sort mode chooses that mode.
    const int modes[] = {BySearched, ByName, ByDate};
    if (column < 3) {
      sortMode_ = modes[column];
      sortAscending_ = ascending;
    }
  });
  DataSourceList& list = edit_.list();
  for (int position = 0; position < list.GetCount(); ++position) {
    const DataSourceBase* source = list.sourceAt(position);
    if (source->getType() != 'E' || source->isDeleted()) continue;
    // An index that can't be opened gives no row; the index layer has told
    // why.
    if (std::optional<ExternalIndexHeader> header = readExternalIndexHeader(indexPathOf(*source)))
      table_->append({position, std::move(*header)});
  }
  showGridTable(*report, table_.get(), 1);
  if (table_->rowCount() > 0) sortGrid();
}

void CExtSrcMaint::sortGrid() {
  WGridReport* report = sourceGrid();
  if (!report || !table_) return;
  const int column = sortMode_ == ByDate ? 2 : sortMode_ == BySearched ? 0 : 1;
  report->SortBy(column, sortAscending_);
}

void CExtSrcMaint::setSort(int mode, bool ascending) {
  sortMode_ = mode;
  sortAscending_ = ascending;
  sortGrid();
}

int CExtSrcMaint::focusRow() const {
  int row = -1, column = -1;
  if (WGridReport* report = sourceGrid()) report->FindCellWithState(row, column, GVIS_FOCUSED);
  return positionOfRow(row) >= 0 ? row : -1;
}

int CExtSrcMaint::box(int textId, int kind, const std::optional<std::string>& value, const std::string& secondLine) {
  const std::optional<std::string> message =
      value ? std::optional(fillInTexts(LangString().Get(static_cast<uint32_t>(textId)), {*value})) : std::nullopt;
  return showWarningDlg(textId, kBoxTitle, kind, chain_.box(), message ? message->c_str() : nullptr,
                        secondLine.empty() ? nullptr : secondLine.c_str(), nullptr, nullptr);
}

bool CExtSrcMaint::saveChanges() {
  if (!edit_.isChanged()) return true;
  std::string error;
  if (edit_.save(&error)) return true;
  // Nothing is lost: the dialog stays open with its changes.
  box(kTextSaveFailed, 3, error);
  return false;
}

void CExtSrcMaint::OnSaveClose() {
  if (chain_.ending()) return;
  if (!saveChanges()) {
    chain_.endedByRequest();
    return;
  }
  chain_.end(IDOK);
}

void CExtSrcMaint::OnAddSource() {
  if (chain_.ending() || !hasSourceDialogMaker(SourceDialogKind::NewExternalSource)) return;
  // The wizard reads and writes the list file itself: the changes made here
  // go into it first.
  if (!saveChanges()) {
    chain_.endedByRequest();
    return;
  }
  // The save read the list again without the removed sources: the rows take
  // the places they have now, before the grid paints under the wizard.
  fillGrid();
  std::unique_ptr<CBVDialog> wizard = makeSourceDialog(SourceDialogKind::NewExternalSource, this);
  if (!wizard) return;
  chain_.setChild(wizard.get());
  wizard->DoModal();
  chain_.setChild(nullptr);
  wizard.reset();
  if (chain_.endedByRequest()) return;
  edit_.reload();
  fillGrid();
}

void CExtSrcMaint::OnRemoveSource() {
  const int row = focusRow();
  if (row < 0) return;
  const int position = positionOfRow(row);
  if (!edit_.sourceAt(position)->isDeletable()) return;
  const int answer = box(kTextRemoveQuestion, 5, table_->cellText(row, 1));
  if (chain_.endedByRequest() || answer != IDYES) return;
  // Out of the list when the close box saves; the index files stay.
  edit_.remove(position);
  table_->removeRow(row);
  sourceGrid()->refreshRows();
}

void CExtSrcMaint::OnCellClick(int shownRow, int column) {
  const int position = positionOfRow(shownRow);
  if (position < 0 || column != 0) return;
  edit_.toggleSelected(position);
  sourceGrid()->refreshCells();
}

std::vector<CellMenuEntry> CExtSrcMaint::cellMenu() const {
  namespace menu = extmaintmenu;
  const bool canAdd = hasSourceDialogMaker(SourceDialogKind::NewExternalSource);
  const bool onRow = focusRow() >= 0;
  const bool anyRow = table_ && table_->rowCount() > 0;
  return {
      {menu::AddSource, 904, false, canAdd},
      {menu::RemoveSource, 905, false, onRow},
      {},
      {menu::ReportSummary, 906, false, onRow},
      {menu::ReportFiles, 907, false, onRow},
      {menu::ReportAll, 908, false, anyRow},
      {},
      {menu::SortByDate, 910, sortMode_ == ByDate},
      {menu::SortByName, 911, sortMode_ == ByName},
      {menu::SortBySearched, 912, sortMode_ == BySearched},
      {},
      {menu::Ascending, 913, sortAscending_},
      {menu::Descending, 914, !sortAscending_},
      {},
      {menu::Close, 915},
  };
}

void CExtSrcMaint::reportWithWarning(int warning1, int warning2, bool allRows, bool fileLines) {
  if (!theApp.settings.getIsHideWarning()) {
    const std::string second = LangString().Get(static_cast<uint32_t>(warning2));
    showWarningDlg(warning1, -1, 2, chain_.box(), nullptr, second.c_str(), nullptr, nullptr);
    if (chain_.endedByRequest()) return;
  }
  copyReport(allRows, true, fileLines);
}

void CExtSrcMaint::runMenuCommand(int id) {
  namespace menu = extmaintmenu;
  switch (id) {
    case menu::AddSource: OnAddSource(); return;
    case menu::RemoveSource: OnRemoveSource(); return;
    case menu::ReportSummary: reportWithWarning(130, 133, false, false); return;
    case menu::ReportFiles: reportWithWarning(131, 134, false, true); return;
    case menu::ReportAll: reportWithWarning(132, 135, true, false); return;
    case menu::SortByDate: setSort(ByDate, sortAscending_); return;
    case menu::SortByName: setSort(ByName, sortAscending_); return;
    case menu::SortBySearched: setSort(BySearched, sortAscending_); return;
    case menu::Ascending: setSort(sortMode_, true); return;
    case menu::Descending: setSort(sortMode_, false); return;
    case menu::Close: OnSaveClose(); return;
    default: return;
  }
}

std::string CExtSrcMaint::copyReport(bool allRows, bool summaryLines, bool fileLines) {
  if (!table_) return {};
  WaitCursor wait;
  std::vector<int> rows;
  if (allRows) {
    for (int row = 0; row < table_->rowCount(); ++row) rows.push_back(row);
  } else if (const int row = focusRow(); row >= 0) {
    rows.push_back(row);
  }
  std::string text;
  for (int row : rows) {
    std::string error;
    if (!appendIndexReport(indexPathOf(*edit_.sourceAt(positionOfRow(row))), summaryLines, fileLines, &text,
                           &error)) {
      box(kTextIndexNotOpened, 3, std::nullopt, error);
      if (chain_.endedByRequest()) return text;
    }
  }
  if (text.empty()) return text;
  bool copied = false;
  if (wxTheClipboard->Open()) {
    // A file name that is not UTF-8 must not empty the whole report.
    copied = wxTheClipboard->SetData(new wxTextDataObject(shownText(text)));
    wxTheClipboard->Close();
    // The text stays on the clipboard after the program has ended, where
    // the desktop keeps clipboards.
    if (copied) wxTheClipboard->Flush();
  }
  if (!copied) box(kTextClipboardFailed, 3);
  return text;
}

std::uint32_t CExtSrcMaint::OnWindowMessage(const platform::WindowMessage& message) {
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG) {
    // The open child goes first; the dialog ends, saving nothing.
    return chain_.request(message);
  }
  return CBVDialog::OnWindowMessage(message);
}

void CExtSrcMaint::onRightClick(wxGridEvent& event) {
  WGridReport* report = sourceGrid();
  if (!report || !table_) return;
  // The menu is for the clicked row; a heading or an empty grid leaves the
  // focus where it is.
  if (event.GetRow() >= 0 && event.GetRow() < table_->rowCount()) {
    report->SetGridCursor(event.GetRow(), std::max(0, event.GetCol()));
    report->SelectRow(event.GetRow());
  }
  showCellMenu();
}

void CExtSrcMaint::showCellMenu() {
  std::unique_ptr<wxMenu> menu(makeCellMenu(cellMenu()));
  const int chosen = GetPopupMenuSelectionFromUser(*menu);
  if (chosen != wxID_NONE) runMenuCommand(chosen);
}

void CExtSrcMaint::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case AddSource: OnAddSource(); return;
    case RemoveSource: OnRemoveSource(); return;
    default: event.Skip();
  }
}

wxWindow* CExtSrcMaint::initialFocus() {
  // The sources, or the button that adds the first one.
  WGridReport* grid = sourceGrid();
  if (grid && grid->GetNumberRows() > 0) return grid;
  return FindWindow(AddSource);
}
