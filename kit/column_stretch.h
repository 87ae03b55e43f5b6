// How a report grid spreads its free width over chosen columns: the
// arithmetic apart from the grid.
#pragma once

#include <span>
#include <vector>

// New widths of all columns, or the old ones unchanged when a chosen index is
// outside the columns or a hidden column (width 0) has no visible column to
// its left. A hidden chosen column is replaced by the nearest visible column
// to its left; a column chosen twice counts once; the first chosen column
// takes the remainder; no width goes below 0, nor a chosen column below its
// entry in `least` (when given: one per column), whatever the room.
std::vector<int> stretchColumnWidths(std::span<const int> widths, std::span<const int> chosen, int clientWidth,
                                     std::span<const int> least = {});

// Every column scaled so that together they fill `clientWidth`, the last
// visible column taking what the rounding leaves; hidden columns (width 0)
// stay hidden. The old widths unchanged when none is visible or there is no
// room. With `least` (one per column), no column is scaled below its entry:
// those that would be keep it and the others share the rest, so that the
// columns together may be wider than the client.
std::vector<int> expandColumnWidths(std::span<const int> widths, int clientWidth, std::span<const int> least = {});
