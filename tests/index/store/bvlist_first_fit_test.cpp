#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "index/store/bvlist.h"

namespace {

// First fit as a walk of the free list finds it.
uint32_t walkFirstFit(const BVlist& heap, uint32_t n) {
  for (uint32_t item = heap.freeListStart(); item != 0;) {
    BVlist::ItemHeader header;
    if (!heap.itemHeader(item, &header)) return 0;
    const bool last = header.next == 0;
    if (header.size >= uint64_t{n} + (last ? 100 : 18)) return item;
    if (last) return 0;
    item = header.next;
  }
  return 0;
}

// Thousands of allocations, releases and reallocations of mixed sizes, as a
// posting heap sees them: every block lands where a walk of the list would
// put it, and the free list stays sound.
TEST(BVlistFirstFit, TheChosenItemIsTheFirstThatFits) {
  BVlist heap;
  ASSERT_TRUE(heap.createInMemory(4000000));
  std::mt19937 random(3);
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t action = random() % 6;
    if (!blocks.empty() && action < 2) {
      const size_t pick = random() % blocks.size();
      heap.free(blocks[pick].first, blocks[pick].second);
      blocks[pick] = blocks.back();
      blocks.pop_back();
    } else if (!blocks.empty() && action == 2) {
      // A block that grows, as a word's posting block does.
      const size_t pick = random() % blocks.size();
      const uint32_t newSize = blocks[pick].second * 7 / 4 + 4;
      const uint32_t expected = walkFirstFit(heap, newSize);
      const uint32_t offset = heap.reallocate(nullptr, blocks[pick].first, blocks[pick].second, newSize);
      ASSERT_EQ(offset, expected) << "step " << step;
      if (offset) blocks[pick] = {offset, newSize};
    } else {
      // Mostly one size, as new word blocks are, now and then another.
      const uint32_t n = (random() % 4 == 0) ? 8 + random() % 2000 : 300;
      const uint32_t expected = walkFirstFit(heap, n);
      const uint32_t offset = heap.allocate(n);
      ASSERT_EQ(offset, expected) << "step " << step;
      if (offset) blocks.emplace_back(offset, n);
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(heap.checkArrIntegrity(nullptr, "test"), 0);
    }
  }
  EXPECT_EQ(heap.checkArrIntegrity(nullptr, "test"), 0);
}

}  // namespace
