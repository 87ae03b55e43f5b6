// Where the index engine writes its trace lines (files skipped, tables
// grown). Nothing is written until the application installs a sink, which
// then decides where the lines go (the index trace file, when tracing is on).
#pragma once

#include <string_view>

using IndexTraceSink = void (*)(std::string_view line);

// Installs a sink (null: none) and returns the old one.
IndexTraceSink setIndexTraceSink(IndexTraceSink sink);
void traceIndex(std::string_view line);
