/*
 * Opens one index through IndexDatabase, turns its description and each file line of its file-name
 * table into report lines, and formats the local times and volume serials shown with them. The
 * lines are built in a local string and appended to `out` only after all were made, so a failed
 * open leaves `out` as it was.
 */
#include "index/store/external_index_report.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

#include "index/store/file_line.h"
#include "index/store/index_database.h"
#include "platform/volumes.h"

namespace {

// Room for the longest line of the file-name table: a path of PATH_MAX
// bytes and its time and size.
constexpr size_t kLineBytes = 4096 + 64;

// from_chars reads the leading decimal digits; on no digits it leaves `value` alone, so an empty
// or malformed field counts as 0.
uint64_t numberAt(std::string_view text) {
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::optional<LocalTimeFields> localTimeSince1990(uint64_t fileTime) {
  const time_t seconds = static_cast<time_t>(platform::unixFromFileTime(fileTime));
  struct tm local {};
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1; a failed conversion and a
  // year before 1990 both give no fields.
  if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1990) return std::nullopt;
  return LocalTimeFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string volumeSerialText(uint32_t serial) {
  char text[16];
  // The serial is split into its two 16-bit halves, each in at least four hex digits: 0x1234ABCD
  // gives "1234-ABCD".
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                static_cast<unsigned>(serial & 0xFFFF));
  return text;
}

std::string reportLine(std::string_view text, uint64_t fileTime, int64_t number) {
  // Only one '/' goes: "//server/share" becomes "/server/share".
  if (text.starts_with("//")) text.remove_prefix(1);
  std::string line(text);
  line += '\t';
  if (const std::optional<LocalTimeFields> when = localTimeSince1990(fileTime)) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d\t%02d:%02d:%02d", when->year, when->month, when->day,
                  when->hour, when->minute, when->second);
    line += stamp;
  } else {
    // Without a time the date and time fields are both left empty; this TAB and the one below keep
    // the number in the fourth field.
    line += '\t';
  }
  line += '\t';
  line += std::to_string(number);
  line += '\n';
  return line;
}

bool appendIndexReport(const std::string& indexPath, bool summaryLine, bool fileLines, std::string* out,
                       std::string* error) {
  IndexDatabase database;
  if (!database.openFile(indexPath, true)) {
    if (error) *error = database.lastError();
    return false;
  }
  const int entries = database.fileEntryCount();
  std::string lines;
  if (summaryLine) lines += reportLine(database.header().description, database.header().rootFolderTime, entries);
  if (fileLines) {
    std::vector<char> buffer(kLineBytes);
    // Entry 0 is not reported. A null path skips the entry.
    for (int entry = 1; entry < entries; ++entry) {
      const char* text = database.getFilePath(entry, buffer.data(), buffer.size());
      if (!text) continue;
      const std::string_view line(text);
      const std::string_view path = linePath(line);
      if (path.empty() || path.back() == '/') continue;  // a folder
      uint64_t fileTime = 0, size = 0;
      // "path\t131 42" gives rest "131 42", blank 3, time 131, size 42; a line without a TAB
      // leaves both 0, one without a blank only the size.
      if (path.size() < line.size()) {
        const std::string_view rest = line.substr(path.size() + 1);
        const size_t blank = rest.find(' ');
        fileTime = numberAt(rest.substr(0, blank));
        if (blank != std::string_view::npos) size = numberAt(rest.substr(blank + 1));
      }
      lines += reportLine(path, fileTime, static_cast<int64_t>(size));
    }
  }
  *out += lines;
  return true;
}
