#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "index/store/section_image.h"

namespace {

// An image through a run of resizes, each followed by a write over all of
// it (so that a shrink leaves written bytes behind in its last page): kept
// bytes keep their values, gained bytes asked zeroed are zeros, also past
// a page boundary and after the image was remapped elsewhere, and gained
// bytes not asked zeroed can be written over (as a load reads them).
TEST(ImageBytesTest, ResizesKeepTheirBytesAndZeroWhatTheyGain) {
  const struct {
    size_t size;
    bool zeroed;
  } steps[] = {{100, true},     {5000, true},    {3000, true}, {3 * 4096 + 7, true}, {10, true},
               {1 << 22, true}, {4096, false},   {1 << 21, true}, {1 << 21, true}, {4000, true},
               {4090, true},    {0, true},       {64, true},      {200000, false}, {300000, true}};
  ImageBytes image;
  std::vector<uint8_t> model;
  uint8_t mark = 1;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.size);
    const size_t kept = std::min(step.size, model.size());
    image.resize(step.size, step.zeroed);
    model.resize(step.size, 0);
    ASSERT_EQ(image.size(), step.size);
    ASSERT_GE(image.capacity(), step.size);
    if (!step.zeroed)
      for (size_t i = kept; i < step.size; ++i) image[i] = model[i] = 0xAB;
    ASSERT_TRUE(std::equal(model.begin(), model.end(), image.data()));
    // Written over at every 97th byte and at its last, with a new mark.
    ++mark;
    for (size_t i = 0; i < step.size; i += 97) image[i] = model[i] = mark;
    if (step.size) image[step.size - 1] = model[step.size - 1] = mark;
  }
  image.clear();
  EXPECT_EQ(image.size(), 0u);
  EXPECT_EQ(image.capacity(), 0u);
}

// An address-checked build reports a read just past a table's image, as
// it would for any other buffer.
TEST(ImageBytesTest, AReadPastTheEndIsCaughtInAddressCheckedBuilds) {
  if (!BRISVANE_ADDRESS_CHECKED) GTEST_SKIP() << "not an address-checked build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ImageBytes image;
  image.resize(100, true);
  EXPECT_DEATH(
      {
        volatile const uint8_t* past = image.data() + image.size();
        static_cast<void>(*past);
      },
      "overflow");
}

}  // namespace
