#include "kit/bv_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/settings.h>

#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "kit/desktop_text.h"
#include "kit/lang_window.h"
#include "kit/monitor_areas.h"
#include "kit/tooltip_kit.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "kit/window_ownership.h"
#include "platform/exit_watchdog.h"

namespace {

// Caption-less, with a thin border; the window manager draws no title.
constexpr long kSkinnedDialogStyle = wxBORDER_SIMPLE;

// A modal run that has not returned yet. Runs nest: the last one is the
// innermost, the only one whose loop can end now.
struct ModalRun {
  wxDialog* dialog;
  CBVDialog* program;  // null for a dialog of the toolkit
  bool ending = false;   // its end has been asked of the toolkit
  bool waiting = false;  // asked to end while runs above it go on
  int result = 0;
};

std::vector<ModalRun>& modalRuns() {
  static std::vector<ModalRun> runs;
  return runs;
}

ModalRun* findRun(const wxDialog* dialog) {
  for (ModalRun& run : modalRuns())
    if (run.dialog == dialog) return &run;
  return nullptr;
}

// The main window whose end waits for the modal runs to return.
CBVDialog*& mainWindowWaiting() {
  static CBVDialog* window = nullptr;
  return window;
}

// How far a report grid may shrink when its dialog gives up room: its
// headings and three rows stay, and room for its first columns.
wxSize leastGridSize(int headingsHeight, int rowHeight) { return wxSize(160, headingsHeight + 3 * rowHeight + 4); }

// A desktop's larger texts make a template dialog larger. One that would
// no longer fit its work area, even with its report grid down to a few
// rows, is laid out in a font as much smaller as that takes, never smaller
// than the standard desktop's: its texts stay as large as the screen
// allows and its controls stay on it.
void fitDialogFontInto(wxWindow& dialog, const DialogTemplate& layout, const wxRect& area) {
  const double scale = desktopTextScale();
  if (scale <= 1.0 || area.width <= 0 || area.height <= 0) return;
  wxFont font = dialog.GetFont();
  const double largest = font.GetFractionalPointSize();
  const double least = largest / scale;
  // A grid's rows keep the desktop's own font, whatever the dialog's.
  const wxFont desktopFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  int gridLine = 0;
  dialog.GetTextExtent("Ag", nullptr, &gridLine, nullptr, nullptr, &desktopFont);
  const auto fits = [&] {
    // The border's pixels besides the client area.
    wxSize needed = dialog.ConvertDialogToPixels(wxSize(layout.width, layout.height)) + wxSize(2, 2);
    wxSize giving;
    for (const ControlTemplate& control : layout.controls) {
      if (control.kind != ControlKind::Grid) continue;
      const wxSize size = dialog.ConvertDialogToPixels(wxSize(control.width, control.height));
      // The grid is not made yet: its headings and rows are taken as a
      // line and its air each.
      const int line = std::max(gridLine, dialog.GetCharHeight()) + 10;
      const wxSize kept = leastGridSize(line, line);
      giving.x = std::max(giving.x, size.x - kept.x);
      giving.y = std::max(giving.y, size.y - kept.y);
    }
    needed -= giving;
    return needed.x <= area.width && needed.y <= area.height;
  };
  for (double points = largest; !fits() && points > least;) {
    points = std::max(least, points - 0.25);
    font.SetFractionalPointSize(points);
    dialog.SetFont(font);
  }
}

}  // namespace

CBVDialog::CBVDialog(DialogTemplate dialogTemplate, wxWindow* parent)
    : template_(std::move(dialogTemplate)), parent_(parent), drag_(this), edgeResize_(this) {}

CBVDialog::~CBVDialog() = default;

bool CBVDialog::CreateDialog() {
  if (created_) return true;
  if (!wxDialog::Create(parent_, wxID_ANY, "Brisvane", wxDefaultPosition, wxDefaultSize,
                        kSkinnedDialogStyle | extraStyle_)) {
    return false;
  }
  created_ = true;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  applyDialogFont(this);
  // A resizable dialog shrinks instead (fitIntoWorkArea), its texts kept.
  if (!(extraStyle_ & wxRESIZE_BORDER) && !sizesItselfToContent())
    fitDialogFontInto(*this, template_, ownersWorkArea());
  SetClientSize(ConvertDialogToPixels(wxSize(template_.width, template_.height)));
  for (const ControlTemplate& control : template_.controls) createTemplateControl(this, control);
  // Laid out in a font smaller than the desktop's, its grids' rows take
  // that font: their headings shrink alike.
  const double fitted = GetFont().GetFractionalPointSize() / desktopDialogFont().GetFractionalPointSize();
  if (fitted < 1.0) {
    for (wxWindow* child : GetChildren()) {
      auto* report = dynamic_cast<wxGrid*>(child);
      if (!report) continue;
      wxFont headings = report->GetLabelFont();
      headings.SetFractionalPointSize(headings.GetFractionalPointSize() * fitted);
      report->SetLabelFont(headings);
    }
  }

  Bind(wxEVT_PAINT, &CBVDialog::onPaint, this);
  Bind(wxEVT_SIZE, &CBVDialog::onSize, this);
  Bind(wxEVT_CHAR_HOOK, &CBVDialog::onCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CBVDialog::onClose, this);
  Bind(wxEVT_BUTTON, &CBVDialog::onButton, this);
  drag_.bind();
  if (extraStyle_ & wxRESIZE_BORDER) {
    edgeResize_.bind([this] { return resizesByEdges(); });
    allowWindowManagerResize(*this);
  }
  route_.open([this](const platform::WindowMessage& message) { return OnWindowMessage(message); });
  OnInitDialog();
  closeBoxLastInTabOrder();
  // A dialog that sized itself to its texts after it was centred, and was
  // not placed elsewhere, stands centred at its own size.
  if (GetPosition() == centredAt_.GetPosition() && GetSize() != centredAt_.GetSize()) centreOnOwnersMonitor();
  fitIntoWorkArea();
  // A dialog that fitted itself while it initialised keeps that size once
  // shown (GTK may map a window at the size it was first given; sizing
  // before the first show goes through SetClientSize for that reason).
  initialSize_ = GetSize();
  Bind(wxEVT_SHOW, &CBVDialog::onShow, this);
  return true;
}

void CBVDialog::onShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown()) return;
  // A window shown modeless beside the dialogs (not the main window, not
  // a modal run, which shows itself the same way) takes input while any
  // of them runs, above the window it was opened from.
  if (!besideDialogs_ && !IsModal() && !isMainWindow_) {
    besideDialogs_ = true;
    auto* owner = parent_ ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(parent_)) : nullptr;
    keepBesideDialogs(*this, owner ? owner : ownerOfParentless());
  }
  if (shownOnce_) return;
  shownOnce_ = true;
  // Placed after it was made (beside another window, at a place of its
  // own), it still shows whole: the main window keeps the place it chose.
  if (!isMainWindow_) keepInsideWorkArea();
  // The keys start at the initial control from the first moment: the
  // toolkit gives them to the first control that takes focus as the window
  // maps, and a key the user presses at once is handled before a call
  // posted for later, which a busy program runs late.
  const auto focusInitial = [this] {
    if (wxWindow* first = initialFocus(); first && first->IsShown() && first->IsEnabled()) first->SetFocus();
  };
  focusInitial();
  CallAfter([this, focusInitial] {
    // Once more, unless the keys are in the window by now.
    wxWindow* focus = FindFocus();
    if (!focus || wxGetTopLevelParent(focus) != this) focusInitial();
    if (GetSize() == initialSize_) return;
    SetSize(initialSize_);
    centreOnOwnersMonitor();
  });
}

void CBVDialog::closeBoxLastInTabOrder() {
  wxWindow* closeBox = FindWindow(kCloseBoxId);
  if (!closeBox || closeBox->GetParent() != this || GetChildren().empty()) return;
  wxWindow* last = GetChildren().GetLast()->GetData();
  if (last != closeBox) closeBox->MoveAfterInTabOrder(last);
}

wxWindow* CBVDialog::initialFocus() {
  // A modal run is listed before the dialog shows (the toolkit calls it
  // modal only once shown).
  if (isMainWindow_ || !findRun(this)) return nullptr;
  for (wxWindow* child : GetChildren())
    if (child->GetId() != kCloseBoxId && child->CanAcceptFocusFromKeyboard()) return child;
  return nullptr;
}

WButton* CBVDialog::focusedButton() const {
  auto* focused = dynamic_cast<WButton*>(FindFocus());
  if (!focused || wxGetTopLevelParent(focused) != this || !focused->IsShown() || !focused->IsEnabled()) return nullptr;
  return focused;
}

wxTopLevelWindow* CBVDialog::ownerOfParentless() {
  if (wxDialog* innermost = runningModalDialog()) return innermost;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<CBVDialog*>(top);
    if (dialog && dialog->isMainWindow_ && dialog->IsShown() && !dialog->IsBeingDeleted()) return dialog;
  }
  return nullptr;
}

wxTopLevelWindow* CBVDialog::owner() const {
  wxTopLevelWindow* found =
      parent_ ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(parent_)) : ownerOfParentless();
  return found != this ? found : nullptr;
}

wxRect CBVDialog::ownersWorkArea() const {
  const wxTopLevelWindow* shownOwner = owner();
  return workAreaOf(shownOwner ? static_cast<const wxWindow*>(shownOwner) : this);
}

void CBVDialog::centreOnOwnersMonitor() {
  const wxTopLevelWindow* shownOwner = owner();
  if (shownOwner && shownOwner->IsShown() && !shownOwner->IsIconized())
    Move(centredOver(shownOwner->GetScreenRect(), ownersWorkArea(), GetSize()));
  else
    Move(centredIn(ownersWorkArea(), GetSize()));
  centredAt_ = GetRect();
}

namespace {

// How far a control that gives up room may shrink.
wxSize leastSizeOf(const wxWindow& control) {
  // Not the control's own least size: a control made at a size takes that
  // size as its least.
  if (const auto* report = dynamic_cast<const wxGrid*>(&control))
    return leastGridSize(report->GetColLabelSize(), report->GetDefaultRowSize());
  return wxSize(160, 80);
}

// One axis of a fixed layout that gives up `taken` pixels from the
// shrinking control's span [from, to): what starts beyond the span, or
// ends beyond it from inside it, moves in; what spans it all shrinks with
// it; what lies before its end stays.
void giveUp(int& start, int& length, int from, int to, int taken) {
  if (taken <= 0 || start + length < to) return;
  if (start <= from) {
    length -= taken;
  } else {
    start -= taken;
  }
}

}  // namespace

wxWindow* CBVDialog::shrinkingControl() const {
  wxWindow* largest = nullptr;
  for (wxWindow* child : GetChildren()) {
    if (!dynamic_cast<wxGrid*>(child) && !dynamic_cast<wxListCtrl*>(child)) continue;
    const wxSize size = child->GetSize();
    if (!largest || size.x * size.y > largest->GetSize().x * largest->GetSize().y) largest = child;
  }
  return largest;
}

void CBVDialog::fitIntoWorkArea() {
  const wxRect area = ownersWorkArea();
  const wxSize size = GetSize();
  const wxSize excess(std::max(0, size.x - area.width), std::max(0, size.y - area.height));
  if (excess == wxSize(0, 0)) {
    keepInsideWorkArea();
    return;
  }
  if (extraStyle_ & wxRESIZE_BORDER) {
    // Its anchored controls follow; the user may make it no larger than
    // the monitor's work area least.
    const wxSize least = GetMinSize();
    SetMinSize(wxSize(std::min(least.x, area.width), std::min(least.y, area.height)));
    SetSize(size - excess);
  } else if (wxWindow* giving = shrinkingControl()) {
    const wxRect before = giving->GetRect();
    const wxSize least = leastSizeOf(*giving);
    const wxSize taken(std::min(excess.x, std::max(0, before.width - least.x)),
                       std::min(excess.y, std::max(0, before.height - least.y)));
    if (taken != wxSize(0, 0)) {
      for (wxWindow* child : GetChildren()) {
        if (child == giving || child->IsTopLevel()) continue;
        wxRect r = child->GetRect();
        giveUp(r.x, r.width, before.x, before.x + before.width, taken.x);
        giveUp(r.y, r.height, before.y, before.y + before.height, taken.y);
        if (r != child->GetRect()) child->SetSize(r);
      }
      giving->SetSize(before.x, before.y, before.width - taken.x, before.height - taken.y);
      // The controls stand where they go now: the anchors start from here.
      const bool anchoring = std::exchange(anchorOnSize_, false);
      SetClientSize(GetClientSize() - taken);
      anchorOnSize_ = anchoring;
      anchor_.attach(this);
      anchor_.refreshRects();
    }
  }
  centreOnOwnersMonitor();
}

void CBVDialog::keepInsideWorkArea() {
  const wxRect shown = GetRect();
  const wxPoint inside = keptInside(shown, ownersWorkArea());
  if (inside != shown.GetPosition()) Move(inside);
}

bool CBVDialog::OnInitDialog() {
  setUpToolTips();
  anchor_.attach(this);
  centreOnOwnersMonitor();
  setTexts();
  layoutControls();
  initControls();
  setToolTips();
  anchor_.refreshRects();
  return true;
}

int CBVDialog::DoModal() {
  if (!CreateDialog()) return -1;
  // The main window's commands also come while one of its dialogs runs
  // (from the tray menu): a dialog they open belongs to that dialog, above
  // it (which may stay on top) and holding it, as one made without a
  // parent does.
  auto* parentTop = parent_ ? dynamic_cast<CBVDialog*>(wxGetTopLevelParent(parent_)) : nullptr;
  if (!parent_ || (parentTop && parentTop->isMainWindow_ && runningModalDialog()))
    setModalOwner(*this, ownerOfParentless());
  result_ = runModal(*this, this);
  return result_;
}

int CBVDialog::RunToolkitDialog(wxDialog& dialog) { return runModal(dialog, nullptr); }

int CBVDialog::runModal(wxDialog& dialog, CBVDialog* program) {
  modalRuns().push_back(ModalRun{&dialog, program});
  const int answer = dialog.ShowModal();
  std::erase_if(modalRuns(), [&](const ModalRun& run) { return run.dialog == &dialog; });
  continueEnds();
  return answer;
}

bool CBVDialog::anEndWaits() {
  const std::vector<ModalRun>& runs = modalRuns();
  return mainWindowWaiting() != nullptr ||
         std::any_of(runs.begin(), runs.end(), [](const ModalRun& run) { return run.waiting || run.ending; });
}

void CBVDialog::continueEnds() {
  std::vector<ModalRun>& runs = modalRuns();
  const bool ending = mainWindowWaiting() != nullptr ||
                      std::any_of(runs.begin(), runs.end(), [](const ModalRun& run) { return run.waiting; });
  // One more run of an end has returned: a force quit's watchdog waits
  // again, so that it ends only a close that hangs.
  if (ending) platform::extendExitWatchdog();
  if (runs.empty()) {
    // Back in the application's own loop: the main window's end goes on.
    if (CBVDialog* window = std::exchange(mainWindowWaiting(), nullptr)) window->EndDialog(window->result_);
    return;
  }
  ModalRun& innermost = runs.back();
  if (innermost.waiting) {
    // Its loop is the one that runs again: it can end now.
    innermost.waiting = false;
    innermost.ending = true;
    innermost.dialog->EndModal(innermost.result);
    return;
  }
  if (ending) endInnermostRun();
}

void CBVDialog::endInnermostRun() {
  if (modalRuns().empty()) return;
  ModalRun& innermost = modalRuns().back();
  if (innermost.ending || innermost.waiting) return;
  if (innermost.program) {
    // The dialog's own cancel: it may first end what it runs itself.
    innermost.program->OnCancel();
  } else {
    innermost.ending = true;
    innermost.dialog->EndModal(wxID_CANCEL);
  }
}

int CBVDialog::RunAsMainWindow() {
  if (!CreateDialog() || !wxTheApp) return -1;
  // A window that ended while it was made (destroyed later) has no run.
  if (wxPendingDelete.Member(this)) return result_;
  isMainWindow_ = true;
  runningAsMainWindow_ = true;
  showAtRunStart();
  wxTheApp->MainLoop();
  runningAsMainWindow_ = false;
  return result_;
}

void CBVDialog::EndDialog(int result) {
  result_ = result;
  route_.close();  // no message reaches a dialog that is ending
  if (ModalRun* run = findRun(this)) {
    if (run->ending) return;
    run->result = result;
    if (run != &modalRuns().back()) {
      // Runs above it go on: they end first, this one after them.
      run->waiting = true;
      endInnermostRun();
      return;
    }
    run->ending = true;
    EndModal(result);
  } else if (IsModal()) {
    EndModal(result);
  } else if (runningAsMainWindow_) {
    Hide();
    if (!modalRuns().empty()) {
      // The application's loop ends once the modal runs above it have.
      mainWindowWaiting() = this;
      endInnermostRun();
      return;
    }
    wxTheApp->ExitMainLoop();
  } else {
    // The last window shown stays on the screen until deleted at idle time,
    // and nothing else may bring idle time soon: ask for it.
    Destroy();
    wxWakeUpIdle();
  }
}

WGridReport* CBVDialog::grid() const { return control<WGridReport>(gridId_); }

void CBVDialog::setControlTexts(const int* table) {
  if (!table) return;
  const LangWindowText texts;
  for (const int* pair = table; pair[0] != 0; pair += 2) {
    if (wxWindow* control = FindWindow(pair[0])) texts.SetWindowText(control, static_cast<std::uint32_t>(pair[1]));
  }
}

void CBVDialog::setControlToolTips(const int* table) {
  for (wxWindow* child : GetChildren()) child->UnsetToolTip();
  if (!table) return;
  const LangWindowText texts;
  for (const int* pair = table; pair[0] != 0; pair += 2) {
    if (wxWindow* control = FindWindow(pair[0])) texts.AddToolTip(control, static_cast<std::uint32_t>(pair[1]));
  }
}

std::uint32_t CBVDialog::OnWindowMessage(const platform::WindowMessage& message) {
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG) {
    OnCancel();
    return message.message;
  }
  return 0;
}

void CBVDialog::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  paintSurface(dc, wxRect(GetClientSize()));
}

void CBVDialog::onSize(wxSizeEvent& event) {
  event.Skip();
  Refresh();
  if (!anchorOnSize_) return;
  anchor_.resize(true);
  // Every report grid's columns share its new width (a dialog may name its
  // grid otherwise than the template's usual id).
  for (wxWindow* child : GetChildren()) {
    auto* report = dynamic_cast<WGridReport*>(child);
    if (report && report->GetNumberRows() > 0) report->ExpandColumnsToFit();
  }
}

void CBVDialog::onCharHook(wxKeyEvent& event) {
  // Escape closes as the user's cancel; Enter presses the button that has
  // the keys, as Space does (the dialogs have no default button), unless
  // the dialog takes it.
  if (event.GetKeyCode() == WXK_ESCAPE) {
    OnEscape();
    return;
  }
  if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && !event.HasModifiers()) {
    if (OnEnterKey()) return;
    if (WButton* focused = focusedButton()) {
      focused->pressFromKeyboard();
      return;
    }
  }
  event.Skip();
}

void CBVDialog::onClose(wxCloseEvent& event) {
  // The window manager's close asked by the user is his cancel too.
  if (event.CanVeto()) {
    OnEscape();
  } else {
    OnCancel();
  }
}

void CBVDialog::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kCloseBoxId:
    case 1:  // IDOK
      OnOK();
      return;
    case 2:  // IDCANCEL
      OnCancel();
      return;
    default:
      event.Skip();
  }
}
