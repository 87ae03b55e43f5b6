/*
 * Tests HashIndex, a table of 2- or 4-byte slots behind a 10-byte header (an 8-byte slot count,
 * then a 2-byte slot size) whose empty slots are all 0xFF bytes. A key's home slot is its
 * StringCrc32 modulo the slot count, and a chain runs on from the home through the following
 * slots. Each parameterised test runs twice, with the table read from disk and loaded into memory,
 * through the load flag passed to open. Later tests cover opening and closing at given positions,
 * validation, and multiplySlots, which rehashes a table in memory through a callback that returns
 * each value's key CRC.
 */
#include "index/store/hash_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>
#include <string>

#include "index/store/index_error.h"
#include "tests/index/scratch_file.h"
#include "wlib/crc32.h"

namespace {

// An empty 4-byte slot reads back as all ones, matching the 0xFF fill of a new table.
constexpr uint32_t kEmpty4 = 0xFFFFFFFFu;

// A key text whose home slot in a table of `count` slots is `home`.
std::string keyWithHome(uint64_t home, uint64_t count, int skip = 0) {
  // The search has no bound, so home must be below count; it returns the (skip + 1)th text "keyN"
  // that hashes to home.
  for (int i = 0;; ++i) {
    std::string text = "key" + std::to_string(i);
    if (StringCrc32(text.c_str()) % count == home && skip-- == 0) return text;
  }
}

// Matches a slot when it holds the value the key carries.
int sameValue(uint32_t slot, const HashKey& key, void*) { return slot == key.value; }

// The bool parameter is the load flag given to open; the suite is instantiated with false and
// true.
class HashIndexTest : public ::testing::TestWithParam<bool> {
 protected:
  bool load() const { return GetParam(); }
  void openTable(uint16_t slotSize, uint64_t count, HashMatchFn match = nullptr) {
    // create returns the end of the table: the position, the 10-byte header and count * slotSize,
    // so 7 slots of 2 bytes at 100 end at 124.
    ASSERT_EQ(HashIndex::create(file.fd(), FilePos(100), slotSize, Int64Value::fromU64(count)).U64(),
              100 + 10 + count * slotSize);
    ASSERT_TRUE(table.open(file.fd(), FilePos(100), match, nullptr, 30, load()));
  }
  ScratchFolder folder;
  ScratchFile file{folder};
  HashIndex table;
};

TEST_P(HashIndexTest, NewTableLayout) {
  openTable(2, 7);
  // The count 7 is stored little-endian in the first eight bytes, the slot size 2 in the last two;
  // the 14 bytes after them are seven empty 2-byte slots, and tableSize is 10 + 14.
  EXPECT_EQ(file.bytes(100, 10), (std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(file.bytes(110, 14), std::vector<uint8_t>(14, 0xFF));
  EXPECT_EQ(table.slotCount().U64(), 7u);
  EXPECT_EQ(table.tableSize(), 24u);
}

TEST_P(HashIndexTest, InsertFindAndNoDuplicateValue) {
  openTable(4, 11);
  HashKey key{"WORD", 40};
  // An empty table finds nothing; Insert then stores 40 at the word's home slot, and a second
  // Insert of the same value stores nothing, leaving one used slot. A Find copies the stored value
  // into the key.
  EXPECT_EQ(table.lookup(key, HashIndex::Find), 0);
  EXPECT_EQ(table.lookup(key, HashIndex::Insert), 1);
  const uint64_t home = StringCrc32("WORD") % 11;
  EXPECT_EQ(table.readSlot(Int64Value::fromU64(home)), 40u);
  EXPECT_EQ(table.lookup(key, HashIndex::Insert), 1);  // already in the chain: nothing stored
  Int64Value used;
  table.statistics(nullptr, &used, nullptr, nullptr, nullptr);
  EXPECT_EQ(used.U64(), 1u);
  HashKey found{"WORD", 0};
  EXPECT_EQ(table.lookup(found, HashIndex::Find), 1);
  EXPECT_EQ(found.value, 40u);
}

TEST_P(HashIndexTest, FourByteChainWrapsFromTheLastSlot) {
  openTable(4, 5);
  HashKey a{nullptr, 1}, b{nullptr, 2};
  // The home is slot 4, the last of 5, so the second value's chain wraps round to slot 0.
  const std::string text = keyWithHome(4, 5);
  a.text = b.text = text.c_str();
  EXPECT_EQ(table.lookup(a, HashIndex::Insert), 1);
  EXPECT_EQ(table.lookup(b, HashIndex::Insert), 1);
  EXPECT_EQ(table.readSlot(Int64Value(4)), 1u);
  EXPECT_EQ(table.readSlot(Int64Value(0)), 2u);
}

TEST_P(HashIndexTest, TwoByteChainSkipsTheLastSlotUnlessItIsHome) {
  // From home 3 the second value passes over the last slot, which stays 0xFFFF, and lands in slot
  // 0; a key whose home is slot 4 is still stored there.
  openTable(2, 5);
  const std::string nextToLast = keyWithHome(3, 5);
  HashKey a{nextToLast.c_str(), 1}, b{nextToLast.c_str(), 2};
  EXPECT_EQ(table.lookup(a, HashIndex::Insert), 1);
  EXPECT_EQ(table.lookup(b, HashIndex::Insert), 1);
  EXPECT_EQ(table.readSlot(Int64Value(3)), 1u);
  EXPECT_EQ(table.readSlot(Int64Value(4)), 0xFFFFu);  // passed over
  EXPECT_EQ(table.readSlot(Int64Value(0)), 2u);
  const std::string last = keyWithHome(4, 5);
  HashKey c{last.c_str(), 3};
  EXPECT_EQ(table.lookup(c, HashIndex::Insert), 1);
  EXPECT_EQ(table.readSlot(Int64Value(4)), 3u);
}

TEST_P(HashIndexTest, CountAndFindOrInsertUseTheMatchCallback) {
  // Values 7, 8, 7 at home 2: the first 7 and the 8 fill slots 2 and 3, the second 7 is matched by
  // sameValue and not stored, and 9 goes on to slot 4.
  openTable(4, 13, sameValue);
  const std::string text = keyWithHome(2, 13);
  for (uint32_t v : {7u, 8u, 7u}) {
    HashKey key{text.c_str(), v};
    table.lookup(key, v == 8 ? HashIndex::Insert : HashIndex::FindOrInsert);
  }
  HashKey seven{text.c_str(), 7};
  EXPECT_EQ(table.lookup(seven, HashIndex::Count), 1);  // the second 7 was found, not stored
  HashKey nine{text.c_str(), 9};
  EXPECT_EQ(table.lookup(nine, HashIndex::FindOrInsert), 1);
  EXPECT_EQ(table.readSlot(Int64Value(4)), 9u);
  HashKey any{text.c_str(), 0};
  EXPECT_EQ(table.lookup(any, HashIndex::Count, nullptr, nullptr), 3);  // without a callback all slots match
}

TEST_P(HashIndexTest, FullTableHasADefinedResult) {
  // Three values at home 1 fill all three slots. An absent value is then found nowhere and cannot
  // be inserted, while a stored one is still found.
  openTable(4, 3, sameValue);
  const std::string text = keyWithHome(1, 3);
  for (uint32_t v = 1; v <= 3; ++v) {
    HashKey key{text.c_str(), v};
    ASSERT_EQ(table.lookup(key, HashIndex::Insert), 1);
  }
  HashKey absent{text.c_str(), 4};
  // Output the full table may write to stderr is captured and thrown away, keeping it out of the
  // test log.
  testing::internal::CaptureStderr();
  EXPECT_EQ(table.lookup(absent, HashIndex::Find), 0);
  EXPECT_EQ(table.lookup(absent, HashIndex::Insert), HashIndex::kFailed);
  EXPECT_EQ(table.lookup(absent, HashIndex::FindOrInsert), HashIndex::kFailed);
  EXPECT_EQ(table.lookup(absent, HashIndex::Count), 0);
  testing::internal::GetCapturedStderr();
  HashKey present{text.c_str(), 3};
  EXPECT_EQ(table.lookup(present, HashIndex::Find), 1);
}

TEST_P(HashIndexTest, ValuesTheSlotCannotHoldAreRefused) {
  openTable(2, 7);
  // 0xFFFF is the empty marker of a 2-byte slot, so it is refused; 0x10005 is stored as 5, and its
  // second Insert matches the stored 5, leaving one used slot.
  HashKey full{"A", 0xFFFF};
  EXPECT_EQ(table.lookup(full, HashIndex::Insert), HashIndex::kFailed);
  HashKey wide{"A", 0x10005};  // a 2-byte slot keeps the low 16 bits
  EXPECT_EQ(table.lookup(wide, HashIndex::Insert), 1);
  EXPECT_EQ(table.lookup(wide, HashIndex::Insert), 1);
  Int64Value used;
  table.statistics(nullptr, &used, nullptr, nullptr, nullptr);
  EXPECT_EQ(used.U64(), 1u);
  EXPECT_EQ(table.readSlot(Int64Value::fromU64(StringCrc32("A") % 7)), 5u);
}

TEST_P(HashIndexTest, InsertsReachTheFile) {
  openTable(4, 5);
  HashKey key{"X", 77};
  table.lookup(key, HashIndex::Insert);
  const uint64_t slot = StringCrc32("X") % 5;
  // close returns the end of the table, 100 + 10 + 5 * 4 = 130, and the inserted value is in the
  // file at its slot's offset.
  EXPECT_EQ(table.close().U64(), 100u + 10 + 20);
  EXPECT_EQ(file.bytes(110 + 4 * slot, 4), u32Bytes(77));
}

INSTANTIATE_TEST_SUITE_P(OnDiskAndInMemory, HashIndexTest, ::testing::Values(false, true));

// Writes a header at offset 0 over a 50-byte file: the 10 header bytes and 40 bytes of empty
// slots.
TEST(HashIndex, OpenChecksTheHeader) {
  ScratchFolder folder;
  ScratchFile file(folder);
  auto header = [&](uint64_t count, uint16_t size) {
    std::vector<uint8_t> bytes(10);
    filebytes::storeU64(bytes.data(), count);
    filebytes::storeU16(bytes.data() + 8, size);
    file.put(0, bytes);
  };
  file.put(10, std::vector<uint8_t>(40, 0xFF));
  HashIndex table;
  std::string why;
  // A slot size of 5, and then one of 0, is refused.
  header(5, 5);
  EXPECT_FALSE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, true, FilePos(), &why));
  header(5, 0);
  EXPECT_FALSE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, true));
  // 21 slots of 2 bytes and the header take 52 bytes, so open refuses and the reason names the
  // slot count.
  header(21, 2);  // 52 bytes in a 50-byte file
  EXPECT_FALSE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, false, FilePos(), &why));
  EXPECT_NE(why.find("slot count"), std::string::npos);
  header(uint64_t{1} << 62, 4);  // a count whose size overflows
  EXPECT_FALSE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, true));
  // 10 slots of 4 bytes and the header take 50 bytes: past a section limit of 40, within one of
  // 50.
  header(10, 4);  // fits the file but not a 40-byte section
  EXPECT_FALSE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, true, FilePos(40)));
  EXPECT_TRUE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, true, FilePos(50)));
  header(0, 4);  // a table without slots opens and finds nothing
  ASSERT_TRUE(table.open(file.fd(), FilePos(), nullptr, nullptr, 30, false));
  HashKey key{"A", 1};
  EXPECT_EQ(table.lookup(key, HashIndex::Find), 0);
  EXPECT_EQ(table.lookup(key, HashIndex::Insert), HashIndex::kFailed);
}

TEST(HashIndex, CloseAtANewBaseWritesTheImageThere) {
  ScratchFolder folder;
  ScratchFile file(folder);
  HashIndex table;
  // 4 slots of 4 bytes at 0 end at 10 + 16 = 26.
  ASSERT_EQ(HashIndex::create(file.fd(), FilePos(0), 4, Int64Value(4)).U64(), 26u);
  ASSERT_TRUE(table.open(file.fd(), FilePos(0), nullptr, nullptr, 30, true));
  EXPECT_EQ(table.close().U64(), 26u);  // unchanged: nothing written
  EXPECT_EQ(filebytes::sizeOf(file.fd()), 26u);
  ASSERT_TRUE(table.open(file.fd(), FilePos(0), nullptr, nullptr, 30, true));
  // With -1 as the descriptor the image still lands in the table's own file, at 100, as the byte
  // comparison shows.
  EXPECT_EQ(table.closeAt(-1, FilePos(100)).U64(), 126u);
  EXPECT_EQ(file.bytes(100, 26), file.bytes(0, 26));

  HashIndex fresh;
  // 3 slots of 2 bytes written at 200 end at 200 + 10 + 6 = 216, and opening the file there finds
  // the inserted value.
  ASSERT_TRUE(fresh.createInMemory(2, Int64Value(3), nullptr, nullptr));
  HashKey key{"A", 9};
  EXPECT_EQ(fresh.lookup(key, HashIndex::Insert), 1);
  EXPECT_EQ(fresh.closeAt(file.fd(), FilePos(200)).U64(), 216u);
  HashIndex reopened;
  ASSERT_TRUE(reopened.open(file.fd(), FilePos(200), nullptr, nullptr, 30, false));
  HashKey found{"A", 0};
  EXPECT_EQ(reopened.lookup(found, HashIndex::Find), 1);
  EXPECT_EQ(found.value, 9u);
}

TEST(HashIndex, ValidateReportsRangeAndCount) {
  HashIndex table;
  ASSERT_TRUE(table.createInMemory(4, Int64Value(8), nullptr, nullptr));
  for (uint32_t v : {3u, 5u}) {
    const std::string text = std::to_string(v);
    HashKey key{text.c_str(), v};
    table.lookup(key, HashIndex::Insert);
  }
  // The buffer starts zeroed, so the text fmemopen writes into it reads back as a terminated
  // string.
  char buffer[256] = {};
  FILE* report = fmemopen(buffer, sizeof buffer, "w");
  // The first line of the report compares the asked count 3 with the 2 stored values; the second
  // line is from the next call and reports value 3 outside the range 4 to 10.
  EXPECT_FALSE(table.validate(report, 1, 10, Int64Value(3)));
  EXPECT_TRUE(table.validate(report, 4, 10, Int64Value()));
  std::fclose(report);
  EXPECT_STREQ(buffer, "BVindex used: 3 vs 2\nBVindex not valid: 4 <= 3 <= 10\n");
  // A slot past the 8 in the table reads back as the empty marker.
  EXPECT_EQ(table.readSlot(Int64Value(100)), kEmpty4);
}

}  // namespace

namespace {

// The CRC of each value's key, by value; a value without one has lost its key.
struct KeyCrcs {
  std::map<uint32_t, uint32_t> crcs;
  // The callback given to multiplySlots: it reports the key CRC of a value, and false for a value
  // with no entry.
  static bool of(uint32_t value, uint32_t* crc, void* data) {
    const auto& crcs = static_cast<KeyCrcs*>(data)->crcs;
    const auto found = crcs.find(value);
    if (found == crcs.end()) return false;
    *crc = found->second;
    return true;
  }
};

// A value stands where a look-up from its key's home finds it.
int valueOfCrc(uint32_t slot, const HashKey& key, void*) { return slot == key.value; }

// Multiplying the slots of a crowded table: runs that wrap round from the
// last slot to the first, runs whose values go to different new homes, and
// a value whose key is gone. Every value left is found from its new home,
// each once, and the one without a key is dropped.
TEST(HashIndexGrowth, MultiplyingTheSlotsKeepsEveryValueFindable) {
  // In the first case, with 8 slots, CRCs 15 and 7 both have home 7, so value 2 wraps to slot 0;
  // the key of value 3 is then erased, so after doubling to 16 slots, values 1 and 2 stand at
  // their own homes 15 and 7 and value 3 is gone.
  struct Case {
    const char* name;
    uint64_t count, factor;
    std::vector<uint32_t> crcs;  // value i + 1 has key CRC crcs[i]
  } cases[] = {
      {"a run wraps round", 8, 2, {15, 7, 3}},
      {"a full table", 8, 2, {7, 15, 23, 7, 0, 8, 3, 11}},
      {"runs meet", 10, 3, {1, 11, 2, 21, 12, 3, 9, 19, 29}},
      {"every home taken twice", 16, 4, {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 15, 31, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HashIndex table;
    ASSERT_TRUE(table.createInMemory(4, Int64Value::fromU64(c.count), valueOfCrc, nullptr));
    KeyCrcs keys;
    for (size_t i = 0; i < c.crcs.size(); ++i) {
      HashKey key;
      key.value = static_cast<uint32_t>(i + 1);
      // lookupHashed takes the CRC directly, so the keys need no text.
      ASSERT_EQ(table.lookupHashed(c.crcs[i], key, HashIndex::Insert, nullptr, nullptr), 1);
      keys.crcs[key.value] = c.crcs[i];
    }
    keys.crcs.erase(static_cast<uint32_t>(c.crcs.size()));  // the last value's key is gone
    ASSERT_TRUE(table.multiplySlots(c.factor, KeyCrcs::of, &keys));
    ASSERT_EQ(table.slotCount().U64(), c.count * c.factor);
    std::map<uint32_t, int> seen;
    // Each value is counted over every slot, so one left in two places or missing from the table
    // shows up in seen.
    for (uint64_t slot = 0; slot < c.count * c.factor; ++slot) {
      const uint32_t value = table.readSlot(Int64Value::fromU64(slot));
      if (value != kEmpty4) ++seen[value];
    }
    EXPECT_EQ(seen.size(), keys.crcs.size());
    for (const auto& [value, crc] : keys.crcs) {
      EXPECT_EQ(seen[value], 1) << value;
      HashKey key;
      key.value = value;
      EXPECT_EQ(table.lookupHashed(crc, key, HashIndex::Find, valueOfCrc, nullptr), 1) << value;
    }
  }
}

TEST(HashIndexGrowth, OnlyATableInMemoryOfFourByteSlotsIsMultiplied) {
  KeyCrcs keys;
  HashIndex small;
  // A 2-byte table in memory is refused, and its slot count stays 8.
  ASSERT_TRUE(small.createInMemory(2, Int64Value::fromU64(8), nullptr, nullptr));
  EXPECT_FALSE(small.multiplySlots(2, KeyCrcs::of, &keys));
  EXPECT_EQ(small.slotCount().U64(), 8u);
}

}  // namespace
