// Which lines of a sync log or preview the report window shows, by the tag
// each line starts with and the window's six filters, and what it shows of
// them; the name proposed for a saved copy of a report.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

struct SyncReportFilters {
  bool summary = true;     // "SUM"
  bool copies = false;     // "COP"
  bool deletions = false;  // "DEL"
  bool leftAlone = false;  // "SKI" and "NOT"
  bool errors = true;      // "ERR"
  bool rules = true;       // "RUL" (and, with copies or deletions, "DIR" and "FND")

  // The filters in the order of their buttons (0 summary ... 5 rules).
  bool& at(int index);
};

// Lines beginning "*" and lines of an unknown tag always show.
bool isSyncReportLineShown(std::string_view line, const SyncReportFilters& filters);
// The line without its tag and colon (empty for a line of four characters
// or fewer).
std::string syncReportItemText(std::string_view line);

// "BVSYNC_YYYYMMDD_HHMMSS" of a local time.
std::string syncReportCopyName(const std::tm& local);
// The path with ".txt" added when its file name has no extension.
std::string withTextExtension(const std::string& path);
