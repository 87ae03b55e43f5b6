#include "ui/folder_help_dialog.h"

#include "core/brisvane_app.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "wlib/langstring.h"

using namespace folderhelpids;

namespace {

// The picture's own background, drawn as the window's.
constexpr std::uint32_t kPictureKey = 0xFFD67B;
// Around the picture: 40 pixels in all across, 30 below it.
constexpr int kExtraWidth = 40;
constexpr int kBottomMargin = 30;
// The close box stays this far inside the right edge.
constexpr int kCloseBoxInset = 10;

const DialogTemplate& folderHelpTemplate() {
  static const DialogTemplate window{613, 300, 200, {
      {kCloseBoxId, ControlKind::SkinButton, 282, 5, 13, 12, ""},
      {Title, ControlKind::SkinButton, 7, 7, 260, 31, ""},
      {Picture, ControlKind::SkinButton, 13, 42, 10, 10, ""},
  }};
  return window;
}

}  // namespace

int folderHelpBitmapId(int languageIndex) {
  switch (languageIndex) {
    case 2:
      return 628;
    case 3:
      return 629;
    default:
      return 627;
  }
}

CFolderHelpDlg::CFolderHelpDlg() : CBVDialog(folderHelpTemplate(), nullptr) {
  // The window is sized around the picture once; nothing follows a resize.
  anchorOnSize_ = false;
}

void CFolderHelpDlg::setTexts() {
  auto* close = control<WButton>(kCloseBoxId);
  close->SetFlatBitmaps(130, kGreenKey);
  close->SetFlat();
  close->SetHoverCursor(IDC_HAND);
  auto* title = control<WButton>(Title);
  title->SetFlatBitmaps(426, kMagentaKey, 428);
  title->SetFlat();
  title->SetHotLook(false);
  title->SetText(LangString().Get(139));

  pictureId_ = folderHelpBitmapId(theApp.getUILanguageIndex());
  auto* picture = control<WButton>(Picture);
  picture->SetFlat();
  picture->SetHotLook(false);
  picture->SetFixedSize(true);
  const wxBitmap bitmap = Skin::bitmap(pictureId_, kPictureKey);
  // A picture that can't be loaded leaves an empty place, and the window
  // shrinks to its margins.
  const wxSize size = bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
  picture->SetFlatBitmaps(pictureId_, kPictureKey);
  picture->SetSize(size);
  picture->Show(size.x > 0 && size.y > 0);
  Refresh();
}

void CFolderHelpDlg::layoutControls() {
  const wxWindow* picture = FindWindow(Picture);
  const wxRect place(picture->GetPosition(), picture->GetSize());
  SetClientSize(place.width + kExtraWidth, place.y + place.height + kBottomMargin);
  wxWindow* close = FindWindow(kCloseBoxId);
  close->Move(GetClientSize().x - kCloseBoxInset - close->GetSize().x, close->GetPosition().y);
}

void CFolderHelpDlg::setToolTips() {
  const int table[] = {kCloseBoxId, 767, 0};
  setControlToolTips(table);
}
