/*
 * Applies the options dialogs' shared skinned look to WButton controls. Every helper returns at
 * once for a null button, so callers can pass a control lookup that found nothing. setUpCheckBox
 * styles a box once, and showCheckState later swaps only its image.
 */
#include "sources/options_look.h"

#include "kit/wbutton.h"

void setUpCheckBox(WButton* box, bool on) {
  if (!box) return;
  box->SetBitmaps(on ? kCheckOnBitmap : kCheckOffBitmap, -1, -1, kCheckImageKey);
  box->SetHotLook(false);
  box->SetFlat();
  box->SetHoverCursor(IDC_HAND);
  box->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// Uses the same image pair and key as setUpCheckBox, so a box set up there keeps its look. Redraw
// follows so the new image shows straight away.
void showCheckState(WButton* box, bool on) {
  if (!box) return;
  box->SetBitmaps(on ? kCheckOnBitmap : kCheckOffBitmap, -1, -1, kCheckImageKey);
  box->Redraw();
}

void setUpLabel(WButton* label) {
  if (!label) return;
  label->SetFlat();
  label->SetHotLook(false);
  label->SetTakesFocus(false);
  label->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void setUpCloseBox(WButton* close) {
  if (!close) return;
  close->SetBitmaps(130, -1, -1, kCheckImageKey);
  close->SetHoverCursor(IDC_HAND);
}

void setUpTitle(WButton* title) {
  if (!title) return;
  title->SetFlatBitmapsAlt(385, 386, -1, kPictureKey, 371, 372, -1);
  title->SetHotLook(false);
  title->SetTakesFocus(false);
  title->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
