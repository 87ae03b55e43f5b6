// Sharing a row's width among buttons whose captions want more.
#include <gtest/gtest.h>

#include <vector>

#include "kit/button_row.h"

namespace {

using Widths = std::vector<int>;

TEST(ButtonRow, TheWidestGiveWayAndTheNarrowerKeepTheirWidths) {
  const struct {
    Widths wanted;
    int room;
    Widths shared;
  } cases[] = {
      {{100, 200, 150}, 450, {100, 200, 150}},  // they fit
      {{100, 200, 150}, 500, {100, 200, 150}},  // room to spare stays spare
      {{100, 200, 150}, 400, {100, 150, 150}},  // the widest alone gives way
      {{100, 200, 160}, 400, {100, 150, 150}},  // the two widest alike
      {{100, 201, 160}, 401, {100, 151, 150}},  // the first of them takes the odd pixel
      {{90, 90, 90}, 100, {34, 33, 33}},        // all alike
      {{90, 90}, 0, {0, 0}},
      {{90, 90}, -20, {0, 0}},  // no room at all: nothing below 0
      {{}, 100, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shareRowWidths(c.wanted, c.room), c.shared) << "room " << c.room;
  }
}

}  // namespace
