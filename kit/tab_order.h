// A control's place in its window's Tab order that follows the control's
// own answer to AcceptsFocusFromKeyboard.
#pragma once

class wxWindow;

// wxGTK hands GTK the Tab order of a window as the list of the controls
// that accepted the keys from Tab when it last built the list, which it
// does only when controls are added or moved in the order, not when Tab is
// pressed. A control whose answer changes with its own state (a report grid
// refuses the keys while it has no rows) calls this once it is made: the
// list is built again whenever the answer changes, so that the control
// joins the order when it begins to accept and leaves it when it refuses.
void tabStopFollowsAnswer(wxWindow& control);
