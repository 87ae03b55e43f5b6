/*
 * Caps the wider buttons at one level so the row fills its room; the narrowest keep their widths
 * while the level still covers them.
 */
#include "kit/button_row.h"

#include <algorithm>
#include <numeric>

std::vector<int> shareRowWidths(std::span<const int> wanted, int room) {
  std::vector<int> widths(wanted.begin(), wanted.end());
  for (int& width : widths) width = std::max(0, width);
  if (std::accumulate(widths.begin(), widths.end(), 0LL) <= room) return widths;
  // The widest share alike whatever the narrower leave: find how many of
  // the narrowest keep their widths.
  std::vector<int> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  long long left = std::max(0, room);
  std::size_t kept = 0;
  while (kept < sorted.size() &&
         static_cast<long long>(sorted[kept]) * static_cast<long long>(sorted.size() - kept) <= left) {
    left -= sorted[kept];
    ++kept;
  }
  const long long sharing = static_cast<long long>(sorted.size() - kept);
  const int share = static_cast<int>(left / sharing);
  int spare = static_cast<int>(left % sharing);
  for (int& width : widths) {
    if (width <= share) continue;
    width = share + spare;
    spare = 0;
  }
  return widths;
}
