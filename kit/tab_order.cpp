#include "kit/tab_order.h"

#include <wx/window.h>

namespace {

// Has the parent build its Tab order again: a move in the order marks it
// to be built at the next idle time, and the control keeps its place.
void rebuildParentsTabOrder(wxWindow& control) {
  wxWindow* parent = control.GetParent();
  if (!parent) return;
  const wxWindowList& siblings = parent->GetChildren();
  const auto self = siblings.Find(&control);
  if (!self) return;
  if (const auto before = self->GetPrevious()) {
    control.MoveAfterInTabOrder(before->GetData());
  } else if (const auto after = self->GetNext()) {
    control.MoveBeforeInTabOrder(after->GetData());
  }
}

}  // namespace

void tabStopFollowsAnswer(wxWindow& control) {
  control.Bind(wxEVT_IDLE, [&control, accepted = control.AcceptsFocusFromKeyboard()](wxIdleEvent& event) mutable {
    event.Skip();
    const bool accepts = control.AcceptsFocusFromKeyboard();
    if (accepts == accepted) return;
    accepted = accepts;
    rebuildParentsTabOrder(control);
  });
}
