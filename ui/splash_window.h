// The splash window of the program's start: a warning box of kind 8 that
// the program shows before the main window and the main window closes at
// the end of its start-up.
#pragma once

class CWarningDlg;

// The splash while it is shown; null otherwise. The start-up sets it.
extern CWarningDlg* theSplash;

// Hides, destroys and forgets the splash window; nothing when there is none.
void closeSplash();
