// What the main window shows of the progress of a program-update download
// (UWM_PROGUPDATE_PROGRESS) and of an update check (UWM_UPDATE_CHECK_PROGRESS):
// each report (state, value) becomes texts of status line 1 and, for the
// download, warning boxes. Each kind of report keeps its own version and
// second value between reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LangString;

struct UpdateProgressStep {
  // CheckOver: the automatic check ended without news (no newer version,
  // or no server reached): status line 1 no longer shows the check.
  enum class Kind { StatusLine, Box, CheckOver } kind = Kind::StatusLine;
  std::string text;      // status line 1
  int titleId = 0;       // box (kind 3, Ok): first and second text id
  int messageId = 0;
  bool operator==(const UpdateProgressStep&) const = default;
};

class UpdateProgressReport {
 public:
  // `download`: the program-update download that the user asked for,
  // which shows boxes; otherwise the automatic update check, which writes
  // into status line 1 only what is news (a newer version and its
  // download).
  explicit UpdateProgressReport(bool download) : download_(download) {}

  // The steps of one report, in the order they are shown.
  std::vector<UpdateProgressStep> apply(std::uint64_t state, std::int64_t value, const LangString& texts);

  std::int64_t version() const { return version_; }
  std::int64_t value() const { return value_; }

 private:
  bool download_;
  std::int64_t version_ = 0;
  std::int64_t value_ = 0;
};
