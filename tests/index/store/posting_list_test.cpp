#include "index/store/posting_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/index/word_index_fixture.h"

namespace {

std::vector<uint8_t> blockBytes(IndexDatabase& db, uint32_t wordId) {
  WordHead head;
  EXPECT_TRUE(WordHeadList(db.bvHead()).readHead(wordId, &head));
  const BVlist::Block block = db.bvArr().read(static_cast<uint32_t>(head.blockOffset), static_cast<uint32_t>(head.used));
  return std::vector<uint8_t>(block.data(), block.data() + block.size());
}

WordHead headOf(IndexDatabase& db, uint32_t wordId) {
  WordHead head;
  WordHeadList(db.bvHead()).readHead(wordId, &head);
  return head;
}

TEST_F(WordIndexTest, PostingsAreStoredAsPackedDifferences) {
  openNew();
  const uint32_t word = db.newWordHead(0x1234);
  ASSERT_EQ(word, 8u);  // the first head follows the heap's header
  EXPECT_EQ(db.newWordHead(0x5678), 28u);
  for (int32_t id : {1, 5, 5, 200}) ASSERT_TRUE(db.appendPosting(word, id));
  EXPECT_EQ(blockBytes(db, word), (std::vector<uint8_t>{0x01, 0x04, 0x80, 0xC3}));
  const WordHead head = headOf(db, word);
  EXPECT_EQ(head.lastId, 200);
  EXPECT_EQ(head.used, 4);
  EXPECT_EQ(head.allocated, int32_t(PostingHeap::kNewBlockSize));
  EXPECT_EQ(head.crc, 0x1234u);
  std::vector<int32_t> ids;
  ASSERT_TRUE(db.readPostings(word, &ids));
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 5, 200}));
}

TEST(PostingCursorTest, DifferenceLengthsAndTheLastByteOfABlock) {
  struct Case {
    int32_t difference;
    int32_t length;
  };
  for (const Case c : {Case{127, 1}, {128, 2}, {16383, 2}, {16384, 3}, {2097151, 3}, {2097152, 4}, {536870911, 4}}) {
    std::vector<uint8_t> block(10);
    PostingCursor cursor;
    cursor.attach(block, 0, 0);
    ASSERT_EQ(cursor.append(c.difference), PostingCursor::Append::Stored) << c.difference;
    EXPECT_EQ(cursor.used(), c.length) << c.difference;
    cursor.attach(block, cursor.used(), c.difference);
    EXPECT_EQ(cursor.next(), c.difference);
    EXPECT_TRUE(cursor.atEnd());
  }
  // A 300-byte block takes appends while used + length < 300.
  std::vector<uint8_t> block(300);
  PostingCursor cursor;
  cursor.attach(block, 0, 0);
  int32_t id = 0;
  while (cursor.append(id + 1) == PostingCursor::Append::Stored) ++id;
  EXPECT_EQ(cursor.used(), 299);
  EXPECT_EQ(id, 299);
}

TEST(PostingCursorTest, SmallerIdsAndIdsBeyondTheCodeAreRefusedWithoutWriting) {
  std::vector<uint8_t> block(20, 0xEE);
  PostingCursor cursor;
  cursor.attach(block, 0, 0);
  ASSERT_EQ(cursor.append(50), PostingCursor::Append::Stored);
  EXPECT_EQ(cursor.append(49), PostingCursor::Append::Refused);
  EXPECT_EQ(cursor.append(50 + (1 << 29)), PostingCursor::Append::Refused);
  EXPECT_EQ(cursor.used(), 1);
  EXPECT_EQ(cursor.lastId(), 50);
  EXPECT_EQ(block[1], 0xEE);
}

// A folder's entry given its words again after files below it were added
// brings an id below the list's last: it goes in its place, once only, and
// a block without room for it grows.
TEST_F(WordIndexTest, ASmallerIdGoesInItsPlace) {
  struct Case {
    std::vector<int32_t> added;
    std::vector<int32_t> listed;
  };
  const std::vector<Case> cases = {
      {{10, 20, 30, 5}, {5, 10, 20, 30}},
      {{10, 20, 30, 15}, {10, 15, 20, 30}},
      {{10, 20, 30, 20, 10}, {10, 20, 30}},
      {{200, 300, 100}, {100, 200, 300}},
  };
  for (const Case& c : cases) {
    db.abandon();
    openNew();
    const uint32_t word = db.newWordHead(1);
    for (const int32_t id : c.added) ASSERT_TRUE(db.appendPosting(word, id)) << id;
    std::vector<int32_t> ids;
    ASSERT_TRUE(db.readPostings(word, &ids));
    EXPECT_EQ(ids, c.listed);
    EXPECT_EQ(headOf(db, word).lastId, c.listed.back());
    EXPECT_FALSE(db.isDamaged());
  }
  // A block cut to its content, as a full build leaves it.
  db.abandon();
  openNew();
  const uint32_t word = db.newWordHead(1);
  for (const int32_t id : {10000, 20000, 30000}) ASSERT_TRUE(db.appendPosting(word, id));
  WordHead head = headOf(db, word);
  head.allocated = head.used;
  ASSERT_TRUE(WordHeadList(db.bvHead()).writeHead(word, head));
  ASSERT_TRUE(db.appendPosting(word, 100));
  std::vector<int32_t> ids;
  ASSERT_TRUE(db.readPostings(word, &ids));
  EXPECT_EQ(ids, (std::vector<int32_t>{100, 10000, 20000, 30000}));
}

// A head read from a damaged file (its last id far below 0, or more bytes
// used than it has) is refused as damage: nothing is written, the damage
// is noted and the integrity check finds it.
TEST_F(WordIndexTest, ADamagedHeadIsRefusedAsDamage) {
  struct Case {
    const char* what;
    int32_t lastId;
    int32_t used;
  };
  for (const Case c : {Case{"last id INT_MIN", INT32_MIN, 1}, Case{"last id -1", -1, 1}, Case{"used > allocated", 10, 400}}) {
    db.abandon();
    openNew();
    const uint32_t word = db.newWordHead(1);
    ASSERT_TRUE(db.appendPosting(word, 10));
    WordHead head = headOf(db, word);
    head.lastId = c.lastId;
    head.used = c.used;
    ASSERT_TRUE(WordHeadList(db.bvHead()).writeHead(word, head));
    EXPECT_EQ(db.checkIntegrity(nullptr, 3) & 1, 1) << c.what;
    EXPECT_FALSE(db.appendPosting(word, 64)) << c.what;
    EXPECT_TRUE(db.isDamaged()) << c.what;
    EXPECT_FALSE(db.roomNeed().any()) << c.what;  // no growth would help
    EXPECT_EQ(headOf(db, word).lastId, c.lastId) << c.what;
    EXPECT_EQ(db.checkIntegrity(nullptr, 3) & 4, 4) << c.what;
  }
}

TEST(PostingCursorTest, ADamagedBlockEndsItsListWithoutOverflow) {
  // Differences that would climb past the largest id: six of four bytes each.
  std::vector<uint8_t> block(6 * 4, 0xFF);
  PostingCursor cursor;
  cursor.attach(block, static_cast<int32_t>(block.size()), 0);
  std::vector<int32_t> ids;
  while (!cursor.atEnd()) ids.push_back(cursor.next());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_GE(ids[i], ids[i - 1]);
  cursor.attach(block, 4, INT32_MIN);
  EXPECT_EQ(cursor.append(5), PostingCursor::Append::Damaged);
}

TEST(PostingHeapTest, GrowthSizes) {
  EXPECT_EQ(PostingHeap::grownSize(300, 0, 0), 529u);
  EXPECT_EQ(PostingHeap::grownSize(300, 1000, 100), 3100u);
  EXPECT_EQ(PostingHeap::grownSize(300, 1000, 1000), 529u);  // the build's last file
}

TEST_F(WordIndexTest, AFullBlockGrowsAndKeepsItsIds) {
  openNew();
  db.setFilesInList(1000);
  db.setFilesDone(100);
  const uint32_t word = db.newWordHead(1);
  for (int32_t id = 1; id <= 300; ++id) ASSERT_TRUE(db.appendPosting(word, id));
  EXPECT_EQ(headOf(db, word).allocated, 1900);  // 8, then 10 times and 100 more at each growth
  std::vector<int32_t> ids;
  ASSERT_TRUE(db.readPostings(word, &ids));
  ASSERT_EQ(ids.size(), 300u);
  EXPECT_EQ(ids.back(), 300);
}

TEST_F(WordIndexTest, WordsOfALine) {
  openNew();
  char line[] = "\xC3\x9C" "ber die Br\xC3\xBC" "cke: 2 x";
  ASSERT_TRUE(db.addWords(7, line));
  for (const char* word : {"UBER", "DIE", "BRUCKE"}) EXPECT_EQ(postings(word), std::vector<int32_t>{7}) << word;
  EXPECT_EQ(db.findWord("2"), 0u);
  EXPECT_EQ(db.findWord("X"), 0u);
  EXPECT_EQ(db.bvWL().count(), 3);

  std::string longest(25, 'A'), tooLong(26, 'B');
  std::string text = longest + " " + tooLong + " die";
  ASSERT_TRUE(db.addWords(9, text.data()));
  EXPECT_EQ(postings(longest.c_str()), std::vector<int32_t>{9});
  EXPECT_EQ(db.findWord(tooLong.c_str()), 0u);
  EXPECT_EQ(postings("DIE"), (std::vector<int32_t>{7, 9}));
}

TEST_F(WordIndexTest, TheRoomCheckStopsALineBeforeAnyWord) {
  openNew({.words = 20});  // 20 entries, 240 bytes of word text
  std::string line;
  for (int i = 0; i < 30; ++i) line += "WORD" + std::string(1, char('A' + i % 26)) + std::string(1, char('A' + i / 26)) + " ";
  EXPECT_FALSE(db.addWords(1, line.data()));
  EXPECT_EQ(db.bvWL().count(), 0);
  EXPECT_EQ(db.roomNeed().wordEntries, line.size() / 5);  // 20 entries are free
}

// A collector as a search installs it: every accepted slot's word id.
int collectEverything(uint32_t slotValue, const HashKey&, void* data) {
  static_cast<std::vector<uint32_t>*>(data)->push_back(slotValue);
  return 1;
}

TEST_F(WordIndexTest, IndexingALineNeverChangesACollectorList) {
  std::vector<uint32_t> collected;
  openNew({}, collectEverything, &collected);
  for (int file = 1; file <= 20; ++file) {
    char line[] = "alpha beta gamma alpha delta";
    ASSERT_TRUE(db.addWords(file, line));
  }
  EXPECT_TRUE(collected.empty());
  EXPECT_EQ(postings("ALPHA").size(), 20u);
}

}  // namespace

namespace {

// An index opened read-only without loading: its words are found and read
// from the file.
TEST_F(WordIndexTest, WordsAreReadBackFromAnIndexOnDisk) {
  openNew();
  char line[] = "north south";
  ASSERT_TRUE(db.addWords(3, line));
  char more[] = "south";
  ASSERT_TRUE(db.addWords(4, more));
  ASSERT_TRUE(db.close());
  IndexDatabase reader;
  ASSERT_TRUE(reader.openFile(path, true));
  const auto read = [&](const char* word) {
    std::vector<int32_t> ids;
    if (const uint32_t id = reader.findWord(word)) reader.readPostings(id, &ids);
    return ids;
  };
  EXPECT_EQ(read("SOUTH"), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(read("NORTH"), std::vector<int32_t>{3});
  EXPECT_EQ(reader.findWord("EAST"), 0u);
  EXPECT_FALSE(reader.bvHead().isInMemory());
  EXPECT_FALSE(reader.bvArr().isInMemory());
}

}  // namespace
