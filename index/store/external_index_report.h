// The reports that the external-source maintenance copies of external
// indexes, and the texts of their times and serials (its grid shows their
// headers, read by readExternalIndexHeader). A report is text lines "text
// TAB date TAB time TAB number": one summary line per index and, on
// request, one line per file it holds. Index files are only read.
//
// Times in an index are UTC (FILETIME); the user sees them in local time,
// and a time before 1990 (a medium without a usable root time) shows
// neither date nor time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The calendar fields of a FILETIME in local time; nothing before 1990 (and
// for a time the system can't convert).
struct LocalTimeFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::optional<LocalTimeFields> localTimeSince1990(uint64_t fileTime);

// "XXXX-XXXX": the serial's high and low 16 bits in upper-case hexadecimal.
std::string volumeSerialText(uint32_t serial);

// One report line: `text` (a text starting with "//" loses one '/'), the
// date "yyyy-MM-dd" and time "HH:mm:ss" of `fileTime` in local time (both
// empty before 1990) and `number`, separated by TABs and ended by "\n".
std::string reportLine(std::string_view text, uint64_t fileTime, int64_t number);

// Appends to `out` the report lines of one index: with `summaryLine` the
// line of its description, root time and number of file-name entries; with
// `fileLines` one line per file (folders are passed over) with its path,
// last-write time and size. False, with `out` unchanged and the reason in
// `error`, when the index can't be opened.
bool appendIndexReport(const std::string& indexPath, bool summaryLine, bool fileLines, std::string* out,
                       std::string* error = nullptr);
