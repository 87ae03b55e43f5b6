// restartRequested: set when the main window is to be built again once it
// has closed (a damaged local index was set aside). The start-up clears it
// before each run of the main window and runs it again while it is set.
#pragma once

#include <atomic>

extern std::atomic<bool> restartRequested;
