/*
 * Tests BVlist, a heap of blocks inside a fixed-size area. The area starts with its size as a u32
 * and the offset of the first free item, and each free item has a {next, size} header. The tests
 * cover the new layout, first-fit allocation with its spare-byte rules, tail trimming, the same
 * heap worked in memory and on disk, the checks made on open, and how a corrupt free list is
 * handled. The offsets are byte offsets from the start of the area, and 0 means none.
 */
#include "index/store/bvlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/index/scratch_file.h"

namespace {

// Fails the current test if offset does not hold a readable item header.
BVlist::ItemHeader item(const BVlist& heap, uint32_t offset) {
  BVlist::ItemHeader header;
  EXPECT_TRUE(heap.itemHeader(offset, &header));
  return header;
}

TEST(BVlist, NewAreaLayout) {
  ScratchFolder folder;
  ScratchFile file(folder);
  // create returns the end of the area, which is its start 4 plus its size 1000.
  ASSERT_EQ(BVlist::create(file.fd(), FilePos(4), 1000).U64(), 1004u);
  std::vector<uint8_t> expected = u32Bytes(1000);
  // After the size come the free-list start 8 and the single free item at 8, whose next is 0 and
  // whose size is 992 (1000 minus the 8 header bytes).
  for (uint32_t w : {8u, 0u, 992u}) {
    const auto b = u32Bytes(w);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(file.bytes(4, 16), expected);
  EXPECT_EQ(file.bytes(20, 984), std::vector<uint8_t>(984, 0));
}

TEST(BVlist, FirstFitKeepsAFreeTail) {
  BVlist heap;
  ASSERT_TRUE(heap.createInMemory(1000));
  EXPECT_EQ(heap.allocate(800), 8u);
  // 8 + 800 leaves a tail of 192 bytes, and the last item must keep 100 bytes beyond the request,
  // so 100 + 100 = 200 does not fit.
  EXPECT_EQ(heap.allocate(100), 0u);  // the tail holds 192, fewer than 200

  BVlist other;
  ASSERT_TRUE(other.createInMemory(1000));
  EXPECT_EQ(other.allocate(50), 8u);
  EXPECT_EQ(other.freeListStart(), 58u);
  // 992 - 50 = 942.
  EXPECT_EQ(item(other, 58).size, 942u);
  other.free(8, 40);
  EXPECT_EQ(other.freeListStart(), 8u);
  EXPECT_EQ(item(other, 8).next, 58u);
  other.free(100, 7);  // too small to return
  EXPECT_EQ(other.freeListStart(), 8u);
  uint32_t free = 0;
  double percent = 0;
  other.statistics(nullptr, &free, &percent, nullptr);
  // 942 + 40; the 7 freed bytes are not counted.
  EXPECT_EQ(free, 982u);
}

TEST(BVlist, MiddleItemNeedsEighteenSpareBytes) {
  for (uint32_t spare : {18u, 17u}) {
    BVlist heap;
    ASSERT_TRUE(heap.createInMemory(1000));
    const uint32_t first = heap.allocate(30 + spare);
    heap.allocate(10);
    heap.free(first, 30 + spare);
    const uint32_t got = heap.allocate(30);
    if (spare == 18) {
      EXPECT_EQ(got, first);
      // 48 bytes minus 30 leaves an 18-byte item at first+30. With 17 bytes spare the item is
      // skipped and the block goes elsewhere.
      EXPECT_EQ(item(heap, first + 30).size, 18u);
    } else {
      EXPECT_NE(got, first);
    }
  }
}

TEST(BVlist, TrimTailAndStatistics) {
  BVlist heap;
  ASSERT_TRUE(heap.createInMemory(1000));
  uint32_t free = 0;
  double percent = 0;
  heap.statistics(nullptr, &free, &percent, nullptr);
  EXPECT_EQ(free, 992u);
  // 8 header bytes of 1000 is 0.8 percent.
  EXPECT_NEAR(percent, 0.8, 1e-9);
  heap.allocate(200);
  // Trimming keeps a 100-byte free tail after the block: 8 + 200 + 100 = 308.
  EXPECT_EQ(heap.trimTail(0), 308u);
  EXPECT_EQ(item(heap, 208).size, 100u);
  // A larger target grows the area, and the tail item takes all of the new room: 2000 - 208 =
  // 1792.
  EXPECT_EQ(heap.trimTail(2000), 2000u);
  EXPECT_EQ(item(heap, 208).size, 1792u);
  EXPECT_EQ(heap.largestFreeItem(nullptr), 1792u);
}

// Worked on disk, a heap allocates, moves and writes blocks as it does in
// memory, its free list kept in the file as it goes: the two files end the
// same.
TEST(BVlist, BlocksOnDiskAsInMemory) {
  ScratchFolder folder;
  std::vector<uint8_t> written[2];
  // With load true the area is read into memory, and with false it is worked on the file itself;
  // the bool indexes written.
  for (const bool load : {true, false}) {
    ScratchFile file(folder);
    BVlist::create(file.fd(), FilePos(), 500);
    BVlist heap;
    ASSERT_TRUE(heap.open(file.fd(), FilePos(), load));
    const uint8_t bytes[] = {1, 2, 3, 4};
    const uint32_t at = heap.allocateAndWrite(4, bytes);
    BVlist::Block moved;
    // Growing to 20 bytes moves the block and hands the old 4 bytes back in moved.
    const uint32_t bigger = heap.reallocate(&moved, at, 4, 20);
    ASSERT_NE(bigger, 0u);
    EXPECT_EQ(std::vector<uint8_t>(moved.data(), moved.data() + 4), std::vector<uint8_t>(bytes, bytes + 4));
    EXPECT_EQ(heap.allocate(10), bigger + 20);
    BVlist::Block block = heap.read(bigger, 4);
    ASSERT_TRUE(block);
    block.data()[0] = 9;
    EXPECT_TRUE(heap.write(bigger, block.bytes()));
    EXPECT_FALSE(heap.read(490, 20));  // outside the area
    // Offset 4 lies inside the area header, before the first item, so the write is refused.
    EXPECT_FALSE(heap.write(4, block.bytes()));
    ASSERT_NE(heap.close().U64(), 0u);
    EXPECT_EQ(file.bytes(bigger, 2), (std::vector<uint8_t>{9, 2}));
    written[load] = file.bytes(0, 500);
  }
  EXPECT_EQ(written[0], written[1]);
}

TEST(BVlist, OpenChecksSizeAndFreeList) {
  ScratchFolder folder;
  ScratchFile file(folder);
  BVlist::create(file.fd(), FilePos(), 1000);
  // Each call makes a fresh area and overwrites one u32 at a byte offset, so every case departs
  // from a valid layout by one word.
  auto openWith = [&](uint32_t at, uint32_t word) {
    BVlist::create(file.fd(), FilePos(), 1000);
    file.put(at, u32Bytes(word));
    BVlist heap;
    std::string why;
    return heap.open(file.fd(), FilePos(), true, FilePos(), &why);
  };
  EXPECT_TRUE(openWith(12, 992));
  EXPECT_FALSE(openWith(0, 1000000001));
  EXPECT_FALSE(openWith(0, 1001));  // beyond the file
  EXPECT_FALSE(openWith(0, 4));
  EXPECT_FALSE(openWith(4, 996));   // the free item's header leaves the area
  // 12 is the size field of the item at 8, and 8 + 993 passes the area size of 1000.
  EXPECT_FALSE(openWith(12, 993));  // the free item runs past memSize
  EXPECT_FALSE(openWith(8, 8));     // an item naming itself
}

TEST(BVlist, IntegrityCheckFindsAListThatTurnsBack) {
  BVlist heap;
  ASSERT_TRUE(heap.createInMemory(1000));
  const uint32_t a = heap.allocate(40);
  heap.allocate(40);
  heap.free(a, 40);  // list: 8 -> 88
  // The tail item at 88 is made to point back to 8, closing a loop in the free list.
  heap.writeItemHeader(88, {8, 912});
  char buffer[512] = {};
  FILE* report = fmemopen(buffer, sizeof buffer, "w");
  EXPECT_EQ(heap.checkArrIntegrity(report, "bvArr"), 1);
  std::fclose(report);
  EXPECT_STREQ(buffer,
               "---------BVlist::checkArrIntegrity(bvArr)---------\nmemSize: 1000\n"
               "Free list corrupt: eInd=88, nextItem=8\n");
  EXPECT_EQ(heap.allocate(2000), 0u);  // ends instead of walking around the loop
  heap.free(900, 20);
  // The free bytes are counted up to where the list turns back (the items
  // at 8 and 900), not round it without end.
  uint32_t free = 0;
  heap.statistics(nullptr, &free, nullptr, nullptr);
  EXPECT_EQ(free, 40u + 20u);
}

}  // namespace
