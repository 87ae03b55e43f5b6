// reportError: reports a failed system operation with the source file and
// line ("Err-name(line)"), in a warning box of the given kind or only as a
// text handed back to the caller.
#pragma once

#include <string>

// The system's text for an error number; empty when it has none.
std::string systemErrorText(int code);

// `code` 0 takes the calling thread's errno. With a box kind other than 0 the
// warning box shows the system text, the context and the tag as title (or,
// without a system text, "tag <code>", "Error" and the context as title), and
// its answer goes to *answer. *text receives the system text or "tag <code>"
// (at most 499 bytes). Returns the code used.
int reportError(const char* sourceFile, int line, const char* context, std::string* text, int* answer,
                int boxKind, int code);
// reportError with an informing box (kind 3) for a worker that must not wait
// for the main thread: the box is handed over without waiting for it to be
// closed (WarningRequest::waitForAnswer).
int reportErrorWithoutWaiting(const char* sourceFile, int line, const char* context, std::string* text, int code);
