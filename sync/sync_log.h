// The sync log: "syncLog.txt" of a run, "syncPreview.txt" of a preview. One
// entry per line, each beginning with a three-character tag and a colon
// ("***", "SUM", "DIR", "RUL", "FND", "COP", "DEL", "SKI", "ERR"); the report
// window shows the text after these four characters, and the log is mailed.
//
// File names come from the disk and may hold any byte but '/' and NUL: a
// control character in a name (a line feed, say) is written as "\xNN", so
// that no name can begin a line of its own, forge a tag or end a mail.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class SyncLog {
 public:
  SyncLog() = default;
  ~SyncLog();
  SyncLog(const SyncLog&) = delete;
  SyncLog& operator=(const SyncLog&) = delete;

  // Creates the file anew (never through a symbolic link), readable by the
  // user only. False (with `error`) when it can't be created.
  bool create(const std::string& path, std::string* error);
  bool isOpen() const { return file_ != nullptr; }
  // Writes lines as they stand, into the file at once (not kept in a
  // buffer); `text` ends with a line feed. Nothing once closed. Writes and
  // the close may come from two threads (a run given up while its worker
  // waits on a medium is ended by the window's thread).
  void write(std::string_view text);
  // Closes the file; false when a write or the close failed.
  bool close();
  // The errno of the first write that failed (0: none did).
  int writeError() const { return writeError_; }

 private:
  void fail();

  std::mutex mutex_;
  FILE* file_ = nullptr;
  bool failed_ = false;
  int writeError_ = 0;
};

// A name or path as it goes into a log line: control characters written as
// "\xNN".
std::string logName(std::string_view name);

// A file time (FILETIME) as "yyyy.mm.dd hh:mm:ss.ms GMT" of its UTC calendar
// time, the milliseconds as a plain number.
std::string syncTimeText(uint64_t fileTime);

// The local date and time as the header and end lines show it ("%x %X").
std::string syncLocalTimeText();
