// The main window's texts and tooltips, all from the language module, so
// that a change of language redraws the whole window at once.
#include <algorithm>
#include <vector>

#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "core/brisvane_app.h"
#include "core/status_line.h"
#include "kit/button_row.h"
#include "kit/date_picker.h"
#include "kit/lang_window.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_texts.h"

using namespace mainids;

namespace {

// {control, string} pairs of the captions.
constexpr int kCaptions[][2] = {
    {1111, 7},  {1112, 11}, {1193, 10}, {1036, 12}, {1016, 5},  {1118, 14}, {1019, 16}, {1012, 17},
    {1010, 18}, {1014, 19}, {1017, 20}, {1022, 21}, {1025, 22}, {1026, 23}, {1028, 24}, {1029, 26},
    {1030, 27}, {1031, 28}, {1032, 29}, {1035, 30}, {1043, 31}, {1062, 107}};

// The tooltips that don't depend on a state.
constexpr int kFixedToolTips[][2] = {
    {1027, 155}, {1039, 156}, {1111, 158}, {1117, 338}, {1193, 160}, {1112, 161}, {1068, 162}, {1101, 163},
    {1103, 166}, {1121, 172}, {1044, 177}, {1045, 178}, {1046, 179}, {1069, 180}, {1070, 181}, {1071, 182},
    {1067, 183}, {1010, 186}, {1012, 187}, {1014, 188}, {1017, 189}, {1022, 190}, {1025, 199}, {1033, 184},
    {1026, 184}, {1034, 185}, {1028, 185}, {1030, 191}, {1021, 191}, {1031, 192}, {1024, 192}, {1018, 193},
    {1019, 193}, {1040, 194}, {1043, 194}, {1113, 195}, {1114, 196}, {1115, 197}, {1062, 201}, {1123, 200}};

constexpr int kHeaderGap = 10;
// The header row's buttons as the skin draws them.
constexpr int kHeaderRowHeight = 28, kSourcesButtonWidth = 100;
// The welcome page's check box as the skin draws it, and its page's margin.
constexpr int kHideSplashToggleWidth = 300, kHideSplashToggleHeight = 24, kPageMargin = 24;
// The criteria panel's controls stand this far in from its frame; the
// advanced criteria's opener is a row this high.
constexpr int kPanelInset = 12, kAdvancedRowHeight = 24;

}  // namespace

void CBrisvaneDlg::setTexts() {
  const LangWindowText texts;
  // 1: captions, the period list, the tooltips.
  for (const auto& [id, text] : kCaptions) {
    if (auto* button = control<WButton>(id)) texts.SetButtonText(button, static_cast<std::uint32_t>(text));
  }
  fillPeriodCombo();
  if (auto* period = control<WCombo>(Period)) period->ShowKey(criteria_.PeriodKey);
  for (int id : {DateFrom, DateTo}) {
    if (auto* picker = control<WDatePicker>(id)) picker->refreshText();
  }
  layoutAdvancedRows();
  // The language may have been chosen elsewhere (the options dialog): the
  // list shows the one in use.
  languageCode_ = getUILanguage();
  if (auto* language = control<WCombo>(Language)) language->ShowKey(languageCode_.c_str());
  setToolTips();

  // 2: the trees' root folders.
  setTreeRootTexts();

  // 3-6: the page picture, the header row, the view mode, the panel title.
  showPageOfIndex();
  centrePanelTitle();
  fitAdvancedButton();

  // 7: the status lines start empty; the result count and the version they
  // showed are written again at once in the language now in use (the lines
  // are posted: these come after the emptied ones).
  const bool countShown = !isBlankStatusLine(statusTexts_[0]);
  const bool versionShown = statusTexts_[1].ends_with(": " + theApp.getVersionText());
  for (unsigned line = 0; line < 4; ++line) setStatusLine("", line);
  if (countShown) {
    setStatusLine(resultCountText(resultCount_, theApp.settings.getMaxNumResultFiles(), LangString()).c_str(), 0);
  }
  if (versionShown) setStatusLine(versionStatusText(theApp.getVersionText(), LangString()).c_str(), 1);

  // 8.
  anchor().refreshRects();
  Refresh();
  Update();
}

void CBrisvaneDlg::showPageOfIndex() {
  int mode = viewMode_;
  const int pictureId = theApp.getMainPictureBmp(&mode);
  mainPicture_ = Skin::bitmap(pictureId);
  viewMode_ = mode;
  if (!mainPicture_.IsOk()) showBoxAsChild(3, 147, 146);
  alignHeaderButtons();
  fitHideSplashToggle();
  placeLanguageLabel();
  SetViewMode();
}

void CBrisvaneDlg::fitHideSplashToggle() {
  auto* toggle = control<WButton>(HideSplashToggle);
  if (!toggle) return;
  // As wide as its box and words need, at least as the skin draws it, up
  // to the page's right margin; as high as the skin's row. A caption still
  // too wide is cut, whole in its tip.
  toggle->SetFixedSize(true);
  toggle->SetSize(toggle->GetSize().x, std::min(kHideSplashToggleHeight, toggle->GetSize().y));
  const int room = gridRect().GetRight() + 1 - kPageMargin - toggle->GetPosition().x;
  const int wanted = std::max(kHideSplashToggleWidth, toggle->SizeToContent(false).width);
  toggle->SetSize(std::max(0, std::min(wanted, room)), toggle->GetSize().y);
}

void CBrisvaneDlg::alignHeaderButtons() {
  const wxWindow* tray = FindWindow(TrayButton);
  if (!tray) return;
  const int rightEdge = tray->GetPosition().x;
  // The row's buttons share one middle line, that of the sources menu, and
  // its height, no more than the skin's header row gives them.
  const wxWindow* sources = FindWindow(SourcesMenu);
  const int rowHeight = std::min(kHeaderRowHeight, sources ? sources->GetSize().y : kHeaderRowHeight);
  const int middle = sources ? sources->GetRect().y + rowHeight / 2 : 18;
  const int ids[] = {Info, SyncPairs, SourcesMenu};
  std::vector<WButton*> buttons;
  std::vector<int> wanted;
  for (int id : ids) {
    auto* button = control<WButton>(id);
    if (!button) continue;
    // The row, not the caption, sizes the button: its caption keeps within
    // the row's height, and within its width (whole in its tip).
    button->SetFixedSize(true);
    button->SetSize(button->GetSize().x, rowHeight);
    // As wide as its picture and caption; the sources menu at least as wide
    // as the skin draws it.
    const int content = button->SizeToContent(false).width;
    wanted.push_back(id == SourcesMenu ? std::max(kSourcesButtonWidth, content) : content);
    buttons.push_back(button);
  }
  // From the tray button leftwards to the run mode's badge, or the window's
  // edge: when the row is too narrow the widest captions give way.
  int leftEdge = kHeaderGap;
  if (const wxWindow* badge = FindWindow(RunModeBadge); badge && badge->IsShown())
    leftEdge = badge->GetRect().GetRight() + 1 + kHeaderGap;
  const int gaps = static_cast<int>(buttons.size()) * kHeaderGap;
  const std::vector<int> widths = shareRowWidths(wanted, std::max(0, rightEdge - leftEdge - gaps));
  int x = rightEdge;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    x -= kHeaderGap + widths[i];
    buttons[i]->SetSize(x, std::max(0, middle - rowHeight / 2), widths[i], rowHeight);
  }
}

void CBrisvaneDlg::fitAdvancedButton() {
  auto* advanced = control<WButton>(AdvancedButton);
  if (!advanced) return;
  // Its caption grows the button, but never past the criteria panel's
  // frame: a caption too wide for the panel's inner width keeps to that
  // width and to the row's height, in a font the row holds, cut with its
  // whole text in the tip if it is still too wide.
  const int inner = kMainPanel.width - 2 * kPanelInset;
  if (advanced->GetPosition().x + advanced->GetSize().x <= kMainPanel.left + kPanelInset + inner) return;
  advanced->SetFixedSize(true);
  advanced->SetSize(inner, kAdvancedRowHeight);
  advanced->Refresh();
}

void CBrisvaneDlg::centrePanelTitle() {
  const wxWindow* left = FindWindow(1054);
  const wxWindow* right = FindWindow(1055);
  auto* title = control<WButton>(PanelTitle);
  if (!left || !right || !title) return;
  const int from = left->GetPosition().x, to = right->GetRect().GetRight() + 1;
  const wxRect fit = title->SizeToContent(false);
  const int width = std::min(fit.width, to - from);
  title->SetSize((from + to - width) / 2, title->GetPosition().y, width, title->GetSize().y);
}

void CBrisvaneDlg::setToolTips() {
  const LangWindowText texts;
  for (wxWindow* child : GetChildren()) {
    if (child->GetId() >= StatusLine0 && child->GetId() < StatusLine0 + 4) continue;  // their text's tip
    child->UnsetToolTip();
  }
  for (const auto& [id, text] : kFixedToolTips) {
    if (wxWindow* window = FindWindow(id)) texts.AddToolTip(window, static_cast<std::uint32_t>(text));
  }
  const std::pair<int, int> flagged[] = {
      {SearchButton, searchStoppedByButton_ ? 154 : 153},
      {MaximizeButton, maximised_ ? 164 : 165},
      {AdvancedButton, advancedOpen_ ? 169 : 168},
      {ContextMode, contextMode_ ? 171 : 170},
      {SavedSearchTab, savedSearchesShown_ ? 174 : 173},
      {FixedSelectionTab, fixedSelectionsShown_ ? 176 : 175}};
  for (auto [id, text] : flagged) {
    if (wxWindow* window = FindWindow(id)) texts.AddToolTip(window, static_cast<std::uint32_t>(text));
  }
  // The criteria boxes show their own text, however long.
  for (int id : {AllWords, ExactPhrase, AnyWord, NoneOfThoseWords, FileName, Period}) updateTextToolTip(id);
}

void CBrisvaneDlg::updateTextToolTip(int id) {
  wxWindow* window = FindWindow(id);
  if (!window) return;
  const wxString text = window->GetLabel();
  if (auto* edit = control<WEdit>(id)) {
    // The tip is there to read a long entry whole: a text the box shows
    // whole gets none, rather than a copy over the controls below it.
    const wxString value = edit->GetValue();
    const bool cut = !value.empty() && edit->GetSizeFromTextSize(edit->GetTextExtent(value).x).x > edit->GetSize().x;
    if (!cut) {
      edit->UnsetToolTip();
    } else if (edit->GetToolTipText() != value) {
      edit->SetToolTip(value);
    }
    return;
  }
  if (auto* combo = control<WCombo>(id)) {
    combo->SetToolTip(combo->GetValue());
    return;
  }
  window->SetToolTip(text);
}
