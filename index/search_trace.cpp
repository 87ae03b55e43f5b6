/*
 * Writes the search trace: each block is appended with its own open, write and close under one
 * process-wide mutex. localDateTimeText gives the date and time in the locale's form, which
 * traceSearchEvent puts after an event name.
 */
#include "index/search_trace.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/app_paths.h"

namespace {

std::mutex& traceMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string localDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  // strftime returns 0 when the text does not fit the buffer, which yields an empty string.
  const size_t length = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, length);
}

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
