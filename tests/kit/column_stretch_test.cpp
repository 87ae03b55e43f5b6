// Spreading a grid's free width over chosen columns.
#include <gtest/gtest.h>

#include "kit/column_stretch.h"

namespace {

using Widths = std::vector<int>;

TEST(ColumnStretch, FirstChosenColumnTakesTheRemainder) {
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50, 50}, Widths{1, 2}, 301), (Widths{100, 101, 100}));
}

TEST(ColumnStretch, HiddenColumnGivesWayToItsLeftNeighbour) {
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50, 0}, Widths{2}, 300), (Widths{100, 200, 0}));
  // Nothing visible to its left: nothing changes.
  EXPECT_EQ(stretchColumnWidths(Widths{0, 50}, Widths{0}, 300), (Widths{0, 50}));
}

TEST(ColumnStretch, ColumnChosenTwiceCountsOnce) {
  // 2 is hidden and maps onto 1, which is chosen too: one column gets it all.
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50, 0}, Widths{1, 2}, 300), (Widths{100, 200, 0}));
}

TEST(ColumnStretch, NoColumnsOrBadIndexesChangeNothing) {
  EXPECT_EQ(stretchColumnWidths(Widths{}, Widths{}, 300), Widths{});
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50}, Widths{}, 300), (Widths{100, 50}));
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50}, Widths{2}, 300), (Widths{100, 50}));
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50}, Widths{-1}, 300), (Widths{100, 50}));
}

TEST(ColumnStretch, NarrowClientGivesNoNegativeWidths) {
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50, 50}, Widths{1, 2}, 80), (Widths{100, 0, 0}));
}

TEST(ColumnStretch, AChosenColumnKeepsItsLeastWidth) {
  // Too narrow: the chosen columns keep their least, the others are left.
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50, 50}, Widths{1, 2}, 80, Widths{0, 60, 70}), (Widths{100, 60, 70}));
  // Room enough: the least changes nothing.
  EXPECT_EQ(stretchColumnWidths(Widths{100, 50, 50}, Widths{1, 2}, 301, Widths{0, 60, 70}), (Widths{100, 101, 100}));
}

TEST(ColumnExpand, ColumnsScaleToTheClientAndHiddenOnesStayHidden) {
  struct Case {
    Widths widths;
    int client;
    Widths expected;
  };
  const Case cases[] = {
      {{100, 50, 50}, 400, {200, 100, 100}},
      {{100, 50, 50}, 401, {200, 100, 101}},  // the rounding goes to the last
      {{100, 100, 0}, 300, {150, 150, 0}},    // a hidden last column stays hidden
      {{0, 100, 0, 100}, 300, {0, 150, 0, 150}},
      {{0, 0}, 300, {0, 0}},
      {{100, 50}, 0, {100, 50}},
      {{}, 300, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(expandColumnWidths(c.widths, c.client), c.expected) << c.client;
}

TEST(ColumnExpand, NoColumnIsSqueezedBelowItsLeast) {
  struct Case {
    Widths widths, least;
    int client;
    Widths expected;
  };
  const Case cases[] = {
      // Growing, or squeezing with room for every least: as without one.
      {{100, 50, 50}, {60, 40, 40}, 400, {200, 100, 100}},
      {{200, 100, 100}, {60, 40, 40}, 200, {100, 50, 50}},
      // One would fall below its least: it keeps it, the others share the rest.
      {{200, 100, 100}, {60, 80, 40}, 200, {80, 80, 40}},
      // The leasts take more than the client: the columns are wider than it.
      {{200, 100, 100}, {90, 80, 70}, 200, {90, 80, 70}},
      // A hidden column stays hidden whatever its least.
      {{200, 0, 100}, {60, 50, 40}, 150, {100, 0, 50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expandColumnWidths(c.widths, c.client, c.least), c.expected) << c.client;
}

}  // namespace
