#include "sources/data_sources_menu_dlg.h"

#include <memory>

#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "sources/index_options_dlg.h"
#include "sources/options_look.h"
#include "sources/source_dialog_launchers.h"
#include "kit/lang_window.h"
#include "kit/wbutton.h"

using namespace sourcesmenu;

namespace {

// Top to bottom.
constexpr int kStack[] = {LocalSources, NewExternalSource, ExternalSources, CdDvdIndex, Options};
constexpr int kTopGap = 30;     // above the first button
constexpr int kButtonGap = 10;  // between two buttons

const DialogTemplate& menuTemplate() {
  static const DialogTemplate dialog{241, 246, 270, {
      {LocalSources, ControlKind::SkinButton, 7, 20, 221, 40, ""},
      {NewExternalSource, ControlKind::SkinButton, 7, 68, 221, 40, ""},
      {ExternalSources, ControlKind::SkinButton, 7, 116, 221, 40, ""},
      {CdDvdIndex, ControlKind::SkinButton, 7, 164, 221, 40, ""},
      {Options, ControlKind::SkinButton, 7, 212, 221, 40, ""},
      {kCloseBoxId, ControlKind::SkinButton, 226, 1, 13, 12, ""},
  }};
  return dialog;
}

struct MenuButton {
  int id;
  int normal, hot, altNormal, altHot;
};
constexpr MenuButton kLooks[] = {
    {LocalSources, 393, 395, 394, 396}, {NewExternalSource, 559, 560, -1, -1}, {ExternalSources, 567, 568, -1, -1},
    {CdDvdIndex, 476, 475, -1, -1},     {Options, 385, 386, 371, 372},
};

SourceDialogKind kindOf(int id) {
  switch (id) {
    case NewExternalSource: return SourceDialogKind::NewExternalSource;
    case ExternalSources: return SourceDialogKind::ExternalSources;
    case CdDvdIndex: return SourceDialogKind::CdDvdIndex;
    default: return SourceDialogKind::LocalSources;
  }
}

}  // namespace

DataSourcesMenuDlg::DataSourcesMenuDlg(wxWindow* parent) : CBVDialog(menuTemplate(), parent) {
  extraStyle_ = wxSTAY_ON_TOP;
  anchorOnSize_ = false;  // the popup places its buttons itself
}

void DataSourcesMenuDlg::setWindowRect(int left, int top, int right, int bottom) {
  placement_ = wxRect(left, top, right - left, bottom - top);  // the height is the popup's own
  placed_ = true;
}

bool DataSourcesMenuDlg::OnInitDialog() {
  setUpButtons();
  return CBVDialog::OnInitDialog();
}

void DataSourcesMenuDlg::setUpButtons() {
  if (auto* close = control<WButton>(kCloseBoxId)) {
    close->SetFlatBitmaps(130, kCheckImageKey);
    close->SetHoverCursor(IDC_HAND);
  }
  for (const MenuButton& look : kLooks) {
    auto* button = control<WButton>(look.id);
    if (!button) continue;
    if (look.altNormal >= 0) {
      button->SetFlatBitmapsAlt(look.normal, look.hot, -1, kPictureKey, look.altNormal, look.altHot, -1);
    } else {
      button->SetFlatBitmaps(look.normal, kPictureKey, look.hot);
    }
    button->SetFlat();
    button->SetHoverCursor(IDC_HAND);
    button->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (look.id == Options) {
      Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOptions(); }, Options);
    } else {
      Bind(wxEVT_BUTTON, [this, id = look.id](wxCommandEvent&) { onSourceDialog(id); }, look.id);
      // A dialog that no part of the program has registered can't be opened.
      button->Enable(hasSourceDialogMaker(kindOf(look.id)));
    }
  }
  // The buttons stacked with their template sizes: 30 pixels above the
  // first, 10 between two.
  int y = kTopGap;
  stackHeight_ = 0;
  for (int id : kStack) {
    wxWindow* button = FindWindow(id);
    if (!button) continue;
    button->Move(button->GetPosition().x, y);
    y += button->GetSize().y + kButtonGap;
    stackHeight_ += button->GetSize().y;
  }
}

void DataSourcesMenuDlg::initControls() {
  // The opener's rectangle, with the height of the stack: 30 above the
  // first button and four gaps of 10.
  const int height = kTopGap + kButtonGap * 4 + stackHeight_;
  // Sized through the client area: the desktop maps a window at the size
  // it had before its first showing.
  const wxSize border = GetSize() - GetClientSize();
  const int width = placed_ ? placement_.width : GetSize().x;
  SetClientSize(width - border.x, height - border.y);
  if (placed_) {
    Move(placement_.GetPosition());
    // The desktop may place a dialog on its first showing; the popup
    // stands where its opener asked.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      if (event.IsShown()) CallAfter([this] { Move(placement_.GetPosition()); });
    });
  } else {
    centreOnOwnersMonitor();
  }
  // The close box at the top, its right edge 10 pixels inside the window's.
  if (wxWindow* close = FindWindow(kCloseBoxId)) {
    close->Move(GetClientSize().x - 10 - close->GetSize().x, 1);
  }
}

void DataSourcesMenuDlg::setTexts() {
  const int localText = isU3Mode() ? 253 : isPortableMode() ? 254 : 252;
  const int texts[] = {LocalSources, localText, NewExternalSource, 251, ExternalSources, 255, CdDvdIndex, 256,
                       Options, 257};
  const LangWindowText language;
  for (std::size_t i = 0; i < std::size(texts); i += 2) {
    auto* button = control<WButton>(texts[i]);
    if (!button) continue;
    language.SetButtonText(button, static_cast<std::uint32_t>(texts[i + 1]));
    button->SizeToContent(true);
  }
  setToolTips();
  Refresh();
}

void DataSourcesMenuDlg::setToolTips() {
  const int localTip = isU3Mode() ? 342 : isPortableMode() ? 343 : 341;
  const int tips[] = {kCloseBoxId, 337, LocalSources, localTip, NewExternalSource, 338, ExternalSources, 339,
                      CdDvdIndex, 340, Options, 157, 0};
  setControlToolTips(tips);
}

std::uint32_t DataSourcesMenuDlg::OnWindowMessage(const platform::WindowMessage& message) {
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG && openChild_) {
    // The child's run ends first; the popup ends once that run has
    // returned, since a modal run can only end from the innermost one.
    openChild_->OnWindowMessage(message);
    closeRequested_ = true;
    return message.message;
  }
  return CBVDialog::OnWindowMessage(message);
}

void DataSourcesMenuDlg::OnCancel() {
  // Closed while a dialog runs above it (the main window closing): that
  // dialog ends first, as on a close request, and the popup once its run
  // has returned; ended now, the popup's run would never return.
  if (openChild_ && UWM_CLOSE_CHILD_DIALOG != 0) {
    platform::WindowMessage request;
    request.message = UWM_CLOSE_CHILD_DIALOG;
    OnWindowMessage(request);
    return;
  }
  CBVDialog::OnCancel();
}

int DataSourcesMenuDlg::runChild(CBVDialog& child) {
  openChild_ = &child;
  const int answer = child.DoModal();
  openChild_ = nullptr;
  if (closeRequested_) OnCancel();
  return answer;
}

void DataSourcesMenuDlg::onOptions() {
  IndexOptionsDlg options(this);
  options.setMenuDlg(this);
  runChild(options);
}

void DataSourcesMenuDlg::onSourceDialog(int id) {
  std::unique_ptr<CBVDialog> dialog = makeSourceDialog(kindOf(id), this);
  if (dialog) runChild(*dialog);
}

wxWindow* DataSourcesMenuDlg::initialFocus() { return FindWindow(LocalSources); }
