// The end of the program, after the main window's last run and while the
// toolkit still lives: every worker stops, the local index is closed, and a
// downloaded update that the user chose to install starts its installer.
#pragma once

// ExitInstance. Runs also after an early end of the start-up (nothing was
// started then, so nothing waits).
void exitInstance();
