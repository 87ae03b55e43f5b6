/*
 * Keeps a dialog's registered controls placed against its client area as that area changes size.
 * attach records the dialog and its current client rectangle, and addControl stores each control's
 * id, flags and current rectangle. resize works out each stored rectangle anew from the previous
 * and current client rectangles, applies it to the control, and then keeps the current client
 * rectangle for the next call. Stored rectangles are carried forward from their last computed
 * value rather than read back from the controls, so refreshRects is needed after something else
 * moves them.
 */
#include "kit/control_anchor.h"

#include <wx/window.h>

namespace {

AnchorRect clientRect(const wxWindow& dialog) {
  const wxSize size = dialog.GetClientSize();
  return {0, 0, size.x, size.y};
}

AnchorRect controlRect(const wxWindow& control) {
  const wxRect r = control.GetRect();  // a child's rectangle is in its parent's client coordinates
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// One axis: `nearEdge`/`farEdge` are the control's edges, the flags tell
// which dialog edges it keeps its distance from.
void anchorAxis(int& nearEdge, int& farEdge, bool nearFlag, bool farFlag, int oldNear, int oldFar, int newNear,
                int newFar) {
  // Only the far edge's move shifts anchored controls; rectangles from clientRect start at 0, so
  // their near edges never move.
  const int farShift = newFar - oldFar;
  if (nearFlag && farFlag) {
    farEdge += farShift;
  } else if (farFlag) {
    nearEdge += farShift;
    farEdge += farShift;
  } else if (!nearFlag) {
    // Half the change in size, taken as a difference of halves: a client width going from 200 to
    // 300 gives 150 - 100 = 50, so a control with neither flag moves 50 and keeps its distance
    // from the middle. With the near flag alone no branch runs and both edges stay.
    const int middleShift = (newFar - newNear) / 2 - (oldFar - oldNear) / 2;
    nearEdge += middleShift;
    farEdge += middleShift;
  }
}

}  // namespace

bool ControlAnchor::attach(wxWindow* dialog) {
  if (!dialog) return false;
  dialog_ = dialog;
  client_ = clientRect(*dialog);
  return true;
}

bool ControlAnchor::addControl(int controlId, std::uint32_t flags) {
  if (!dialog_) return false;
  const wxWindow* control = dialog_->FindWindow(controlId);
  if (!control) return false;
  items_.push_back({controlId, flags, controlRect(*control)});
  return true;
}

void ControlAnchor::refreshRects() {
  if (!dialog_) return;
  for (Item& item : items_) {
    if (const wxWindow* control = dialog_->FindWindow(item.id)) item.rect = controlRect(*control);
  }
}

AnchorRect ControlAnchor::anchored(AnchorRect r, std::uint32_t flags, const AnchorRect& before,
                                   const AnchorRect& after) {
  anchorAxis(r.left, r.right, flags & Left, flags & Right, before.left, before.right, after.left, after.right);
  anchorAxis(r.top, r.bottom, flags & Top, flags & Bottom, before.top, before.bottom, after.top, after.bottom);
  return r;
}

bool ControlAnchor::resize(bool repaint) {
  if (!dialog_) return false;
  const AnchorRect now = clientRect(*dialog_);
  for (Item& item : items_) {
    item.rect = anchored(item.rect, item.flags, client_, now);
    if (wxWindow* control = dialog_->FindWindow(item.id)) {
      control->SetSize(item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                       item.rect.bottom - item.rect.top, wxSIZE_ALLOW_MINUS_ONE);
      if (repaint) control->Refresh();
    }
  }
  // The next resize measures its shift from this size; without it the same growth would be applied
  // again on every call.
  client_ = now;
  return true;
}
