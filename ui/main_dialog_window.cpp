// The main window's behaviour: painting its skin, sizing with its minimum
// sizes, resizing by its edges, maximising to the work area, the tray, the
// keyboard filter and the view modes.
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/eventfilter.h>
#include <wx/dcmemory.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "core/app_paths.h"
#include "kit/warning_dlg.h"
#include "core/run_mode.h"
#include "index/live/index_thread.h"
#include "kit/lang_window.h"
#include "kit/monitor_areas.h"
#include "kit/skin.h"
#include "kit/system_tray.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "kit/date_picker.h"
#include "ui/main_window_texts.h"
#include "ui/view_modes.h"

using namespace mainids;

namespace {

// Watches, from its making to stop(), for a key or mouse button pressed
// anywhere in the program.
class UserInputWatch : public wxEventFilter {
 public:
  UserInputWatch() { wxEvtHandler::AddFilter(this); }
  ~UserInputWatch() override { stop(); }
  UserInputWatch(const UserInputWatch&) = delete;
  UserInputWatch& operator=(const UserInputWatch&) = delete;

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
      pressed_ = true;
    return Event_Skip;
  }
  // Ends the watch; whether the user pressed anything meanwhile.
  bool stop() {
    if (watching_) wxEvtHandler::RemoveFilter(this);
    watching_ = false;
    return pressed_;
  }

 private:
  bool watching_ = true;
  bool pressed_ = false;
};

void drawPieces(wxDC& dc, const wxBitmap& picture, const std::vector<PictureCopy>& copies) {
  if (!picture.IsOk()) return;
  wxMemoryDC source;
  source.SelectObjectAsSource(picture);
  for (const PictureCopy& copy : copies) {
    dc.Blit(copy.at, copy.source.GetSize(), &source, copy.source.GetTopLeft(), wxCOPY, true);
  }
}

}  // namespace

void CBrisvaneDlg::bindWindowEvents() {
  Bind(wxEVT_PAINT, &CBrisvaneDlg::onPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, &CBrisvaneDlg::onSize, this);
  Bind(wxEVT_MOTION, &CBrisvaneDlg::onMotion, this);
  bindFocusKeeping();
  Bind(wxEVT_CHAR_HOOK, &CBrisvaneDlg::onCharHook, this);
  Bind(wxEVT_BUTTON, &CBrisvaneDlg::onCommand, this);
  Bind(wxEVT_MENU, &CBrisvaneDlg::onCommand, this);
}

void CBrisvaneDlg::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  paintBackground(dc);
}

void CBrisvaneDlg::paintSurface(wxDC& dc, const wxRect& client) const {
  const wxPoint origin = dc.GetDeviceOrigin();
  dc.SetDeviceOrigin(origin.x + client.x, origin.y + client.y);
  paintBackground(dc);
  dc.SetDeviceOrigin(origin.x, origin.y);
}

void CBrisvaneDlg::paintBackground(wxDC& dc) const {
  const SkinColours colours = surfaceColours();
  MainBackgroundInput in;
  in.client = wxRect(GetClientSize());
  in.grid = gridRect();
  in.tabs = in.client;
  for (int id : {FixedSelectionTab, SavedSearchTab}) {
    if (const wxWindow* tab = FindWindow(id)) {
      in.tabs = tab->GetRect();
      break;
    }
  }
  if (headerPicture_.IsOk()) in.header = headerPicture_.GetSize();
  if (mainPicture_.IsOk()) in.picture = mainPicture_.GetSize();
  if (overlayPicture_.IsOk()) in.overlay = overlayPicture_.GetSize();
  for (int id : {1056, 1057}) {
    if (const wxWindow* edge = FindWindow(id); edge && edge->IsShown()) in.panelBottom = edge->GetRect().GetBottom();
  }
  for (int id : {SourcesMenu, SyncPairs, Info, NewExternalSource, Language, LanguageLabel}) {
    const auto* control = dynamic_cast<const WButton*>(FindWindow(id));
    const wxWindow* window = FindWindow(id);
    if (!window || !window->IsShown()) continue;
    wxRect rect = window->GetRect();
    if (id == LanguageLabel && control) {
      // A right-aligned label: only its words count.
      const int words = control->CaptionExtent(1 << 20).x + 8;
      rect.x = rect.GetRight() + 1 - words;
      rect.width = words;
    }
    in.keepClear.push_back(rect);
  }
  in.viewMode = viewMode_;
  in.top = colours.top;
  in.middle = colours.middle;
  in.bottom = colours.bottom;
  const MainBackgroundPlan plan = planMainBackground(in);

  for (const SkinBand& band : plan.bands) {
    dc.GradientFillLinear(band.rect, colourFromRef(band.topColour), colourFromRef(band.bottomColour), wxSOUTH);
  }
  drawPieces(dc, headerPicture_, plan.headerCopies);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colourFromRef(colours.top)));
  dc.DrawRectangle(plan.gridFill);
  if (viewMode_ != kSearchPage) drawPieces(dc, mainPicture_, plan.pictureCopies);
  if (overlayPicture_.IsOk() && plan.overlayShown) dc.DrawBitmap(overlayPicture_, plan.overlayAt, true);
  paintPanelSides(dc);
}

void CBrisvaneDlg::paintPanelSides(wxDC& dc) const {
  // The frame's corner pictures end in the side's line: the sides are
  // their edge rows drawn down to the bottom corners.
  const std::pair<int, int> sides[] = {{1048, advancedOpen_ ? 1050 : 1052}, {1049, advancedOpen_ ? 1051 : 1053}};
  for (auto [topId, bottomId] : sides) {
    const auto* top = dynamic_cast<const WButton*>(FindWindow(topId));
    const wxWindow* bottom = FindWindow(bottomId);
    if (!top || !bottom || !top->IsShown() || !bottom->IsShown()) continue;
    const wxImage corner = Skin::image(top->drawnBitmapId());
    const wxRect from = top->GetRect(), to = bottom->GetRect();
    const int height = to.y - (from.GetBottom() + 1);
    if (!corner.IsOk() || height <= 0) continue;
    wxImage row = corner.GetSubImage(wxRect(0, corner.GetHeight() - 1, corner.GetWidth(), 1));
    row.Rescale(corner.GetWidth(), height);
    dc.DrawBitmap(wxBitmap(row), from.x, from.GetBottom() + 1, true);
  }
}

void CBrisvaneDlg::onSize(wxSizeEvent&) {
  // The trees, the sizer and the grid are also moved by the program: their
  // places now are where the anchoring starts from.
  anchor().refreshRects();
  anchor().resize(true);
  keepGridWidthBesideTree();
  // Once its captions are set, the header row shares the new width.
  if (const auto* sources = control<WButton>(SourcesMenu); sources && !sources->GetText().empty())
    alignHeaderButtons();
  placeLanguageLabel();
  if (WGridReport* report = grid(); report && report->GetNumberRows() > 0) {
    report->ExpandColumnsToFit();
    // The rows' snippets are brought up to date once the size has settled.
    if (!gridRefreshQueued_) {
      gridRefreshQueued_ = true;
      CallAfter([this] { refreshGridAfterSize(); });
    }
  }
  layoutStatusLines(statusStripGrid());
  layoutMediaPreview();
  placeTreeTabs();
  Refresh();
}

void CBrisvaneDlg::placeTreeTabs() {
  wxWindow* first = FindWindow(SavedSearchTab);
  wxWindow* second = FindWindow(FixedSelectionTab);
  const wxRect grid = gridRect();
  if (!first || !second) return;
  const auto tabs = treeTabRects(first->GetPosition().x, grid.y, grid.GetBottom() + 1);
  if (first->GetRect() != tabs[0]) first->SetSize(tabs[0]);
  if (second->GetRect() != tabs[1]) second->SetSize(tabs[1]);
}

void CBrisvaneDlg::refreshGridAfterSize() {
  gridRefreshQueued_ = false;
  OnUpdateContextAfterSize();
}

wxRect CBrisvaneDlg::statusStripGrid() const {
  wxRect strip = gridRect();
  for (int id : {SavedSearchTree, FixedSelectionTree}) {
    const wxWindow* tree = FindWindow(id);
    if (tree && tree->IsShown()) {
      strip.width += strip.x - tree->GetPosition().x;
      strip.x = tree->GetPosition().x;
    }
  }
  // The index button at the bottom right stands beside the lines, not over
  // the last one.
  if (const wxWindow* button = FindWindow(ForceIndexUpdate); button && button->IsShown())
    strip.width = std::max(0, std::min(strip.GetRight(), button->GetPosition().x - 4) - strip.x + 1);
  return strip;
}

void CBrisvaneDlg::onSizerMoved(bool, wxWindow*, wxWindow*) {
  if (WGridReport* report = grid(); report && report->GetNumberRows() > 0) {
    report->ExpandColumnsToFit();
    report->Refresh();
  }
}

void CBrisvaneDlg::applyMinimumSize() {
  MinimumSizeRule rule;
  rule.advancedOpen = advancedOpen_;
  rule.viewMode = viewMode_;
  rule.startupSize = startupRect_.GetSize();
  rule.maximised = maximised_;
  rule.workArea = workAreaOf(this).GetSize();
  SetMinSize(minimumWindowSize(rule));
  const wxSize now = GetSize();
  const wxSize least = GetMinSize();
  if (now.x < least.x || now.y < least.y) SetSize(std::max(now.x, least.x), std::max(now.y, least.y));
}

void CBrisvaneDlg::bindFocusKeeping() {
  // The control that has the keys, as long as the window shows.
  // A push button takes the keys when clicked, yet no typing goes to it:
  // the control the user typed in before stays where the keys go back to.
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    event.Skip();
    const auto* button = dynamic_cast<const WButton*>(event.GetWindow());
    if (button && button->GetStyle() == BS_PUSHBUTTON) return;
    if (!focusToGiveBack_) lastFocus_ = event.GetWindow();
  });
  // Sent to the tray or iconised: the control keeps its claim.
  const auto leaving = [this] {
    if (focusToGiveBack_) return;
    focusToGiveBack_ = true;
    focusBeforeHiding_ = lastFocus_;
  };
  Bind(wxEVT_SHOW, [leaving](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) leaving();
  });
  Bind(wxEVT_ICONIZE, [leaving](wxIconizeEvent& event) {
    event.Skip();
    if (event.IsIconized()) leaving();
  });
  // Back on the desktop: the keys go where they were, not to whatever
  // control the toolkit picks when the window is activated again.
  // The toolkit settles the focus of a window coming back in more than one
  // step: the control is given the keys at the activation and once more
  // when the events queued then have been handled.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive() || !focusToGiveBack_ || !IsShown() || IsIconized()) return;
    focusToGiveBack_ = false;
    wxWeakRef<wxWindow> control = focusBeforeHiding_;
    const auto giveBack = [this, control] {
      wxWindow* window = control.get();
      // A control hidden or disabled meanwhile keeps no claim: the keys go
      // to the page's first control, not to the toolkit's first stop.
      if (!window || !window->IsShownOnScreen() || !window->IsEnabled()) window = initialFocus();
      if (window && wxWindow::FindFocus() != window) window->SetFocus();
    };
    giveBack();
    // Once the user has typed or clicked, the keys are where the user put
    // them: giving them back again would move them, or select the words
    // box's text so that the next letter replaces what was typed.
    auto watch = std::make_shared<UserInputWatch>();
    CallAfter([giveBack, watch] {
      if (!watch->stop()) giveBack();
    });
  });
}

void CBrisvaneDlg::onMotion(wxMouseEvent& event) {
  // No window drag while maximised.
  if (maximised_ && event.LeftIsDown()) return;
  event.Skip();
}

void CBrisvaneDlg::onCharHook(wxKeyEvent& event) {
  // Escape never closes the main window; it closes an open calendar.
  if (event.GetKeyCode() == WXK_ESCAPE) {
    for (int id : {DateFrom, DateTo})
      if (auto* picker = control<WDatePicker>(id); picker && picker->IsPopupShown()) picker->HidePopup();
    return;
  }
  event.Skip();
}

void CBrisvaneDlg::onCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case MaximizeButton:
      OnMaximizeBtn();
      return;
    case TrayButton:
      OnMinimizeToTray();
      return;
    case RestoreFromTray:
      OnRestoreFromTray();
      return;
    case LanguageES:
      OnLanguageES();
      return;
    case LanguageFR:
      OnLanguageFR();
      return;
    case LanguageEN:
      OnLanguageEN();
      return;
    case AdvancedButton:
      OnAdvancedBtn();
      return;
    case CloseButton:
      OnOK();
      return;
    case MediaPreview:
      stopMediaPreview();
      return;
    case IdCancel:
      OnCancel();
      return;
    default:
      if (!handleCommand(event.GetId())) event.Skip();
  }
}

void CBrisvaneDlg::OnMaximizeBtn() {
  const LangWindowText texts;
  WButton* button = control<WButton>(MaximizeButton);
  if (maximised_) {
    maximised_ = false;
    applyMinimumSize();
    SetSize(normalRect_);
  } else {
    normalRect_ = GetRect();
    maximised_ = true;
    applyMinimumSize();
    SetSize(workAreaOf(this));
  }
  if (button) {
    button->SetBitmaps(maximised_ ? 144 : 133, -1, -1, 0x00CEFFCE);
    texts.AddToolTip(button, maximised_ ? 164 : 165);
    button->Redraw();
  }
}

void CBrisvaneDlg::OnMinimizeToTray() {
  const LangString texts;
  CSystemTray::MinimizeToTray(this, false);
  if (tray_) tray_->ShowBalloon(trayText(113, texts), trayText(1, texts).c_str(), NIIF_INFO, 4);
}

void CBrisvaneDlg::OnRestoreFromTray() {
  if (!isFirstIndexBuilding()) {
    CSystemTray::RestoreFromTray(this, false);
    return;
  }
  waitForFirstIndex(121);
}

bool CBrisvaneDlg::isFirstIndexBuilding() const {
  return theIndexThread.control.isBusy() && !indexFileExists(false);
}

void CBrisvaneDlg::waitForFirstIndex(int textId) {
  // The box promises the window back once the index is complete.
  backAfterFirstIndex_ = true;
  if (firstIndexBox_) return;
  showBoxAsChild(3, textId, 51, nullptr, nullptr, &firstIndexBox_);
  // Put away by the build's end, or by the user after it.
  if (!isFirstIndexBuilding()) onIndexBuildEnded();
}

void CBrisvaneDlg::onIndexBuildEnded() {
  if (!backAfterFirstIndex_ || closing_ || isFirstIndexBuilding()) return;
  // The box's run returns first; the window comes back after it.
  if (firstIndexBox_) {
    firstIndexBox_->OnCancel();
    return;
  }
  backAfterFirstIndex_ = false;
  CSystemTray::RestoreFromTray(this, false);
}

void CBrisvaneDlg::SetViewMode() {
  ViewModeRules rules;
  rules.hideSearchExternal = isPortableMode() || isU3Mode();
  rules.hideSaveSearch = isDataFolderReadOnly(false);
  for (const ControlVisibility& change : viewModeVisibility(previousViewMode_, viewMode_, rules)) {
    if (wxWindow* window = FindWindow(change.id)) window->Show(change.shown);
  }
  previousViewMode_ = viewMode_;
  keepKeysOnShownControls();
  applyMinimumSize();
  Refresh();
}

wxWindow* CBrisvaneDlg::initialFocus() {
  const auto usable = [](wxWindow* window) { return window && window->IsShown() && window->IsEnabled(); };
  if (wxWindow* words = FindWindow(AllWords); usable(words)) return words;
  for (int id : {BuildIndex, NewLocalSource, NewExternalSourcePage, ExternalSources})
    if (wxWindow* button = FindWindow(id); usable(button) && button->AcceptsFocusFromKeyboard()) return button;
  return nullptr;
}

void CBrisvaneDlg::keepKeysOnShownControls() {
  const auto hidden = [this](wxWindow* window) {
    return window && wxGetTopLevelParent(window) == this && (!window->IsShown() || !window->IsEnabled());
  };
  if (focusToGiveBack_) {
    // In the tray: the claim moves, and the keys follow when it comes back.
    if (hidden(focusBeforeHiding_.get())) focusBeforeHiding_ = initialFocus();
    return;
  }
  if (hidden(lastFocus_.get()) || hidden(FindFocus())) {
    if (wxWindow* first = initialFocus()) first->SetFocus();
  }
}
