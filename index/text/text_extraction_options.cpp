/*
 * Holds one copy of the options for the whole process behind a mutex; a set replaces it whole, and
 * each read returns a copy taken under the lock.
 */
#include "index/text/text_extraction_options.h"

#include <mutex>

namespace {
std::mutex optionsMutex;
TextExtractionOptions& currentOptions() {
  static TextExtractionOptions options;
  return options;
}
}  // namespace

void setTextExtractionOptions(const TextExtractionOptions& options) {
  std::lock_guard<std::mutex> lock(optionsMutex);
  currentOptions() = options;
}

TextExtractionOptions textExtractionOptions() {
  std::lock_guard<std::mutex> lock(optionsMutex);
  return currentOptions();
}
