// Scroll bars that show whenever there is something to scroll to, beside
// the content rather than over it: the desktop's overlay bars appear only
// when the pointer comes near, so a list whose lines run past its edge
// gives no sign that they go on.
#pragma once

class wxWindow;

// `window` (one that scrolls itself) shows its scroll bars as classic bars.
void showClassicScrollBars(wxWindow& window);
