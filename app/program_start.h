// The life of the program from its command line to its end (InitInstance,
// the main window's runs and ExitInstance); `main` calls it once the filter
// child is out of the way.
#pragma once

// Returns the process exit code: 0, also when the start-up ends early (a
// one-shot option, a second start, a CD-viewer index that doesn't open);
// 1 when windows are wanted and there is no display.
int runProgram(int argc, char** argv);
