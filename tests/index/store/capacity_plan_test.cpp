#include "index/store/capacity_plan.h"

#include <gtest/gtest.h>

namespace {

// An index with room everywhere: a word hash at 5/4 of the word list.
CapacityMeasures roomy() {
  CapacityMeasures m;
  m.wordCapacity = 100000;
  m.wordCount = 10000;
  m.wordPercentUsed = 10;
  m.wordTableSize = 1600000;
  m.wordFreeText = 1000000;
  m.wordSlots = 125000;
  m.nameCapacity = 10000;
  m.nameCount = 100;
  m.namePercentUsed = 10;
  m.nameTableSize = 500000;
  m.nameFreeText = 400000;
  m.headLargestFree = 1000000;
  m.headSize = 2000000;
  m.postingLargestFree = 1000000;
  m.postingSize = 2000000;
  return m;
}

TEST(CapacityPlan, TheFillRules) {
  EXPECT_FALSE(planGrowth(roomy(), {}).any());

  CapacityMeasures m = roomy();
  m.wordCount = 96000;
  m.wordPercentUsed = 40;
  m.wordSlots = 200000;
  CapacityGrowth g = planGrowth(m, {});
  EXPECT_EQ(g.moreWordEntries, 100000u);
  EXPECT_EQ(g.moreWordText, 0u);
  // (100 000 + 100 000) * 5 / 4 - 200 000 asked, the hash doubled for it
  EXPECT_EQ(g.moreWordSlots, 200000u);
  EXPECT_EQ(g.headGrowth, 0u);  // 50 000 new heads fit the largest free item

  m = roomy();
  m.wordCount = 50000;
  m.wordPercentUsed = 80;
  g = planGrowth(m, {});
  EXPECT_EQ(g.moreWordEntries, 0u);
  EXPECT_EQ(g.moreWordText, 1600000u);

  m = roomy();
  m.nameCount = m.nameCapacity - 1500;
  m.namePercentUsed = 30;
  EXPECT_FALSE(planGrowth(m, {}).any());
  m.nameCount = m.nameCapacity - 900;
  g = planGrowth(m, {});
  EXPECT_EQ(g.moreNameEntries, 100000u);
  EXPECT_EQ(g.moreNameText, 0u);

  m = roomy();
  m.postingLargestFree = 150000;
  EXPECT_EQ(planGrowth(m, {}).postingGrowth, 1010000u);  // half the heap and 10 000
  m.postingLargestFree = 250000;
  EXPECT_FALSE(planGrowth(m, {}).any());
}

// A failed addition that the rules would not cover still gets its room, so
// that the repeated file fits.
TEST(CapacityPlan, GrowthCoversTheFailedNeed) {
  struct Case {
    void (*shape)(CapacityMeasures&);
    RoomNeed need;
    uint64_t CapacityGrowth::*grows;
    uint64_t atLeast;
  };
  const Case cases[] = {
      {[](CapacityMeasures& m) { m.postingLargestFree = 250000; }, {.postingBytes = 300200},
       &CapacityGrowth::postingGrowth, 300200 - 250000},
      {[](CapacityMeasures& m) { m.wordFreeText = 15000; }, {.wordText = 19999}, &CapacityGrowth::moreWordText,
       19999 - 15000},
      {[](CapacityMeasures& m) { m.nameFreeText = 4000; }, {.nameText = 5000}, &CapacityGrowth::moreNameText,
       5000 - 4000},
      {[](CapacityMeasures& m) { m.headLargestFree = 5000; }, {.headBytes = 6000}, &CapacityGrowth::headGrowth,
       6000 - 5000},
      {[](CapacityMeasures&) {}, {.nameSlots = 1}, &CapacityGrowth::moreNameEntries, 1},
  };
  for (const Case& c : cases) {
    CapacityMeasures m = roomy();
    c.shape(m);
    ASSERT_FALSE(planGrowth(m, {}).any());  // the rules alone see no shortage
    EXPECT_GE(planGrowth(m, c.need).*c.grows, c.atLeast);
  }
}

}  // namespace
