// How the program's windows belong to one another on GTK. A modal dialog
// holds input for the windows of its window group only (GTK's grab), so:
// - a dialog run modally belongs to an owner in the main group (the dialog
//   it was opened from, or the main window), and input to that owner and to
//   the windows under it waits until the dialog ends;
// - a window shown modeless beside the dialogs (the progress window, the
//   sync report, the splash) gets a group of its own, so it takes the mouse
//   and keys while any dialog runs, and the window manager keeps it above
//   the window it belongs to.
#pragma once

class wxDialog;
class wxTopLevelWindow;

// The innermost modal dialog that shows, or null.
wxDialog* runningModalDialog();

// Makes `dialog`, about to run modally, transient for `owner` (null: for
// none) in place of the window the toolkit would choose, which may be a
// window beside the dialogs (the active one).
void setModalOwner(wxDialog& dialog, wxTopLevelWindow* owner);

// Takes the shown `window` out of the reach of modal dialogs and keeps it
// above `owner` (null: above none). The hint goes to the window manager
// directly: the toolkit's own transient parent would pull the window back
// into the owner's group.
void keepBesideDialogs(wxTopLevelWindow& window, wxTopLevelWindow* owner);

// Has the window manager keep the shown `window` above `below` (a box above
// the progress window of the work that raised it), leaving its window group
// and modal grab as they are.
void keepAbove(wxTopLevelWindow& window, wxTopLevelWindow& below);
