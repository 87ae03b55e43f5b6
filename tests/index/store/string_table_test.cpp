/*
 * Tests the packed number encoding and StringTable. The StringTable tests cover its layout on disk
 * after create and adding until the entries or the text run out. They also cover entries chained
 * to a parent to form paths, sorting with prefix search, growing and compacting, statistics, and
 * the checks open makes on a damaged header. The fixture creates each table at file offset 8 of a
 * scratch file and opens it either loaded into memory or read from disk. The tests then fill it
 * with add or addChild and read entries back with get, getPath or text.
 */
#include "index/store/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/store/packed_number.h"
#include "tests/index/scratch_file.h"

namespace {

// Each value is encoded and compared byte for byte, then decoded back. It is decoded once more
// with its last byte missing, where decode returns 0 instead of a length. The encoded length steps
// from one byte up to four at 128, 16384 and 2097152; 536870912 lies past the four-byte range, so
// encode returns 0 for it.
TEST(PackedNumber, BytesAndRoundTrip) {
  const struct {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x80}},
      {16383, {0xBF, 0xFF}},
      {16384, {0xC0, 0x40, 0x00}},
      {2097151, {0xDF, 0xFF, 0xFF}},
      {2097152, {0xE0, 0x20, 0x00, 0x00}},
      {536870911, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    uint8_t out[4];
    const size_t length = PackedNumber::encode(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + length), c.bytes) << c.value;
    uint32_t back = 0;
    EXPECT_EQ(PackedNumber::decode(c.bytes.data(), c.bytes.size(), &back), c.bytes.size());
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(PackedNumber::decode(c.bytes.data(), c.bytes.size() - 1, &back), 0u);  // cut short
  }
  uint8_t out[4];
  EXPECT_EQ(PackedNumber::encode(536870912, out), 0u);
}

class StringTableTest : public ::testing::Test {
 protected:
  // A table of `capacity` entries and `text` bytes at offset 8, loaded.
  void makeTable(uint32_t capacity, uint32_t text, bool load = true) {
    // create returns the file position just past the table: the 8 bytes before it, a 16-byte
    // header, 4 bytes of offset per entry, then the text. For example, capacity 3 with 20 text
    // bytes gives 8 + 16 + 12 + 20 = 56.
    ASSERT_EQ(StringTable::create(file.fd(), FilePos(8), capacity, text).U64(), 8 + 16 + 4 * capacity + text);
    ASSERT_TRUE(table.open(file.fd(), FilePos(8), load));
  }
  std::string path(int index) {
    char buffer[2100];
    const char* p = table.getPath(index, buffer, sizeof buffer);
    return p ? p : "<none>";
  }
  ScratchFolder folder;
  ScratchFile file{folder};
  StringTable table;
};

TEST_F(StringTableTest, NewTableLayout) {
  makeTable(3, 20);
  std::vector<uint8_t> header = u32Bytes(3);
  // The header holds capacity, count, next text position and text end, all relative to the table.
  // The text starts at 16 + 4 * 3 = 28, and the end word 47 is one less than 28 + 20, so the
  // text's last byte is never handed out.
  for (uint32_t w : {0u, 28u, 47u}) {
    const auto b = u32Bytes(w);
    header.insert(header.end(), b.begin(), b.end());
  }
  EXPECT_EQ(file.bytes(8, 16), header);
  EXPECT_EQ(file.bytes(24, 32), std::vector<uint8_t>(32, 0));
}

TEST_F(StringTableTest, AddRefusesAFullTable) {
  makeTable(2, 12);
  EXPECT_EQ(table.add("ABC"), 0);
  EXPECT_EQ(table.add("DEFGHIJ"), -1);  // 4 + 8 reaches the text end
  // "DEFGH" with its terminator takes 6 bytes, reaching 10 of the 12. The refused add left the
  // count at 1, so this entry gets index 1.
  EXPECT_EQ(table.add("DEFGH"), 1);
  EXPECT_EQ(table.add("X"), -1);         // count equals capacity
  char buffer[8];
  EXPECT_STREQ(table.get(1, buffer, sizeof buffer), "DEFGH");
  EXPECT_EQ(table.get(2, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(table.get(1, buffer, 4), "DEF");  // always terminated
}

TEST_F(StringTableTest, ChainedPathsAndDeletedEntries) {
  makeTable(8, 200);
  ASSERT_EQ(table.add("<"), 0);
  const int root = table.addChild(0, "/media/");
  const int docs = table.addChild(root, "docs/");
  const int file1 = table.addChild(docs, "a.txt\t132 5");
  EXPECT_EQ(path(root), "/media/");
  EXPECT_EQ(path(file1), "/media/docs/a.txt\t132 5");
  // Zeroing the entry's first two bytes leaves an entry whose path reads as empty rather than
  // missing.
  EXPECT_TRUE(table.setByte(file1, 0, 0));
  EXPECT_TRUE(table.setByte(file1, 0, 1));
  EXPECT_EQ(path(file1), "");
  char small[8];
  // "/media/docs/" needs 13 bytes with its terminator, more than the 8 given. Index 9 is past the
  // capacity of 8.
  EXPECT_EQ(table.getPath(docs, small, sizeof small), nullptr);  // does not fit
  EXPECT_EQ(table.getPath(9, small, sizeof small), nullptr);
}

TEST_F(StringTableTest, PathsOnDiskToo) {
  // Not loaded, so these adds and reads go through the file. Closing and reopening it loaded must
  // find the same three entries and path.
  makeTable(8, 200, false);
  table.add("<");
  const int root = table.addChild(0, "/r/");
  const int leaf = table.addChild(root, "f\t1 2");
  EXPECT_EQ(path(leaf), "/r/f\t1 2");
  ASSERT_TRUE(table.close());
  ASSERT_TRUE(table.open(file.fd(), FilePos(8), true));
  EXPECT_EQ(table.count(), 3);
  EXPECT_EQ(path(leaf), "/r/f\t1 2");
}

TEST_F(StringTableTest, CompareFileNameEntry) {
  makeTable(8, 200);
  table.add("<");
  const int root = table.addChild(0, "/d/");
  const int leaf = table.addChild(root, "file.txt\t128 5");
  const struct {
    const char* key;
    int match;
  } cases[] = {{"/d/file.txt", 1}, {"/d/file.tx", 0}, {"/d/file.txt2", 0}, {"/d/file.txt\t128 5", 1}, {"/d/file.txt\t1", 0}};
  for (const auto& c : cases) EXPECT_EQ(compareFileNameEntry(leaf, HashKey{c.key, 0}, &table), c.match) << c.key;
  EXPECT_EQ(compareFileNameEntry(root, HashKey{"/d/", 0}, &table), 1);
  table.setByte(leaf, 0, 0);
  table.setByte(leaf, 0, 1);
  // A zeroed entry matches no key, not even the empty one.
  EXPECT_EQ(compareFileNameEntry(leaf, HashKey{"", 0}, &table), 0);
}

TEST_F(StringTableTest, SortAndFindPrefix) {
  makeTable(8, 100);
  EXPECT_EQ(table.findPrefix("A"), -1);  // empty table
  for (const char* w : {"B", "ABC", "AB"}) table.add(w);
  table.sort();
  const struct {
    const char* text;
    int index;
  } cases[] = {{"AB", 0}, {"B", 2}, {"C", -1}, {"", 0}, {"ABC", 1}, {"AA", -1}};
  for (const auto& c : cases) EXPECT_EQ(table.findPrefix(c.text), c.index) << c.text;
  EXPECT_EQ(table.findPrefix(nullptr), -1);
  EXPECT_EQ(table.text(1), "ABC");
}

// A table sorted once and given more words sorts them into place: words
// before, between and after the sorted ones, and a duplicate.
TEST_F(StringTableTest, SortingAgainPlacesTheWordsAddedSince) {
  makeTable(20, 400);
  for (const char* w : {"DELTA", "ALPHA", "KILO", "GOLF"}) table.add(w);
  table.sort();
  for (const char* w : {"ZULU", "AAA", "HOTEL", "BRAVO", "GOLF", "LIMA"}) table.add(w);
  table.sort();
  const std::vector<std::string> sorted = {"AAA", "ALPHA", "BRAVO", "DELTA", "GOLF",
                                           "GOLF", "HOTEL", "KILO", "LIMA", "ZULU"};
  ASSERT_EQ(table.count(), static_cast<int>(sorted.size()));
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(table.text(static_cast<int>(i)), sorted[i]) << i;
  // HOTEL is at index 6, after the two GOLF entries, which shows the duplicate was kept.
  EXPECT_EQ(table.findPrefix("HO"), 6);
}

TEST_F(StringTableTest, GrowAndCompact) {
  makeTable(4, 100);
  table.add("ONE");
  table.add("TWO");
  const uint32_t before = table.tableSize();
  EXPECT_EQ(table.grow(2, 100), before - 1 + 108);
  EXPECT_EQ(table.text(1), "TWO");
  EXPECT_EQ(table.add("THREE"), 2);
  EXPECT_EQ(table.compact(10, 100), table.tableSize());  // more spare entries than free: unchanged
  const uint32_t compacted = table.compact(1, 20);
  // Three entries plus one spare give 4 offsets; ONE, TWO and THREE take 4 + 4 + 6 = 14 text
  // bytes, and 20 free bytes follow.
  EXPECT_EQ(compacted, 16u + 4 * 4 + 14 + 20);
  EXPECT_EQ(table.text(2), "THREE");
  EXPECT_EQ(table.compact(0, 500), 16u + 4 * 3 + 14 + 500);  // the image follows a larger size
  // compact(0, 500) left no spare entry, so the count already equals the capacity.
  EXPECT_EQ(table.add("FOUR"), -1);
  ASSERT_TRUE(table.close());
  ASSERT_TRUE(table.open(file.fd(), FilePos(8), true));
  EXPECT_EQ(table.text(0), "ONE");
  EXPECT_EQ(table.text(2), "THREE");
}

TEST_F(StringTableTest, Statistics) {
  makeTable(4, 20000);
  double percent = 0;
  uint32_t freeText = 0, freeEntries = 0;
  table.add("WORD");
  table.statistics(nullptr, nullptr, &freeEntries, &percent, nullptr, &freeText);
  EXPECT_DOUBLE_EQ(percent, 99.9);
  EXPECT_EQ(freeEntries, 3u);
  // One byte of text is never handed out, and "WORD" with its terminator takes 5.
  EXPECT_EQ(freeText, 20000u - 1 - 5);
}

TEST_F(StringTableTest, OpenRefusesDamagedHeadersAndOffsets) {
  makeTable(4, 40);
  table.add("ABC");
  ASSERT_TRUE(table.close());
  const auto good = file.bytes(8, 16 + 16 + 40);
  // Each call first restores the good bytes, so only one word differs from a table that opens, and
  // discard clears the table between attempts. The first case writes the value already there and
  // must still open.
  auto damage = [&](size_t at, uint32_t word) {
    file.put(8, good);
    file.put(8 + at, u32Bytes(word));
    std::string why;
    const bool opened = table.open(file.fd(), FilePos(8), true, FilePos(), &why);
    table.discard();
    return opened;
  };
  EXPECT_TRUE(damage(16, 32));     // the true offset of entry 0
  EXPECT_FALSE(damage(4, 5));      // count above capacity
  EXPECT_FALSE(damage(8, 4));      // next text position inside the offsets
  EXPECT_FALSE(damage(12, 5000));  // text end past the file
  EXPECT_FALSE(damage(16, 90));    // entry offset past the text
  EXPECT_FALSE(damage(0, 0x40000000));
}

TEST_F(StringTableTest, DamagedDeltaIsRefused) {
  makeTable(4, 40);
  table.add("<");
  // The raw add stores these bytes as they are, and the entry they make is refused when its path
  // is read.
  uint8_t entry[] = {0x05, 'x', 0};  // delta 5 from entry 1: before the table
  ASSERT_EQ(table.add(entry, sizeof entry), 1);
  EXPECT_EQ(path(1), "<none>");
}

}  // namespace
