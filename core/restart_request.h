// restartRequested: set when the main window is to be built again once it
// has closed (a damaged local index was set aside). The start-up clears it
// before each run of the main window and runs it again while it is set.
#pragma once

#include <atomic>

extern std::atomic<bool> restartRequested;
// Set with it when the local index was deleted to be built again (an index
// refresh asked to rebuild): the main window made again starts the full
// build and clears it.
extern std::atomic<bool> rebuildRequested;
