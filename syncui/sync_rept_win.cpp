#include "syncui/sync_rept_win.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <wx/listctrl.h>

#include "core/error_report.h"
#include "core/warning_box.h"
#include "wlib/shown_name.h"
#include "platform/files.h"
#include "sources/options_look.h"
#include "syncui/sync_dialog_look.h"
#include "syncui/sync_texts.h"
#include "kit/bv_dialog.h"
#include "kit/chooser_child.h"
#include "kit/classic_scroll_bars.h"
#include "kit/lang_window.h"
#include "kit/wbutton.h"

using namespace syncreport;

namespace {

const DialogTemplate& reportTemplate() {
  static const DialogTemplate dialog{103, 451, 301, {
      {kCloseBoxId, ControlKind::SkinButton, 433, 4, 14, 13, ""},
      {FilterSummary, ControlKind::SkinButton, 384, 41, 62, 13, ""},
      {FilterSummary + 1, ControlKind::SkinButton, 384, 62, 62, 13, ""},
      {FilterSummary + 2, ControlKind::SkinButton, 384, 83, 62, 13, ""},
      {FilterSummary + 3, ControlKind::SkinButton, 384, 104, 62, 13, ""},
      {FilterSummary + 4, ControlKind::SkinButton, 384, 125, 62, 13, ""},
      {FilterRules, ControlKind::SkinButton, 384, 146, 62, 13, ""},
      {SaveCopy, ControlKind::SkinButton, 11, 267, 200, 29, ""},
      {Spare, ControlKind::SkinButton, 246, 267, 200, 29, ""},
  }};
  return dialog;
}

const int kTexts[] = {FilterSummary, 699, FilterSummary + 1, 701, FilterSummary + 2, 703, FilterSummary + 3, 705,
                      FilterSummary + 4, 707, FilterRules, 709, SaveCopy, 711, 0};
const int kToolTips[] = {kCloseBoxId, 637, FilterSummary, 700, FilterSummary + 1, 702, FilterSummary + 2, 704,
                         FilterSummary + 3, 706, FilterSummary + 4, 708, FilterRules, 710, SaveCopy, 712, 0};

// The report list: a virtual list over the window's shown lines, so a long
// report costs no item of its own per line.
class ReportList : public wxListCtrl {
 public:
  ReportList(wxWindow* parent, const wxPoint& at, const wxSize& size, const std::vector<std::string>* lines)
      : wxListCtrl(parent, Lines, at, size, wxLC_REPORT | wxLC_NO_HEADER | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
        lines_(lines) {
    // The list moves its lines up and down only: Left and Right take them
    // sideways, so a line longer than the list is read to its end by the
    // keys as by the scroll bar.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
      const int key = event.GetKeyCode();
      if (event.HasAnyModifiers() || (key != WXK_LEFT && key != WXK_RIGHT)) {
        event.Skip();
        return;
      }
      // Four letters a key, in the list's scroll units.
      int unit = 0;
      GetScrollPixelsPerUnit(&unit, nullptr);
      const int step = std::max(1, 4 * GetCharWidth() / std::max(1, unit));
      const int column = GetViewStart().x + (key == WXK_LEFT ? -step : step);
      Scroll(std::max(0, column), -1);
    });
  }
  wxString OnGetItemText(long item, long) const override {
    if (item < 0 || item >= static_cast<long>(lines_->size())) return {};
    return wxString::FromUTF8((*lines_)[static_cast<std::size_t>(item)]);
  }

 private:
  const std::vector<std::string>* lines_;
};

// The width of the widest of `lines` in the list's font. A report can hold
// many thousand lines: only the longest few by their length are measured,
// and no line is counted narrower than its length in average letters.
int widestLine(const wxListCtrl& list, const std::vector<std::string>& lines) {
  constexpr std::size_t kMeasured = 32;
  std::vector<const std::string*> longest;
  longest.reserve(lines.size());
  for (const std::string& line : lines) longest.push_back(&line);
  const std::size_t measured = std::min(kMeasured, longest.size());
  std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured), longest.end(),
                    [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
  int widest = 0;
  for (std::size_t index = 0; index < measured; ++index)
    widest = std::max(widest, list.GetTextExtent(wxString::FromUTF8(*longest[index])).x);
  if (!longest.empty()) widest = std::max(widest, static_cast<int>(longest.front()->size()) * list.GetCharWidth());
  return widest;
}

std::optional<std::string> askSaveName(wxWindow* owner, const std::string& proposal) {
  // Titled as the button that opens it, as the other choosers are.
  constexpr int kTextSaveCopy = 711;
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::SaveFile;
  request.title = syncText(kTextSaveCopy);
  request.fileName = proposal;
  request.filters = syncText(kTextReportFileTypes);
  // The name's bytes: a copy saved in a folder not named in UTF-8 lands there.
  const auto chosen = chooseOnDesktop(owner, request);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen->front();
}

SyncReptWin::SaveNameChooser& saveNameChooser() {
  static SyncReptWin::SaveNameChooser chooser = askSaveName;
  return chooser;
}

}  // namespace

wxWindow* SyncReptWin::initialFocus() { return list_; }

void SyncReptWin::setSaveNameChooser(SaveNameChooser chooser) {
  saveNameChooser() = chooser ? std::move(chooser) : SaveNameChooser(askSaveName);
}

SyncReptWin::SyncReptWin(wxWindow* parent) : CBVDialog(reportTemplate(), parent) {}

bool SyncReptWin::OnInitDialog() {
  setUpCloseBox(control<WButton>(kCloseBoxId));
  for (int index = 0; index < 6; ++index) {
    setUpCheckBox(control<WButton>(FilterSummary + index), filters_.at(index));
    Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) { toggleFilter(index); }, FilterSummary + index);
  }
  setUpSyncPictureButton(control<WButton>(SaveCopy), 711, 709);
  if (auto* spare = FindWindow(Spare)) spare->Hide();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { saveCopy(); }, SaveCopy);
  list_ = new ReportList(this, ConvertDialogToPixels(wxPoint(11, 7)), ConvertDialogToPixels(wxSize(367, 255)),
                         &shown_);
  list_->AppendColumn("info", wxLIST_FORMAT_LEFT, 100);
  // A line wider than the list shows its scroll bar under the lines, not
  // one that appears only when the pointer comes near.
  showClassicScrollBars(*list_);
  return CBVDialog::OnInitDialog();
}

void SyncReptWin::setTexts() {
  const LangWindowText texts;
  for (const int* pair = kTexts; pair[0] != 0; pair += 2) {
    if (auto* button = control<WButton>(pair[0])) texts.SetButtonText(button, static_cast<std::uint32_t>(pair[1]));
  }
  if (auto* save = control<WButton>(SaveCopy)) save->SizeToContent(true);
  Refresh();
}

void SyncReptWin::setToolTips() { setControlToolTips(kToolTips); }

void SyncReptWin::loadReport() {
  if (path_.empty() || !list_) return;
  shown_.clear();
  // Whole lines, however long: a line is never cut into items.
  std::ifstream in(path_, std::ios::binary);
  for (std::string line; in && std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    // A file name that is no UTF-8 shows with its stray bytes marked,
    // never as a blank item nor as the name of another file.
    if (isSyncReportLineShown(line, filters_)) shown_.push_back(shownName(syncReportItemText(line)));
  }
  list_->SetItemCount(static_cast<long>(shown_.size()));
  // As wide as the widest line (at the desktop's text size), so that the
  // list scrolls to the end of every line; never narrower than the list.
  const int margin = 4 * list_->GetCharWidth();
  list_->SetColumnWidth(0, std::max(list_->GetClientSize().x, widestLine(*list_, shown_) + margin));
  list_->Refresh();
}

void SyncReptWin::toggleFilter(int index) {
  bool& on = filters_.at(index);
  on = !on;
  showCheckState(control<WButton>(FilterSummary + index), on);
  loadReport();
}

bool SyncReptWin::saveCopy() {
  if (path_.empty()) return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::optional<std::string> chosen = saveNameChooser()(this, syncReportCopyName(local));
  if (!chosen || chosen->empty()) return false;
  const std::string target = withTextExtension(*chosen);
  // The system dialog asked about the name as typed; a name that only got
  // its extension here is asked about now.
  if (target != *chosen && std::filesystem::exists(target)) {
    const std::string question = syncText(kTextReplaceReportCopy, {target});
    if (showWarningDlg(kNoTextId, kTextSyncTitle, 5, nullptr, question.c_str(), nullptr, nullptr, nullptr) != IDYES)
      return true;
  }
  std::string data, error;
  errno = 0;
  if (!platform::readWholeFile(path_, &data, &error) || !platform::writeFileAtomically(target, data, &error)) {
    const int code = errno != 0 ? errno : EIO;
    reportError(__FILE__, __LINE__, target.c_str(), nullptr, nullptr, 3, code);
  }
  return true;
}

SyncReptWin* openSyncReport(const std::string& path, wxWindow* beside) {
  auto* window = new SyncReptWin(nullptr);
  if (!window->Create()) {
    window->Destroy();
    return nullptr;
  }
  window->setFile(path);
  if (beside) {
    const wxRect parent = beside->GetScreenRect();
    const wxSize size = window->GetSize();
    window->Move(parent.GetRight() + 20 - size.x, parent.GetBottom() + 20 - size.y);
  }
  window->Show();
  window->Raise();
  window->loadReport();
  return window;
}
