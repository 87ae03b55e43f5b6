/*
 * Decides for each report line whether the window shows it, by matching the line's tag prefix
 * against the six filters. It also strips the tag for display, names a saved copy from a local
 * time, and adds a text extension to a path.
 */
#include "sync/sync_report_lines.h"

#include <cstdio>

// Any index outside 0-4, negative included, returns rules.
bool& SyncReportFilters::at(int index) {
  switch (index) {
    case 0: return summary;
    case 1: return copies;
    case 2: return deletions;
    case 3: return leftAlone;
    case 4: return errors;
    default: return rules;
  }
}

bool isSyncReportLineShown(std::string_view line, const SyncReportFilters& filters) {
  // Marker lines such as the start, end and cancel lines always show.
  if (line.starts_with('*')) return true;
  if (line.starts_with("SUM")) return filters.summary;
  // A folder's heading and its rule belong to the copies and deletions
  // under it, and to the rules.
  if (line.starts_with("DIR") || line.starts_with("FND"))
    return (filters.copies || filters.deletions) && filters.rules;
  if (line.starts_with("COP")) return filters.copies;
  if (line.starts_with("DEL")) return filters.deletions;
  if (line.starts_with("NOT") || line.starts_with("SKI")) return filters.leftAlone;
  if (line.starts_with("ERR")) return filters.errors;
  if (line.starts_with("RUL")) return filters.rules;
  return true;
}

std::string syncReportItemText(std::string_view line) {
  // The tag is three letters and a colon: "COP:a.txt" gives "a.txt", and "COP:" gives empty.
  return line.size() > 4 ? std::string(line.substr(4)) : std::string();
}

std::string syncReportCopyName(const std::tm& local) {
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0. The name is 22 characters, well within the buffer.
  std::snprintf(name, sizeof name, "BVSYNC_%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

std::string withTextExtension(const std::string& path) {
  // Only '/' separates folders, so a dot in a folder name is never taken for an extension.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size()) return path;
  return path + (name.ends_with('.') ? "txt" : ".txt");
}
