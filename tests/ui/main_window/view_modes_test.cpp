/*
 * Checks the visibility changes that viewModeVisibility yields for a switch between view modes:
 * applied() folds them into each control's final state, and the tests check which controls each
 * page shows, which ones a switch leaves untouched, and what the two rules keep hidden.
 */
#include "ui/view_modes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The visibility each control ends with.
std::map<int, bool> applied(int from, int to, ViewModeRules rules = {}) {
  std::map<int, bool> shown;
  // A later change to the same id overwrites an earlier one; an id with no change stays absent,
  // which the count() checks rely on.
  for (const auto& change : viewModeVisibility(from, to, rules)) shown[change.id] = change.shown;
  return shown;
}

}  // namespace

TEST(ViewModes, EachPageShowsItsOwnControls) {
  struct Case {
    int mode;
    std::vector<int> shown;
  };
  const std::vector<Case> cases = {{1, {1106}}, {2, {1062}}, {3, {1063, 1065}}, {4, {1180, 1181}}};
  for (const auto& c : cases) {
    // Each case starts from mode 1, and at() throws if a listed control gets no change at all.
    auto state = applied(1, c.mode);
    for (int id : {1106, 1062, 1063, 1065, 1066, 1180, 1181}) {
      const bool expected = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
      EXPECT_EQ(state.at(id), expected) << "mode " << c.mode << " control " << id;
    }
  }
}

TEST(ViewModes, ThePanelSwitchesOnlyAroundPagesThreeAndFour) {
  EXPECT_EQ(applied(2, 1).count(1009), 0u);
  EXPECT_EQ(applied(1, 2).count(1108), 0u);
  EXPECT_FALSE(applied(1, 3).at(1009));
  EXPECT_FALSE(applied(2, 4).at(1111));
  EXPECT_TRUE(applied(3, 1).at(1009));
  EXPECT_TRUE(applied(4, 2).at(1040));
  EXPECT_TRUE(applied(3, 1).at(1039));
}

TEST(ViewModes, RunModeAndReadOnlyFolderKeepTheirControlsHidden) {
  const ViewModeRules portable{true, false};
  const ViewModeRules readOnly{false, true};
  // Both pages, 3 and 4, are left for page 1, under each rule set.
  for (int from : {3, 4}) {
    auto state = applied(from, 1, portable);
    EXPECT_FALSE(state.at(1040)) << from;
    EXPECT_FALSE(state.at(1043)) << from;
    EXPECT_TRUE(state.at(1009)) << from;
    EXPECT_FALSE(applied(from, 1, readOnly).at(1039)) << from;
  }
}
