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

  long total = clientWidth;
  for (int width : widths) total -= width;
  for (int column : columns) total += widths[column];
  total = std::max(total, 0L);
  const long n = static_cast<long>(columns.size());
  const long share = total / n;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    result[columns[i]] = static_cast<int>(i == 0 ? total - share * (n - 1) : share);
    if (least.size() == widths.size()) result[columns[i]] = std::max(result[columns[i]], least[columns[i]]);
  }
  return result;
}

std::vector<int> expandColumnWidths(std::span<const int> widths, int clientWidth) {
  std::vector<int> result(widths.begin(), widths.end());
  long total = 0;
  int lastVisible = -1;
  for (std::size_t col = 0; col < widths.size(); ++col) {
    if (widths[col] <= 0) continue;
    total += widths[col];
    lastVisible = static_cast<int>(col);
  }
  if (lastVisible < 0 || clientWidth <= 0) return result;
  long given = 0;
  for (int col = 0; col < lastVisible; ++col) {
    const long width = widths[col] > 0 ? widths[col] * static_cast<long>(clientWidth) / total : 0;
    result[col] = static_cast<int>(width);
    given += width;
  }
  result[lastVisible] = static_cast<int>(std::max(0L, clientWidth - given));
  return result;
}
