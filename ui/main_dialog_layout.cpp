// The controls of the main window and where they stand at start-up, in
// pixels of the client area of the window's start-up size.
#include <algorithm>
#include <tuple>

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "core/brisvane_app.h"
#include "core/run_mode.h"
#include "core/app_paths.h"
#include "kit/shown_text.h"
#include "kit/lang_window.h"
#include "kit/date_picker.h"
#include "kit/desktop_text.h"
#include "kit/skin.h"
#include "kit/text_wrap.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include "kit/wsizer.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_layout.h"

using namespace mainids;

namespace {

// How much smaller, in points, each try of a status line's font is.
constexpr double kStatusFontStep = 0.5;

}  // namespace

void CBrisvaneDlg::createControls() {
  const wxSize client = GetClientSize();
  const int cw = client.x, ch = client.y;
  const MainPanelGeometry& p = kMainPanel;
  auto button = [this](int id, int x, int y, int w, int h, const char* text = "") {
    return new WButton(this, id, text, wxPoint(x, y), wxSize(w, h));
  };
  auto label = [&](int id, int x, int y, int w, int h) {
    WButton* b = button(id, x, y, w, h);
    b->SetFlat();
    b->SetHotLook(false);
    b->SetTakesFocus(false);
    b->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    b->SetTextFont(-12, 400);
    b->SetFixedSize(true);  // the layout, not the text, sizes a label
    return b;
  };
  auto edit = [this](int id, int x, int y, int w, int h) {
    return new WEdit(this, id, wxPoint(x, y), wxSize(w, h), wxTE_PROCESS_ENTER);
  };

  // Header row, right to left, and the row under it.
  button(CloseButton, cw - 26, 8, 18, 18);
  button(MaximizeButton, cw - 48, 8, 18, 18);
  button(TrayButton, cw - 70, 8, 18, 18);
  button(Info, cw - 170, 2, 90, 28);
  button(SyncPairs, cw - 280, 2, 100, 28);
  button(SourcesMenu, cw - 390, 2, 100, 28);
  button(NewExternalSource, cw - 420, 4, 24, 24);
  button(Contexts, cw - 32, 38, 24, 22);
  button(ContextMode, cw - 60, 38, 24, 22);
  // The language list stands on the grid's top, under the header row,
  // whatever height the desktop gives a list; its label beside it.
  auto* language = new WCombo(this, Language, wxPoint(cw - 186, 36), wxSize(120, -1));
  language->Move(language->GetPosition().x, p.top - language->GetSize().y);
  label(LanguageLabel, cw - 330, language->GetPosition().y + (language->GetSize().y - 22) / 2, 140, 22)
      ->SetTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  for (int id : {LanguageES, LanguageFR, LanguageEN}) button(id, 8, 36, 20, 14)->Hide();
  button(RunModeBadge, 8, 8, 48, 48);

  // The criteria panel: its frame pieces, its title and the basic criteria.
  const int x0 = p.left, y0 = p.top, pw = p.width;
  button(1048, x0, y0, 16, 16);
  button(1049, x0 + pw - 16, y0, 16, 16);
  button(1054, x0 + 16, y0, 40, 16);
  button(1055, x0 + pw - 56, y0, 40, 16);
  button(1052, x0, y0 + p.closedHeight - 16, 16, 16);
  button(1053, x0 + pw - 16, y0 + p.closedHeight - 16, 16, 16);
  button(1056, x0 + 16, y0 + p.closedHeight - 16, pw - 32, 16);
  button(1050, x0, y0 + p.openHeight - 16, 16, 16);
  button(1051, x0 + pw - 16, y0 + p.openHeight - 16, 16, 16);
  button(1057, x0 + 16, y0 + p.openHeight - 16, pw - 32, 16);
  button(1058, x0 + 16, y0, 40, 16);
  button(1059, x0 + pw - 56, y0, 40, 16);
  WButton* title = label(PanelTitle, x0 + 40, y0 + 4, pw - 80, 22);
  title->SetTextFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  title->SetTextFont(-14, 700);
  title->SetFixedSize(true);
  const int ix = x0 + 12, iw = pw - 24;
  label(AllWordsLabel, ix, y0 + 32, iw, 18);
  edit(AllWords, ix, y0 + 52, iw, 28);
  button(FuzzyToggle, ix, y0 + 88, 18, 18);
  label(FuzzyLabel, ix + 22, y0 + 87, iw - 22, 20);
  button(ExternalToggle, ix, y0 + 110, 18, 18);
  label(ExternalLabel, ix + 22, y0 + 109, iw - 22, 20);
  button(SearchButton, ix, y0 + 138, 96, 36);
  button(NewSearch, ix + 104, y0 + 140, 32, 32);
  button(SaveSearch, ix + 142, y0 + 140, 32, 32);
  button(AdvancedButton, ix, y0 + 182, iw, 24);

  // The advanced panel: a label and its control on each row.
  int y = y0 + p.advancedTop;
  const int lw = 120, cx = ix + lw + 4, cwidth = iw - lw - 4;
  const std::pair<int, int> textRows[] = {{1012, ExactPhrase}, {1014, AnyWord}, {1017, NoneOfThoseWords},
                                          {1022, FileName}};
  for (const auto& [labelId, editId] : textRows) {
    label(labelId, ix, y, lw, 24);
    edit(editId, cx, y, cwidth, 24);
    y += p.rowHeight;
  }
  label(1025, ix, y, lw, 24);
  new WCombo(this, Period, wxPoint(cx, y), wxSize(cwidth, -1));
  y += p.rowHeight;
  label(1026, ix, y, lw, 24);
  new WDatePicker(this, DateFrom, wxPoint(cx, y), wxSize(cwidth, 24));
  y += p.rowHeight;
  label(1028, ix, y, lw, 24);
  new WDatePicker(this, DateTo, wxPoint(cx, y), wxSize(cwidth, 24));
  y += p.rowHeight;
  label(1029, ix, y, lw - 40, 24);
  label(1030, ix + lw - 40, y, 40, 24)->SetTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  new WEditNum(this, SizeFrom, wxPoint(cx, y), wxSize(64, 24));
  label(1032, cx + 68, y, 40, 24);
  y += p.rowHeight;
  label(1031, ix + lw - 40, y, 40, 24)->SetTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  new WEditNum(this, SizeTo, wxPoint(cx, y), wxSize(64, 24));
  label(1035, cx + 68, y, 40, 24);

  // The results grid, the trees beside it and their buttons.
  const wxRect g(p.gridLeft, y0, cw - 8 - p.gridLeft, ch - p.statusStrip - y0);
  new WGridReport(this, Grid, g);
  button(FolderHelp, g.x - 22, g.y + 80, 17, 16);
  const auto tabs = treeTabRects(g.x - 22, g.y, g.GetBottom() + 1);
  button(SavedSearchTab, tabs[0].x, tabs[0].y, tabs[0].width, tabs[0].height);
  button(FixedSelectionTab, tabs[1].x, tabs[1].y, tabs[1].width, tabs[1].height);
  const long treeStyle = wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_SINGLE | wxBORDER_SIMPLE;
  new wxTreeCtrl(this, SavedSearchTree, g.GetTopLeft(), wxSize(130, g.height), treeStyle);
  new wxTreeCtrl(this, FixedSelectionTree, g.GetTopLeft(), wxSize(130, g.height), treeStyle);
  new WSizer(this, TreeSizer, wxPoint(g.x + 130, g.y), wxSize(5, g.height));
  int bx = g.x;
  for (int id : {NewSearchFolder, DeleteSavedSearch, RenameSavedSearch}) button(id, bx, g.y - 26, 24, 24), bx += 26;
  bx = g.x;
  for (int id : {NewFixedFolder, DeleteFixed, RenameFixed, AddFixedFiles}) button(id, bx, g.y - 26, 24, 24), bx += 26;
  button(ForceIndexUpdate, cw - 30, ch - 27, 22, 22);
  // The media preview's area (placed when a video shows).
  button(MediaPreview, p.left, ch - p.statusStrip - 204, p.width, 204);

  // The picture pages' buttons, over the rows the page picture draws for
  // them (from 40 pixels in to 56 before its right edge), so that the
  // whole drawn row answers the mouse and the focus frame goes round it.
  const int row = 560 - 40 - 56;
  button(HideSplashToggle, g.x + 24, g.GetBottom() - 40, 300, 24);
  button(BuildIndex, g.x + 40, g.y + 300, row, 40);
  button(NewLocalSource, g.x + 40, g.y + 350, row, 40);
  button(Options, g.x + 40, g.y + 400, 240, 40);
  button(NewExternalSourcePage, g.x + 40, g.y + 300, row, 40);
  button(ExternalSources, g.x + 40, g.y + 350, row, 40);

  // The status lines.
  for (int line = 0; line < 4; ++line) {
    statusLines_[line] = new wxStaticText(this, StatusLine0 + line, " ", wxDefaultPosition, wxDefaultSize,
                                          wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  }
}

namespace {

// Sets a skinned button's images; flat buttons draw no edges.
void images(WButton* b, int normal, int hot, std::uint32_t key, int altNormal = -1, int altHot = -1) {
  if (!b) return;
  if (altNormal >= 0) {
    b->SetFlatBitmapsAlt(normal, hot, -1, key, altNormal, altHot, -1);
  } else {
    b->SetBitmaps(normal, hot, -1, key);
  }
}

// The button takes the size of its picture, keeping its top-left corner.
void fitToPicture(WButton* b, int bitmapId) {
  const wxImage image = Skin::image(bitmapId);
  if (b && image.IsOk()) b->SetSize(image.GetWidth(), image.GetHeight());
}

}  // namespace

void CBrisvaneDlg::setUpButtons() {
  auto b = [this](int id) { return control<WButton>(id); };
  for (auto [id, image] : std::initializer_list<std::pair<int, int>>{
           {1048, 516}, {1049, 517}, {1052, 513}, {1053, 514}, {1050, 513}, {1051, 514}, {1054, 510},
           {1055, 510}, {1056, 318}, {1057, 318}, {1058, 316}, {1059, 315}}) {
    if (WButton* piece = b(id)) {
      piece->SetFlatBitmaps(image, kGreenKey);
      piece->SetFlat();
      piece->SetHotLook(false);
      piece->SetTakesFocus(false);
    }
  }
  for (int id : {1050, 1051, 1057, 1058, 1059}) b(id)->Hide();

  const std::pair<int, int> windowButtons[] = {{CloseButton, 130}, {MaximizeButton, 133}, {TrayButton, 131}};
  for (auto [id, image] : windowButtons) {
    images(b(id), image, -1, kGreenKey);
    b(id)->SetHoverCursor(IDC_HAND);
    fitToPicture(b(id), image);
  }
  // The header row keeps its right edge where the template put it.
  if (WButton* close = b(CloseButton)) close->Move(GetClientSize().x - 8 - close->GetSize().x, close->GetPosition().y);
  if (WButton* max = b(MaximizeButton)) max->Move(b(CloseButton)->GetPosition().x - 4 - max->GetSize().x, 8);
  if (WButton* tray = b(TrayButton)) tray->Move(b(MaximizeButton)->GetPosition().x - 4 - tray->GetSize().x, 8);

  struct Look {
    int id, normal, hot, altNormal, altHot;
    std::uint32_t key;
    bool flat;
  };
  const Look looks[] = {
      {SourcesMenu, 373, 374, 368, 369, kMagentaKey, false},
      {NewExternalSource, 559, 560, -1, -1, kMagentaKey, true},
      {SyncPairs, 439, 441, 440, 442, kMagentaKey, false},
      {Info, 389, 390, 358, 359, kMagentaKey, false},
      {NewSearchFolder, 401, 403, 402, 404, kMagentaKey, false},
      {NewFixedFolder, 401, 403, 402, 404, kMagentaKey, false},
      {DeleteSavedSearch, 405, 407, 406, 408, kMagentaKey, false},
      {DeleteFixed, 405, 407, 406, 408, kMagentaKey, false},
      {RenameSavedSearch, 443, 445, 444, 446, kMagentaKey, false},
      {RenameFixed, 443, 445, 444, 446, kMagentaKey, false},
      {AddFixedFiles, 620, 619, -1, -1, kMagentaKey, false},
      {ForceIndexUpdate, 592, 591, -1, -1, kMagentaKey, false},
      {Contexts, 575, 573, -1, -1, kMagentaKey, false},
      {SearchButton, 506, 507, -1, -1, kMagentaKey, true},
      {LanguageES, 153, -1, -1, -1, kGreenKey, false},
      {LanguageFR, 154, -1, -1, -1, kGreenKey, false},
      {LanguageEN, 152, -1, -1, -1, kGreenKey, false},
      {SaveSearch, 503, 504, -1, -1, kMagentaKey, true},
      {NewSearch, 387, 388, 365, 366, kMagentaKey, true},
      {BuildIndex, 397, 399, 398, 400, kMagentaKey, false},
      {NewLocalSource, 393, 395, 394, 396, kMagentaKey, false},
      {Options, 385, 386, 371, 372, kMagentaKey, false},
      {NewExternalSourcePage, 559, 560, -1, -1, kMagentaKey, false},
      {ExternalSources, 567, 568, -1, -1, kMagentaKey, false},
      {FolderHelp, 622, 624, 626, 625, kMagentaKey, true},
  };
  for (const Look& look : looks) {
    WButton* button = b(look.id);
    if (!button) continue;
    images(button, look.normal, look.hot, look.key, look.altNormal, look.altHot);
    button->SetHoverCursor(IDC_HAND);
    if (look.flat) button->SetFlat();
  }
  for (int id : {SearchButton, NewSearch, SaveSearch}) fitToPicture(b(id), id == SearchButton ? 506 : id == NewSearch ? 387 : 503);
  if (WButton* save = b(SaveSearch)) save->Move(b(NewSearch)->GetRect().GetRight() + 6, save->GetPosition().y);
  for (int id : {NewExternalSource, NewSearchFolder, DeleteSavedSearch, RenameSavedSearch, NewFixedFolder,
                 DeleteFixed, RenameFixed, AddFixedFiles, ForceIndexUpdate, Contexts}) {
    b(id)->Hide();
  }
  images(b(ContextMode), contextMode_ ? 588 : 590, contextMode_ ? 589 : 587, kMagentaKey);
  b(ContextMode)->SetHoverCursor(IDC_HAND);
  if (WButton* badge = b(RunModeBadge)) {
    const int image = isU3Mode() ? 621 : 716;
    images(badge, image, image, kMagentaKey);
    badge->SetHotLook(false);
    badge->SetTakesFocus(false);
    fitToPicture(badge, image);
    badge->Show(isU3Mode() || isPortableMode());
  }
  for (int id : {SyncPairs, Info}) b(id)->SizeToContent(true);
  if (isDataFolderReadOnly(false)) b(SaveSearch)->Hide();
  images(b(AdvancedButton), hasCriteria() ? 332 : 310, -1, kGreenKey);
  b(AdvancedButton)->SetHoverCursor(IDC_HAND);
  b(AdvancedButton)->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  for (int id : {HideSplashToggle}) {
    images(b(id), 217, -1, kGreenKey);
    b(id)->SetHoverCursor(IDC_HAND);
    b(id)->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  updateHideSplashBtn();
  images(b(SavedSearchTab), savedSearchesShown_ ? 226 : 227, -1, kMagentaKey);
  images(b(FixedSelectionTab), fixedSelectionsShown_ ? 617 : 618, -1, kMagentaKey);
  for (int id : {SavedSearchTab, FixedSelectionTab}) {
    b(id)->SetSqueezesPicture(true);
    b(id)->SetFlat();
    b(id)->SetHoverCursor(IDC_HAND);
  }
  for (int id : {FuzzyToggle, ExternalToggle, FuzzyLabel, ExternalLabel}) b(id)->SetHoverCursor(IDC_HAND);
  for (int id : {HideSplashToggle, BuildIndex, NewLocalSource, Options, NewExternalSourcePage, ExternalSources})
    b(id)->Hide();
}

void CBrisvaneDlg::setUpStatusLines() {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // On the skin's bottom colour whatever the desktop's theme: the text
  // colour goes with it, not with the theme's (light in a dark theme).
  const wxColour textColour = readableTextOn(surfaceColours().bottom);
  for (wxStaticText* line : statusLines_) {
    line->SetFont(font);
    line->SetForegroundColour(textColour);
    line->SetLabel(" ");
    line->Show();
  }
  layoutStatusLines(gridRect());
}

void CBrisvaneDlg::layoutStatusLines(const wxRect& grid) {
  std::array<wxString, 4> texts;
  std::array<int, 4> needed{};
  const wxFont desktopFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // Each text is first measured in the desktop's font. A line's font is
  // set only when it changes: setting it lays the window out again, which
  // comes back here.
  wxMemoryDC dc;
  dc.SetFont(desktopFont);
  for (int line = 0; line < 4; ++line) {
    if (!statusLines_[line]) continue;
    texts[line] = shownText(statusTexts_[line].empty() ? std::string(" ") : statusTexts_[line]);
    needed[line] = dc.GetTextExtent(texts[line]).x + 4;
  }
  const auto rects = statusLineRects(grid, GetClientSize().y, needed);
  for (int line = 0; line < 4; ++line) {
    wxStaticText* control = statusLines_[line];
    if (!control) continue;
    // A text too long for its line takes a second one where the strip is
    // high enough; the text block is centred in the strip's height.
    wxString shown = texts[line];
    int lines = 1;
    const int lineHeight = dc.GetCharHeight();
    wxRect r = rects[line];
    wxFont font = desktopFont;
    if (needed[line] > r.width && r.height >= 2 * lineHeight) {
      // Words stay whole: the lines break at blanks only, and a slash
      // between blanks ("1.03 / 4218") binds its neighbours. A word wider
      // than the line leaves the text on one line, its end cut with an
      // ellipsis.
      wxString bound = texts[line];
      bound.Replace(" / ", wxString::FromUTF8("\u00A0/\u00A0"));
      bool wordsFit = true;
      for (const wxString& word : wxSplit(bound, ' ', '\0'))
        wordsFit = wordsFit && dc.GetTextExtent(word).x <= r.width - 4;
      const std::vector<wxString> wrapped =
          wordsFit ? wrapTextLines(dc, bound, std::max(1, r.width - 4)) : std::vector<wxString>{};
      if (wrapped.size() >= 2) {
        lines = 2;
        shown = wrapped[0] + "\n" + wrapped[1];
        for (std::size_t k = 2; k < wrapped.size(); ++k) shown += " " + wrapped[k];
      }
    }
    // A text that takes neither one line nor two at the desktop's size
    // shows in a smaller font, down to the standard desktop's size, before
    // its end is cut.
    if (lines == 1 && needed[line] > r.width) {
      const double points = desktopFont.GetFractionalPointSize();
      const double least = points / desktopTextScale();
      for (double size = points - kStatusFontStep; size >= least - 0.01; size -= kStatusFontStep) {
        font.SetFractionalPointSize(size);
        dc.SetFont(font);
        if (dc.GetTextExtent(shown).x + 4 <= r.width) break;
      }
      dc.SetFont(desktopFont);
    }
    if (control->GetFont() != font) control->SetFont(font);
    // Its '&' shows as itself (a file's name), not as a key's mark.
    if (control->GetLabelText() != shown) control->SetLabelText(shown);
    const int textHeight = lines * control->GetCharHeight() + 2;
    r.y += std::max(0, (r.height - textHeight) / 2);
    r.height = std::min(r.height, textHeight);
    control->SetSize(r);
    control->Show();
  }
}

void CBrisvaneDlg::setUpTrees() {
  const wxRect g = gridRect();
  const wxBitmap strip = Skin::bitmap(241, kGreenKey);
  for (int i = 0; i < 24; ++i) {
    const wxBitmap image = Skin::stripImage(241, i, 18);
    savedSearchImages_.Add(image.IsOk() ? image : wxBitmap(18, 16));
    fixedSelectionImages_.Add(image.IsOk() ? image : wxBitmap(18, 16));
  }
  const std::pair<int, long> trees[] = {
      {SavedSearchTree, static_cast<long>(theApp.settings.getWindowPositionFoldersTreeWidth())},
      {FixedSelectionTree, static_cast<long>(theApp.settings.getWindowPositionFixedSelTreeWidth())}};
  for (auto [id, stored] : trees) {
    auto* tree = control<wxTreeCtrl>(id);
    if (!tree) continue;
    const int width = clampTreeWidth(static_cast<int>(stored), g.width);
    tree->SetSize(g.x, g.y, width, g.height);
    tree->SetImageList(id == SavedSearchTree ? &savedSearchImages_ : &fixedSelectionImages_);
    tree->Bind(wxEVT_MOTION, &CBrisvaneDlg::onTreeMotion, this);
    tree->Hide();
  }
  loadTrees();
  if (auto* sizer = control<WSizer>(TreeSizer)) {
    sizer->SetSize(control<wxTreeCtrl>(SavedSearchTree)->GetRect().GetRight() + 1, g.y, 5, g.height);
    sizer->Hide();
    sizer->SetNeighbours(SavedSearchTree, Grid,
                         [this](bool dragging, wxWindow* left, wxWindow* right) { onSizerMoved(dragging, left, right); });
  }
}

void CBrisvaneDlg::registerAnchors() {
  ControlAnchor& a = anchor();
  const std::uint32_t topRight = ControlAnchor::Top | ControlAnchor::Right;
  for (int id : {CloseButton, MaximizeButton, TrayButton, SourcesMenu, NewExternalSource, Language, LanguageLabel,
                 SyncPairs, Info, ContextMode, Contexts}) {
    a.addControl(id, topRight);
  }
  a.addControl(ForceIndexUpdate, ControlAnchor::Right | ControlAnchor::Bottom);
  const std::uint32_t stay = ControlAnchor::Top | ControlAnchor::Left;
  for (int id : {RunModeBadge, SearchButton, AllWords}) a.addControl(id, stay);
  for (int id : {SavedSearchTree, FixedSelectionTree, TreeSizer})
    a.addControl(id, ControlAnchor::Left | ControlAnchor::Top | ControlAnchor::Bottom);
  a.addControl(Grid, ControlAnchor::Left | ControlAnchor::Top | ControlAnchor::Right | ControlAnchor::Bottom);
}

wxRect CBrisvaneDlg::gridRect() const {
  if (const wxWindow* g = FindWindow(Grid)) return g->GetRect();
  return wxRect(GetClientSize());
}

void CBrisvaneDlg::layoutAdvancedRows() {
  // The labels' column is as wide as the longest label of the language
  // shown, so that no label is cut; the controls take the rest of the row.
  // The period list, whose names are the panel's longest texts, has the
  // panel's whole width under its label.
  const MainPanelGeometry& p = kMainPanel;
  const int ix = p.left + 12, iw = p.width - 24;
  auto words = [this](int id) {
    const auto* label = control<WButton>(id);
    return label ? label->CaptionExtent(1 << 20).x + 6 : 0;
  };
  int column = 0;
  for (int id : {1012, 1014, 1017, 1022, 1026, 1028}) column = std::max(column, words(id));
  const int fromWidth = std::max(words(1030), words(1031));
  column = std::clamp(std::max(column, words(1029) + 4 + fromWidth), 60, iw - 96);
  const int cx = ix + column + 4, cwidth = iw - column - 4;

  // The rows from the top of the advanced panel down, each as high as its
  // tallest control, the labels centred on their controls; the spare
  // height of the panel goes between the rows.
  struct Row {
    int label;      // 0: none
    int control;    // 0: none
    bool wide;      // the control under the label, at the panel's width
  };
  const Row rows[] = {{1012, ExactPhrase, false}, {1014, AnyWord, false},  {1017, NoneOfThoseWords, false},
                      {1022, FileName, false},    {1025, 0, false},        {0, Period, true},
                      {1026, DateFrom, false},    {1028, DateTo, false},   {1029, SizeFrom, false},
                      {0, SizeTo, false}};
  constexpr int kLabelHeight = 24, kTitleHeight = 17;
  auto heightOf = [&](const Row& row) {
    int h = row.control == 0 ? kTitleHeight : kLabelHeight;
    if (const wxWindow* box = row.control ? FindWindow(row.control) : nullptr) h = std::max(h, box->GetSize().y);
    return h;
  };
  const int top = p.top + p.advancedTop - 8, bottom = p.top + p.openHeight - 16;
  int used = 0;
  for (const Row& row : rows) used += heightOf(row);
  const int gaps = static_cast<int>(std::size(rows)) - 1;
  const int gap = std::clamp((bottom - top - used) / gaps, 0, 4);
  int y = top;
  for (const Row& row : rows) {
    const int h = heightOf(row);
    wxWindow* box = row.control ? FindWindow(row.control) : nullptr;
    if (row.wide && box) {
      box->SetSize(ix, y, iw, box->GetSize().y);
    } else if (box) {
      box->SetSize(cx, y + (h - box->GetSize().y) / 2, row.control == SizeFrom || row.control == SizeTo ? 64 : cwidth,
                   box->GetSize().y);
    }
    if (wxWindow* label = row.label ? FindWindow(row.label) : nullptr) {
      const int lh = row.control ? kLabelHeight : kTitleHeight;
      const int width = !row.control ? iw : row.control == SizeFrom ? column - fromWidth - 4 : column;
      label->SetSize(ix, y + (h - lh) / 2, std::max(0, width), lh);
    }
    // The size rows: "from" and "to" right-aligned against their boxes,
    // their units after them.
    if (row.control == SizeFrom || row.control == SizeTo) {
      const int fromId = row.control == SizeFrom ? 1030 : 1031, unitId = row.control == SizeFrom ? 1032 : 1035;
      if (wxWindow* from = FindWindow(fromId)) from->SetSize(cx - 4 - fromWidth, y + (h - kLabelHeight) / 2, fromWidth, kLabelHeight);
      if (wxWindow* unit = FindWindow(unitId); unit && box) {
        unit->SetSize(box->GetRect().GetRight() + 5, y + (h - kLabelHeight) / 2, std::max(words(unitId), 24), kLabelHeight);
      }
    }
    y += h + gap;
  }
}
