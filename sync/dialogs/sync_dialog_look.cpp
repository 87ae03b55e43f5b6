/*
 * Styles the sync dialogs' WButton controls: close box, check boxes, titles and picture buttons.
 * It also turns settings colours into wxColour. Every styler returns at once for a null button.
 */
#include "sync/dialogs/sync_dialog_look.h"

#include "ui/kit/wbutton.h"

void setUpSyncCloseBox(WButton* close) {
  if (!close) return;
  close->SetBitmaps(130, -1, -1, kSyncButtonKey);
  close->SetHoverCursor(IDC_HAND);
}

void setUpSyncCheckBox(WButton* box, bool on) {
  if (!box) return;
  box->SetBitmaps(on ? kSyncCheckOn : kSyncCheckOff, -1, -1, kSyncButtonKey);
  box->SetHotLook(false);
  box->SetFlat();
  box->SetHoverCursor(IDC_HAND);
  box->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void showSyncCheckState(WButton* box, bool on) {
  if (!box) return;
  box->SetBitmaps(on ? kSyncCheckOn : kSyncCheckOff, -1, -1, kSyncButtonKey);
  box->Redraw();
}

// Titles and picture buttons take their normal and hot bitmaps from the caller and share
// kSyncPictureKey. A title takes no focus, while a picture button shows a hand and wraps its text.
void setUpSyncTitle(WButton* title, int normal, int hot) {
  if (!title) return;
  title->SetFlatBitmaps(normal, kSyncPictureKey, hot);
  title->SetHotLook(false);
  title->SetTakesFocus(false);
  title->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void setUpSyncPictureButton(WButton* button, int normal, int hot) {
  if (!button) return;
  button->SetFlatBitmaps(normal, kSyncPictureKey, hot);
  button->SetHoverCursor(IDC_HAND);
  button->SetTextFormat(DT_LEFT | DT_VCENTER | DT_WORDBREAK);
}

// Red comes from the low byte, green from the next, blue from the third, and the top byte is
// ignored. Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
wxColour syncColour(long colorRef) {
  return wxColour(static_cast<unsigned char>(colorRef & 0xFF), static_cast<unsigned char>((colorRef >> 8) & 0xFF),
                  static_cast<unsigned char>((colorRef >> 16) & 0xFF));
}
