// A last resort for ending the program: a watchdog that ends the process
// once the rest of the program has done nothing for it for a while (an
// orderly close that waits for a worker that never stops, for one).
#pragma once

#include <chrono>
#include <string>

namespace platform {

// Starts a thread of its own that ends the process with `exitCode` once
// `delay` has passed since the start or since the last extendExitWatchdog.
// The process ends at once, without running exit handlers or destructors,
// so nothing can hold it up; `note` goes to standard error first, so that a
// close that hung leaves a trace.
void startExitWatchdog(std::chrono::milliseconds delay, int exitCode, const std::string& note);

// Work that is still getting on (a close that stopped one more worker) gives
// a started watchdog its whole delay again from now, so the watchdog ends
// only a close that hangs, never one that is still finishing. Nothing when
// no watchdog runs.
void extendExitWatchdog();

// The orderly close has finished: what remains is the process's own exit,
// which a checked build spends seconds on (it looks the heap through for
// leaks), and which no started watchdog then cuts short.
void stopExitWatchdog();

}  // namespace platform
