/*
 * Each IndexTraceFile opens the trace file in append mode with close-on-exec ("e") and flushes
 * after every write; without a trace path the handle stays null and writes do nothing.
 * writeIntegrityReport appends a database's statistics and check outcome to integrity.txt.
 */
#include "index/store/index_trace_file.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "core/app_paths.h"
#include "core/run_mode.h"
#include "index/store/index_database.h"

std::string localDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  // strftime returns 0 when the text does not fit, giving an empty string.
  const size_t length = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, length);
}

IndexTraceFile::IndexTraceFile() {
  if (const std::optional<std::string> path = getTraceFilePath("TraceIndex.tmp"))
    file_.reset(std::fopen(path->c_str(), "ae"));
}

void IndexTraceFile::stamped(const char* text) { write(std::string(text) + " (" + localDateTimeText() + ")\n"); }

void IndexTraceFile::write(const std::string& text) {
  if (!file_) return;
  std::fputs(text.c_str(), file_.get());
  std::fflush(file_.get());
}

void writeIntegrityReport(IndexDatabase& db) {
  const std::string dashes(68, '-');
  FILE* report = std::fopen(getTempPath("integrity.txt").c_str(), "ae");
  if (!report) return;
  std::fprintf(report, "%s\n", dashes.c_str());
  const std::string text = db.statistics(nullptr);
  // At most 20000 bytes of the statistics text are written.
  std::fwrite(text.data(), 1, std::min<size_t>(text.size(), 20000), report);
  std::fprintf(report, "%s\n", dashes.c_str());
  if (db.checkIntegrity(report, 3) != 0) std::fputs("**** ERRORS DETECTED ****\n", report);
  std::fclose(report);
}
