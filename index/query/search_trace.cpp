/*
 * Appends blocks of text to the search trace file: each block gets its own open, write and close
 * under one process-wide mutex, so blocks from different threads never mix. traceSearchEvent
 * stamps an event name with the local date and time.
 */
#include "index/query/search_trace.h"

#include <cstdio>
#include <mutex>

#include "core/app_paths.h"
#include "index/store/index_trace_file.h"

namespace {

std::mutex& traceMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool writeSearchTrace(std::string_view block) {
  bool written = false;
  if (const auto path = getTraceFilePath(kSearchTraceFileName)) {
    std::lock_guard lock(traceMutex());
    if (std::FILE* file = std::fopen(path->c_str(), "ae")) {
      written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
      written = std::fclose(file) == 0 && written;
    }
  }
  std::fflush(nullptr);
  return written;
}

bool traceSearchEvent(std::string_view name) {
  std::string line(name);
  line += " (" + localDateTimeText() + ")\n";
  return writeSearchTrace(line);
}
