#include "sources/extensions_win.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <wx/settings.h>
#include <wx/tooltip.h>

#include "core/brisvane_app.h"
#include "core/file_type_list.h"
#include "core/registered_messages.h"
#include "core/warning_box.h"
#include "index/text/extension_catalogue.h"
#include "sources/dialog_grid.h"
#include "kit/control_listing.h"
#include "kit/lang_window.h"
#include "kit/monitor_areas.h"
#include "kit/skin.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "wlib/fill_in_texts.h"

using namespace extids;

namespace {

constexpr int kTickedImage = 45;
constexpr int kUntickedImage = 46;
constexpr int kBoxTitle = 408;
// The room a tip's frame and padding take round its lines, in lines.
constexpr int kTipFrameLines = 1;

const DialogTemplate& chooserTemplate() {
  static const DialogTemplate dialog{239, 360, 405, {
      {kCloseBoxId, ControlKind::SkinButton, 340, 7, 13, 12, ""},
      {Title, ControlKind::SkinButton, 7, 7, 113, 24, "External disk"},
      {Explanation, ControlKind::SkinButton, 7, 32, 346, 69, "External disk"},
      {Grid, ControlKind::Grid, 7, 103, 346, 201, ""},
      {ListLabel, ControlKind::SkinButton, 7, 306, 85, 11, "External disk"},
      {ListText, ControlKind::SkinButton, 7, 318, 346, 50, ""},
      {SelectAll, ControlKind::SkinButton, 7, 374, 111, 25, "Select All"},
      {SelectNone, ControlKind::SkinButton, 125, 374, 111, 25, "Select None"},
      {Undo, ControlKind::SkinButton, 243, 373, 109, 12, "Undo"},
      {Accept, ControlKind::SkinButton, 243, 387, 109, 12, "Undo"},
  }};
  return dialog;
}

// `list` as its box shows it: whole when it fits, else cut after the last
// extension whose line fits, an ellipsis after it, so that no line is drawn
// cut through by the box's edge (the whole list is in the box's tip).
std::string fittedIntoBox(WButton& box, const std::string& list) {
  const int room = box.GetClientSize().y - 4;
  const auto fits = [&](const std::string& shown) {
    box.SetLabel(wxString::FromUTF8(shown));
    ControlInfo drawn;
    box.describe(drawn);
    return drawn.textNeeded.y <= room;
  };
  if (fits(list)) return list;
  static const std::string kEllipsis = " \u2026";
  std::vector<std::size_t> blanks;
  for (std::size_t at = list.find(' '); at != std::string::npos; at = list.find(' ', at + 1)) blanks.push_back(at);
  // The most extensions that fit, by halves.
  std::size_t kept = 0;
  std::size_t low = 1;
  std::size_t high = blanks.size();
  while (low <= high) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(list.substr(0, blanks[middle - 1]) + kEllipsis)) {
      kept = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return kept ? list.substr(0, blanks[kept - 1]) + kEllipsis : kEllipsis.substr(1);
}

CExtensionsWin::Catalogue& installedCatalogue() {
  static CExtensionsWin::Catalogue catalogue;
  return catalogue;
}

std::vector<ExtensionRow> catalogueRows() {
  std::vector<ExtensionRow> rows =
      installedCatalogue() ? installedCatalogue()() : filterExtensionCatalogue(TextExtractionOptions{});
  // Without the desktop's words for it, a type and a description name the
  // extension ("DOC file").
  const LangString texts;
  for (ExtensionRow& row : rows) {
    std::string upper = row.extension.size() > 1 ? row.extension.substr(1) : row.extension;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string fallback = fillInTexts(texts.Get(407), {upper});
    if (row.type.empty()) row.type = fallback;
    if (row.description.empty()) row.description = fallback;
  }
  return rows;
}

}  // namespace

// The grid's rows: the choice's rows in the order of the last heading sort.
class ExtensionTable : public ReportTable {
 public:
  explicit ExtensionTable(const ExtensionChoice& choice) : choice_(choice) {
    order_.resize(choice.rows().size());
    std::iota(order_.begin(), order_.end(), 0);
  }
  std::size_t rowAt(int shown) const { return order_.at(static_cast<std::size_t>(shown)); }

  int rowCount() const override { return static_cast<int>(order_.size()); }
  int columnCount() const override { return 4; }
  std::string heading(int column) const override { return LangString().Get(412 + static_cast<uint32_t>(column)); }
  std::string cellText(int shown, int column) const override {
    const ExtensionRow& row = choice_.rows()[rowAt(shown)];
    switch (column) {
      case kExtensionColumn: return row.extension;
      case kTypeColumn: return row.type;
      case kDescriptionColumn: return row.description;
      default: return " ";
    }
  }
  ReportCellLook cellLook(int shown, int column) const override {
    ReportCellLook look;
    if (column == kTickColumn) look.image = choice_.isRowTicked(rowAt(shown)) ? kTickedImage : kUntickedImage;
    return look;
  }
  std::string cellTip(int shown, int column) const override {
    const std::size_t row = rowAt(shown);
    return choice_.tipSubject(row, column) + ": " +
           LangString().Get(static_cast<uint32_t>(choice_.tipTextId(row, column)));
  }
  bool sortRows(int column, bool ascending) override {
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      const int order = choice_.compareRows(a, b, column);
      return ascending ? order < 0 : order > 0;
    });
    return true;
  }

 private:
  const ExtensionChoice& choice_;
  std::vector<std::size_t> order_;
};

CExtensionsWin::CExtensionsWin(wxWindow* parent) : CBVDialog(chooserTemplate(), parent) {}

CExtensionsWin::~CExtensionsWin() {
  if (WGridReport* report = extensionGrid()) report->setTable(nullptr);
}

void CExtensionsWin::setCatalogue(Catalogue catalogue) { installedCatalogue() = std::move(catalogue); }

void CExtensionsWin::setExtensions(const char* list) { choice_.start(list ? list : ""); }

std::string CExtensionsWin::formatExtensions() const { return fileTypeListDisplayText(choice_.list()); }

WGridReport* CExtensionsWin::extensionGrid() const { return control<WGridReport>(Grid); }

bool CExtensionsWin::OnInitDialog() {
  const std::string list = choice_.list();
  choice_ = ExtensionChoice(catalogueRows());
  choice_.start(list);
  return CBVDialog::OnInitDialog();
}

void CExtensionsWin::initControls() {
  auto button = [this](int id) { return control<WButton>(id); };
  button(Title)->SetFlatBitmaps(172, kGreenKey);
  button(Title)->SetHotLook(false);
  button(Title)->SetTakesFocus(false);
  for (int id : {Explanation, ListText, ListLabel}) {
    button(id)->SetFlat();
    button(id)->SetHotLook(false);
    button(id)->SetTakesFocus(false);
    button(id)->SetTextFormat(id == ListLabel ? (DT_LEFT | DT_VCENTER | DT_SINGLELINE) : (DT_LEFT | DT_WORDBREAK));
    button(id)->SetFixedSize(true);
  }
  button(kCloseBoxId)->SetFlatBitmaps(130, kGreenKey);
  button(SelectAll)->SetBitmaps(609, 610, -1, kMagentaKey);
  button(SelectNone)->SetBitmaps(608, 611, -1, kMagentaKey);
  button(Accept)->SetBitmaps(596, 597, -1, kMagentaKey, 598, 599);
  button(Undo)->SetBitmaps(469, 470, -1, kMagentaKey, 472, 471);
  for (int id : {kCloseBoxId, SelectAll, SelectNone, Accept, Undo}) button(id)->SetHoverCursor(IDC_HAND);
  button(Accept)->Hide();
  button(Undo)->Hide();
  sizeButtons();
  // The list's tip is fitted to where the pointer stands on the box.
  const auto fitTip = [this](wxMouseEvent& event) {
    event.Skip();
    showListTip();
  };
  button(ListText)->Bind(wxEVT_ENTER_WINDOW, fitTip);
  button(ListText)->Bind(wxEVT_MOTION, fitTip);

  if (WGridReport* report = extensionGrid()) {
    setUpDialogGrid(*report, [this](int row, int column) { OnCellClick(row, column); });
    fillGrid();
  }
  Bind(wxEVT_BUTTON, &CExtensionsWin::onButton, this);
  showList();
  giveUpExplanationsSpareHeight();
}

void CExtensionsWin::giveUpExplanationsSpareHeight() {
  // A chooser too high for its monitor's work area takes the height its
  // grid must give up from the explanation's empty lines first: the
  // explanation's box ends under its text and what lies below it moves up.
  const int excess = GetSize().y - ownersWorkArea().height;
  auto* explanation = control<WButton>(Explanation);
  if (excess <= 0 || !explanation) return;
  ControlInfo text;
  explanation->describe(text);
  const int taken = std::min(excess, text.textRoom.y - text.textNeeded.y);
  if (taken <= 0) return;
  const wxRect box = explanation->GetRect();
  explanation->SetSize(box.width, box.height - taken);
  for (wxWindow* child : GetChildren()) {
    if (child->IsTopLevel() || child->GetPosition().y < box.GetBottom()) continue;
    child->Move(child->GetPosition().x, child->GetPosition().y - taken);
  }
  SetClientSize(GetClientSize().x, GetClientSize().y - taken);
}

void CExtensionsWin::setTexts() {
  static const int texts[] = {Title, 400, Explanation, 427, ListLabel, 401, SelectAll, 417, SelectNone, 416,
                              Undo, 403, Accept, 404, 0};
  setControlTexts(texts);
  sizeButtons();
}

void CExtensionsWin::sizeButtons() {
  // To their bitmaps and texts (once the bitmaps are set).
  for (int id : {SelectAll, SelectNone, Undo, Accept})
    if (auto* button = control<WButton>(id)) button->SizeToContent(true);
}

void CExtensionsWin::setToolTips() {
  static const int tips[] = {ListLabel, 430, SelectAll, 425, SelectNone, 426, Undo, 432, Accept, 433, 0};
  setControlToolTips(tips);
  // Setting the tips cleared the one the list got as the chooser opened.
  showListTip();
}

void CExtensionsWin::fillGrid() {
  WGridReport* report = extensionGrid();
  if (!report) return;
  report->setTable(nullptr);
  table_ = std::make_unique<ExtensionTable>(choice_);
  showGridTable(*report, table_.get(), kDescriptionColumn);
}

void CExtensionsWin::showList() {
  if (auto* text = control<WButton>(ListText)) {
    text->SetLabel(wxString::FromUTF8(fittedIntoBox(*text, formatExtensions())));
    text->Refresh();
  }
  showListTip();
  if (WGridReport* report = extensionGrid()) report->refreshCells();
  updateUndoButtons();
}

void CExtensionsWin::showListTip() {
  auto* text = control<WButton>(ListText);
  if (!text) return;
  if (choice_.isAll() || choice_.isNone()) {
    text->UnsetToolTip();
    return;
  }
  // The tip shows in the desktop's font, under the pointer on the box, on
  // the chooser's monitor (the toolkit does not move a tip that runs off
  // the screen's bottom above the pointer): its lines keep within the width
  // of that monitor's work area and within the room under the pointer,
  // less the pointer's own height and room for the tip's frame.
  const wxFont tipFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const auto measure = [&](const std::string& shown) {
    int width = 0;
    text->GetTextExtent(wxString::FromUTF8(shown), &width, nullptr, nullptr, nullptr, &tipFont);
    return width;
  };
  int lineHeight = 0;
  text->GetTextExtent("Ag", nullptr, &lineHeight, nullptr, nullptr, &tipFont);
  lineHeight = std::max(1, lineHeight);
  const wxRect area = workAreaOf(this);
  // Before the chooser shows, the box has no place on the screen yet.
  const wxRect box = IsShownOnScreen() ? text->GetScreenRect() : wxRect(area.GetPosition(), wxSize());
  const wxPoint at = wxGetMousePosition();
  const int pointerY = box.Contains(at) ? at.y : box.GetBottom();
  const int pointer = std::max(0, wxSystemSettings::GetMetric(wxSYS_CURSOR_Y, text));
  const int frame = kTipFrameLines * lineHeight;
  const int room = area.GetBottom() - pointerY - pointer - frame;
  const wxString tip =
      wxString::FromUTF8(tipLines(formatExtensions(), area.width - 2 * frame, room / lineHeight, measure));
  if (!text->GetToolTip() || text->GetToolTip()->GetTip() != tip) text->SetToolTip(tip);
}

void CExtensionsWin::updateUndoButtons() {
  const bool changed = choice_.isChanged();
  for (int id : {Undo, Accept})
    if (auto* button = control<WButton>(id)) button->Show(changed);
}

void CExtensionsWin::OnCellClick(int shownRow, int column) {
  if (!table_ || shownRow < 0 || shownRow >= table_->rowCount() || column < 0) return;
  choice_.clickCell(table_->rowAt(shownRow), column);
  showList();
}

void CExtensionsWin::OnSelectAll() {
  choice_.selectAll();
  showList();
}

void CExtensionsWin::OnSelectNone() {
  choice_.selectNone();
  showList();
}

int CExtensionsWin::ask(int textId, int kind) {
  const int answer = showWarningDlg(textId, kBoxTitle, kind, &box_, nullptr, nullptr, nullptr, nullptr);
  // A close request that came while the box was open ends the chooser now,
  // from this handler, once the box's own run is over.
  if (closeRequested_ && !ending_) {
    choice_.revert();
    end();
  }
  return answer;
}

void CExtensionsWin::OnUndo() {
  if (!choice_.isChanged()) return;
  if (ask(409, 5) != IDYES || ending_) return;
  choice_.revert();
  fillGrid();
  showList();
}

void CExtensionsWin::OnAccept() {
  if (ending_) return;
  if (choice_.isNone()) {
    ask(411, 3);
    return;
  }
  end();
}

void CExtensionsWin::OnCloseButton() {
  if (ending_) return;
  if (choice_.isNone()) {
    ask(411, 3);
    return;
  }
  if (choice_.isChanged() && ask(410, 5) != IDYES && !ending_) choice_.revert();
  if (!ending_) end();
}

void CExtensionsWin::end() {
  ending_ = true;
  EndDialog(IDOK);
}

std::uint32_t CExtensionsWin::OnWindowMessage(const platform::WindowMessage& message) {
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG) {
    // A close request asks nothing: the box over the chooser goes first,
    // then the chooser, with the list it opened with.
    if (ending_) return message.message;
    closeRequested_ = true;
    if (box_) {
      box_->OnCancel();
    } else {
      choice_.revert();
      end();
    }
    return message.message;
  }
  return CBVDialog::OnWindowMessage(message);
}

void CExtensionsWin::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case SelectAll: OnSelectAll(); return;
    case SelectNone: OnSelectNone(); return;
    case Undo: OnUndo(); return;
    case Accept: OnAccept(); return;
    default: event.Skip();
  }
}

bool CExtensionsWin::OnEnterKey() {
  // Enter presses the button that has the focus (Select All, Undo ...);
  // elsewhere it goes through the checked close, like Escape and the
  // close box.
  if (focusedButton()) return false;
  OnCloseButton();
  return true;
}

wxWindow* CExtensionsWin::initialFocus() { return FindWindow(Grid); }
