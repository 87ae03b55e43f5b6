// A last resort for ending the program: a watchdog that ends the process
// after a delay, whatever the rest of the program is doing then (an orderly
// close that waits for a worker that never stops, for one).
#pragma once

#include <chrono>

namespace platform {

// Starts a thread of its own that ends the process with `exitCode` once
// `delay` has passed. The process ends at once, without running exit
// handlers or destructors, so nothing can hold it up.
void startExitWatchdog(std::chrono::milliseconds delay, int exitCode);

}  // namespace platform
