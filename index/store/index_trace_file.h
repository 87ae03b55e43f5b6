// The diagnostics files that index fills and live updates append to:
// "TraceIndex.tmp" (only when tracing is on) and "integrity.txt" in the temp
// folder (whenever a table of an index is found full).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class IndexDatabase;

// The current local time as the locale writes a date and a time ("%x %X").
std::string localDateTimeText();

// Appends to "TraceIndex.tmp" when tracing is on; each user has its own
// handle, and each group of lines goes out in one flushed write.
class IndexTraceFile {
 public:
  IndexTraceFile();
  explicit operator bool() const { return file_ != nullptr; }
  // The text, then " (date time)" and a line break.
  void stamped(const char* text);
  void write(const std::string& text);

 private:
  struct Closer {
    void operator()(FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<FILE, Closer> file_;
};

// Appends one block to "integrity.txt": dashes, the statistics of the
// index, dashes, and "**** ERRORS DETECTED ****" when its check finds a fault.
void writeIntegrityReport(IndexDatabase& db);
