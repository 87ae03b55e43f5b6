// The search trace "TraceSearch.tmp" in the trace folder, written only when
// tracing is on. The query preparation (search thread) and the main
// window's own trace lines (main thread) share it: each block of lines is
// appended under one lock, with the file opened and closed around it, so
// blocks never interleave and no thread closes a file another is writing.
#pragma once

#include <string>
#include <string_view>

// The file's name in the trace folder.
inline constexpr char kSearchTraceFileName[] = "TraceSearch.tmp";

// Appends the block when tracing is on; false when nothing was written
// (tracing off or the file cannot be opened). Flushes every open stream of
// the process in every case.
bool writeSearchTrace(std::string_view block);

// A line "<name> (<local date and time>)" of the main window's trace.
bool traceSearchEvent(std::string_view name);
