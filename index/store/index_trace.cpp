/*
 * Keeps the sink in an atomic so threads may swap it while tracing; with none set, lines are
 * dropped.
 */
#include "index/store/index_trace.h"

#include <atomic>

namespace {
std::atomic<IndexTraceSink> currentSink{nullptr};
}

IndexTraceSink setIndexTraceSink(IndexTraceSink sink) { return currentSink.exchange(sink); }

void traceIndex(std::string_view line) {
  if (const IndexTraceSink sink = currentSink.load()) sink(line);
}
