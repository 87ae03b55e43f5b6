// The end the system asks for: SIGTERM (the session ends, `kill`), SIGINT
// (Ctrl+C in the terminal that started the program) and SIGHUP (that
// terminal closed). Each ends the program the way "-stop" does: the main
// window is asked to shut down and close, so the workers stop and the local
// index is closed whole, never cut off in the middle of a write. A second
// signal ends it at once, for a shutdown that does not come.
#pragma once

#include "platform/message_bus.h"

// Once the toolkit runs: it calls the handler on the main thread, from its
// event loop.
void installEndSignals();
// Puts itself before the end signals' present handlers: the first end
// signal reaches them, any later one ends the process at once, even while
// the main thread hangs (part of installEndSignals).
void endAtOnceOnASecondSignal();
// The main window that gets the end while it runs (0 between two runs). An
// end asked for before it came is passed on to it at once.
void setEndSignalWindow(platform::WindowHandle window);
// An end was asked for: the restart loop runs the main window no more.
bool isEndRequested();
