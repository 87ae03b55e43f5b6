// The look the sync dialogs add to that of the options dialogs
// (sources/options_look.h): flat captions and picture buttons, and the
// settings' colours.
#pragma once

#include <wx/colour.h>

class WButton;

// A flat caption that is never clicked: no hot look, no focus.
void setUpSyncTitle(WButton* title, int normal, int hot);
// A flat picture button with a hand cursor and word-wrapped text.
void setUpSyncPictureButton(WButton* button, int normal, int hot);
// A colour of the settings (COLORREF, 0x00BBGGRR).
wxColour syncColour(long colorRef);
