// The tooltips of the program's windows: their delays, and no tip left up
// over a menu or a dialog that opens on top of its window.
#pragma once

// Sets the tips' delays from the settings and, once per run, has every tip
// hidden as soon as a menu or a dialog opens (the desktop would otherwise
// leave it up, covering the first entries of the menu or the dialog's
// controls, until the pointer moves off the tool).
void setUpToolTips();

// Hides the tip shown now, if any.
void hideShownToolTips();

// Whether a tip is shown now.
bool isToolTipShown();
