#include "kit/tab_order.h"

#include <wx/window.h>

void tabStopFollowsAnswer(wxWindow& control) {
  control.Bind(wxEVT_IDLE, [&control, accepted = control.AcceptsFocusFromKeyboard()](wxIdleEvent& event) mutable {
    event.Skip();
    const bool accepts = control.AcceptsFocusFromKeyboard();
    if (accepts == accepted) return;
    accepted = accepts;
    // Built again at the window's next idle time, as after a move in the
    // order.
    if (wxWindow* parent = control.GetParent()) parent->m_dirtyTabOrder = true;
  });
}
