/*
 * Works out new column widths for a report grid from its current widths and client width.
 * stretchColumnWidths gives the client width left by the unchosen columns to the chosen ones in
 * equal shares. expandColumnWidths scales every visible column in proportion, repeating the split
 * whenever a column newly falls below its least width. Both return the input widths when they
 * cannot act.
 */
#include "kit/column_stretch.h"

#include <algorithm>

std::vector<int> stretchColumnWidths(std::span<const int> widths, std::span<const int> chosen, int clientWidth,
                                     std::span<const int> least) {
  std::vector<int> result(widths.begin(), widths.end());
  const int count = static_cast<int>(widths.size());
  std::vector<int> columns;
  for (int column : chosen) {
    if (column < 0 || column >= count) return result;
    while (column >= 0 && widths[column] == 0) --column;  // a hidden column gives way to its left neighbour
    if (column < 0) return result;
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
  }
  if (columns.empty()) return result;

  // Free width for the chosen columns: with widths {100,50,80}, chosen {0,1} and client 301, total
  // is 301-230+150 = 221, share 110, so column 0 gets 111 and column 1 gets 110.
  long total = clientWidth;
  for (int width : widths) total -= width;
  for (int column : columns) total += widths[column];
  total = std::max(total, 0L);
  const long n = static_cast<long>(columns.size());
  const long share = total / n;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    result[columns[i]] = static_cast<int>(i == 0 ? total - share * (n - 1) : share);
    // `least` counts only when it has one entry per column; otherwise it is ignored.
    if (least.size() == widths.size()) result[columns[i]] = std::max(result[columns[i]], least[columns[i]]);
  }
  return result;
}

std::vector<int> expandColumnWidths(std::span<const int> widths, int clientWidth, std::span<const int> least) {
  std::vector<int> result(widths.begin(), widths.end());
  const int count = static_cast<int>(widths.size());
  // Columns squeezed below their least keep it; the others share what is
  // left in proportion, until none falls below its least.
  const bool keepsLeast = static_cast<int>(least.size()) == count;
  std::vector<bool> held(widths.size(), false);
  // Each pass either holds at least one more column or returns, so the loop ends.
  for (;;) {
    long total = 0, room = clientWidth;
    int lastShared = -1;
    for (int col = 0; col < count; ++col) {
      if (widths[col] <= 0) continue;
      if (held[col]) {
        room -= least[col];
      } else {
        total += widths[col];
        lastShared = col;
      }
    }
    if (clientWidth <= 0 || (lastShared < 0 && total == 0 && !keepsLeast)) return result;
    if (lastShared < 0 || room < 0) room = 0;
    bool newlyHeld = false;
    long given = 0;
    for (int col = 0; col < count; ++col) {
      if (widths[col] <= 0) continue;
      if (held[col]) {
        result[col] = least[col];
        continue;
      }
      // With widths {100,300}, client 200 and least {80,0}: column 0 gets 50 and is held; the next
      // pass gives it 80 and the last column 200-80 = 120.
      const long width = col == lastShared ? std::max(0L, room - given) : widths[col] * room / total;
      result[col] = static_cast<int>(width);
      given += width;
      if (keepsLeast && width < least[col]) held[col] = newlyHeld = true;
    }
    if (!newlyHeld) return result;
  }
}
