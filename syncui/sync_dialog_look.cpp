/*
 * Sets up the sync dialogs' flat captions and picture buttons, doing nothing for a null button,
 * and turns a settings colour into a wxColour.
 */
#include "syncui/sync_dialog_look.h"

#include "sources/options_look.h"
#include "kit/wbutton.h"

void setUpSyncTitle(WButton* title, int normal, int hot) {
  if (!title) return;
  title->SetFlatBitmaps(normal, kPictureKey, hot);
  title->SetHotLook(false);
  title->SetTakesFocus(false);
  title->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void setUpSyncPictureButton(WButton* button, int normal, int hot) {
  if (!button) return;
  button->SetFlatBitmaps(normal, kPictureKey, hot);
  button->SetHoverCursor(IDC_HAND);
  button->SetTextFormat(DT_LEFT | DT_VCENTER | DT_WORDBREAK);
}

wxColour syncColour(long colorRef) {
  // The low byte is red, the next green, the third blue: 0x0000FF80 gives red 0x80, green 0xFF and
  // blue 0.
  return wxColour(static_cast<unsigned char>(colorRef & 0xFF), static_cast<unsigned char>((colorRef >> 8) & 0xFF),
                  static_cast<unsigned char>((colorRef >> 16) & 0xFF));
}
