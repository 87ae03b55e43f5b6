/*
 * Tests the index database file by creating the worked example (T=10, W=1000, F=50, N=2000,
 * P=10000) and checking its bytes, then patching single fields to check what open refuses or
 * accepts. A 4-byte header length sits at offset 0, the header follows it, and nine 8-byte table
 * positions follow the header. The remaining tests cover write-back on flush and close, reopening,
 * abandoning, memory-budgeted loading and refused sizes. Every test creates its file in its own
 * ScratchFolder through the fixture, with index errors routed to a silent handler.
 */
#include "index/store/index_database.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "index/store/index_error.h"
#include "index/store/rollback_journal.h"
#include "tests/index/scratch_file.h"

namespace {

// Error handler that drops every message, so expected failures print nothing during the run.
void quiet(int, std::string_view) {}

// The fixture swaps the global index error handler for the whole test and keeps a scratch folder
// and an error string that create() fills.
class IndexDatabaseTest : public ::testing::Test {
 protected:
  // The previous handler is kept so TearDown can restore it. Without that, the silent handler
  // would outlive this fixture.
  void SetUp() override { previous_ = setIndexErrorHandler(quiet); }
  void TearDown() override { setIndexErrorHandler(previous_); }

  // A fixed origin whose rootFolderTime has distinct high and low halves, so the golden test can
  // see the order of the two 32-bit words.
  static IndexOrigin origin() {
    IndexOrigin o;
    o.description = "Data";
    o.guid = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
    o.volumeSerial = 0x1234ABCD;
    o.volumeLabel = "STICK";
    o.rootFolderTime = 0x01D9000012345678ull;
    return o;
  }
  // The worked example: T=10, W=1000, F=50, N=2000, P=10000.
  bool createExample(const std::string& path, const IndexOrigin& o = origin()) {
    // Arguments follow the worked example: T and W as Int64Value, then F, N and P. A failure
    // message lands in the fixture's error.
    return IndexDatabase::create(path, o, Int64Value(10), Int64Value(1000), 50, 2000, 10000, &error);
  }
  // Returns the whole file as bytes. platformRead stops the current test if the file cannot be
  // opened.
  std::vector<uint8_t> fileBytes(const std::string& path) {
    std::string data;
    platformRead(path, &data);
    return std::vector<uint8_t>(data.begin(), data.end());
  }
  // Reads in 64 KiB chunks until fread returns 0, appending each chunk to out.
  static void platformRead(const std::string& path, std::string* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
    std::fclose(f);
  }
  // Opens with "wb", so the file is truncated and replaced by exactly these bytes.
  static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  ScratchFolder folder;
  std::string error;
  IndexErrorHandler previous_ = nullptr;
};

// Sections follow one another, so each section's size is the next position minus its own: bvFNind
// 1332 − 322 = 1010, bvHead 44184 − 24184 = 20000, bvArr 54184 − 44184 = 10000.
TEST_F(IndexDatabaseTest, GoldenLayoutOfTheWorkedExample) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path)) << error;
  const std::vector<uint8_t> bytes = fileBytes(path);
  // The total is bvArr's position 44184 plus its P = 10000 bytes.
  ASSERT_EQ(bytes.size(), 54184u);
  // The first u32 is the header length 204. The positions therefore start at 4 + 204 = 208, and
  // nine of them end at 280, where table 0 starts.
  EXPECT_EQ(filebytes::loadU32(bytes.data()), 204u);
  const uint64_t expected[] = {280, 310, 322, 1332, 3748, 19764, 23774, 24184, 44184};
  for (int i = 0; i < kIndexTableCount; ++i)
    EXPECT_EQ(filebytes::loadU64(bytes.data() + 208 + 8 * i), expected[i]) << indexTableName(IndexTable(i));

  // Header fields at their offsets (file offset 4 + header offset).
  const uint8_t* h = bytes.data() + 4;
  // Version and the next fields are read relative to h, the start of the header at file offset 4.
  EXPECT_EQ(filebytes::loadU32(h), 1034218u);
  EXPECT_EQ(filebytes::loadU16(h + 4), 9);
  EXPECT_EQ(h[6], 0);
  EXPECT_EQ(h[7], 2);
  EXPECT_EQ(h[8], 25);
  EXPECT_EQ(h[9], 1);
  const IndexOrigin o = origin();
  // The description field runs from 28 to 156 (128 bytes) and the label from 160 to 192.
  EXPECT_EQ(std::vector<uint8_t>(h + 12, h + 28), std::vector<uint8_t>(o.guid.begin(), o.guid.end()));
  EXPECT_STREQ(reinterpret_cast<const char*>(h + 28), "Data");
  EXPECT_EQ(filebytes::loadU32(h + 156), 0x1234ABCDu);
  EXPECT_STREQ(reinterpret_cast<const char*>(h + 160), "STICK");
  // rootFolderTime 0x01D9000012345678 is stored low word first: 0x12345678 at 196, then 0x01D90000
  // at 200, ending the header at 204.
  EXPECT_EQ(filebytes::loadU32(h + 196), 0x12345678u);
  EXPECT_EQ(filebytes::loadU32(h + 200), 0x01D90000u);

  // Each table's own header.
  EXPECT_EQ(filebytes::loadU64(bytes.data() + 280), 10u);     // bvInd slots
  // The gaps fit 10 table-header bytes plus the slots: bvInd's 30 bytes are 10 + 10 × 2, and
  // bvIndUpd's 12 are 10 + 1 × 2.
  EXPECT_EQ(filebytes::loadU16(bytes.data() + 288), 2u);
  EXPECT_EQ(filebytes::loadU64(bytes.data() + 310), 1u);      // bvIndUpd: T / 10
  EXPECT_EQ(filebytes::loadU64(bytes.data() + 322), 250u);    // bvFNind: 5F
  EXPECT_EQ(filebytes::loadU32(bytes.data() + 1332), 100u);   // bvFN capacity 2F
  // 2415 = 16 + 400 + 2000 − 1, one less than bvFN's 2416-byte section (3748 − 1332).
  EXPECT_EQ(filebytes::loadU32(bytes.data() + 1332 + 12), 16u + 400 + 2000 - 1);
  EXPECT_EQ(filebytes::loadU32(bytes.data() + 3748), 1000u);  // bvWL capacity W
  EXPECT_EQ(filebytes::loadU64(bytes.data() + 19764), 1000u); // bvWord
  EXPECT_EQ(filebytes::loadU64(bytes.data() + 23774), 100u);  // bvWordUpd: W / 10
  EXPECT_EQ(filebytes::loadU32(bytes.data() + 24184), 20000u);  // bvHead: 20W
  EXPECT_EQ(filebytes::loadU32(bytes.data() + 44184), 10000u);  // bvArr: P
}

// Texts longer than their fields are cut without splitting a multi-byte UTF-8 character.
TEST_F(IndexDatabaseTest, HeaderTextsAreCutOnCharacterBoundaries) {
  const std::string path = folder.path("index.bvt");
  IndexOrigin o = origin();
  o.description = std::string(200, 'd');
  // The 31 'L's plus the 2-byte é would need 33 bytes, so the whole é is dropped.
  o.volumeLabel = std::string(31, 'L') + "\u00e9";  // the accent would straddle byte 32
  ASSERT_TRUE(createExample(path, o));
  IndexDatabase db;
  ASSERT_TRUE(db.openFile(path, true)) << db.lastError();
  // 200 characters are cut to 127, presumably leaving room for a terminator in the 128-byte field.
  EXPECT_EQ(db.header().description, std::string(127, 'd'));
  EXPECT_EQ(db.header().volumeLabel, std::string(31, 'L'));
  EXPECT_EQ(db.header().guid, o.guid);
  EXPECT_EQ(db.header().rootFolderTime, o.rootFolderTime);
}

// Only the version's millions digit is checked: 1000000 through 1999999 open, while values just
// outside that range and negatives are refused with "version" in the error.
TEST_F(IndexDatabaseTest, VersionsOfTheMillionsOneAreAccepted) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  const std::vector<uint8_t> good = fileBytes(path);
  const struct {
    int32_t version;
    bool accepted;
  } cases[] = {{1034218, true}, {1000000, true}, {1999999, true}, {999999, false}, {2000000, false}, {-1000000, false}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The version is the first u32 of the header, at file offset 4.
    filebytes::storeU32(bytes.data() + 4, static_cast<uint32_t>(c.version));
    writeBytes(path, bytes);
    IndexDatabase db;
    EXPECT_EQ(db.openFile(path, false), c.accepted) << c.version;
    EXPECT_EQ(db.isOpen(), c.accepted);
    if (!c.accepted) {
      EXPECT_NE(db.lastError().find("version"), std::string::npos);
    }
  }
}

// Each case damages one length, position or table field of an otherwise good file. Every case must
// be refused with an error, and the undamaged file must still open afterwards.
TEST_F(IndexDatabaseTest, DamagedPositionsAndLengthsAreRefused) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  const std::vector<uint8_t> good = fileBytes(path);
  const struct {
    size_t at;
    uint64_t value;
    int width;
  } cases[] = {
      {0, 100, 4},              // header length below 204
      {0, 0xFFFFFFFF, 4},       // header length beyond the file
      {208, 281, 8},            // table 0 not at 280
      {208 + 3 * 8, 300, 8},    // bvFN before bvFNind
      {208 + 8 * 8, 60000, 8},  // bvArr beyond the end of the file
      {310, 1u << 20, 8},       // bvIndUpd slot count larger than its section
      {1332 + 4, 101, 4},       // bvFN count above capacity
      {24184, 40000, 4},        // bvHead memSize past its section
      {44184 + 4, 9000, 4},     // bvArr free list outside the area
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.width == 4)
      filebytes::storeU32(bytes.data() + c.at, static_cast<uint32_t>(c.value));
    else
      filebytes::storeU64(bytes.data() + c.at, c.value);
    writeBytes(path, bytes);
    IndexDatabase db;
    // The same arguments as the other tests: the second argument false, three null pointers, 30
    // and true.
    EXPECT_FALSE(db.open(path, false, nullptr, nullptr, nullptr, 30, true)) << c.at;
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.lastError().empty());
  }
  // Restoring the good bytes shows the refusals came from the patched fields alone.
  writeBytes(path, good);
  IndexDatabase db;
  EXPECT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
}

// A reader must take the position array from the stated header length, not from the fixed 204.
TEST_F(IndexDatabaseTest, LongerHeadersKeepTheirPositionsBehindThem) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  std::vector<uint8_t> bytes = fileBytes(path);
  // Insert 8 bytes after the header: length 212, positions at 216, tables 8 further on.
  bytes.insert(bytes.begin() + 208, 8, 0xAA);
  // The positions then start at 4 + 212 = 216, and each table moves by 8, so bvInd is found at
  // 288.
  filebytes::storeU32(bytes.data(), 212);
  for (int i = 0; i < kIndexTableCount; ++i) {
    uint8_t* p = bytes.data() + 216 + 8 * i;
    filebytes::storeU64(p, filebytes::loadU64(p) + 8);
  }
  writeBytes(path, bytes);
  IndexDatabase db;
  ASSERT_TRUE(db.open(path, true, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  EXPECT_EQ(db.tablePosition(IndexTable::bvInd).U64(), 288u);
  EXPECT_EQ(db.bvHead().size(), 20000u);
}

// Padding the header past one 64 KiB copy block checks that growing the index into a new file
// carries the whole header over unchanged.
TEST_F(IndexDatabaseTest, AHeaderLongerThanACopyBlockIsCopiedWholeWhenTheIndexGrows) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  std::vector<uint8_t> bytes = fileBytes(path);
  constexpr uint32_t kMore = 100000;  // more than the 64 KiB the tables are copied in
  bytes.insert(bytes.begin() + 208, kMore, 0xAA);
  // The header length and all nine positions are shifted by kMore so that the file still opens.
  filebytes::storeU32(bytes.data(), 204 + kMore);
  for (int i = 0; i < kIndexTableCount; ++i) {
    uint8_t* p = bytes.data() + 208 + kMore + 8 * i;
    filebytes::storeU64(p, filebytes::loadU64(p) + kMore);
  }
  writeBytes(path, bytes);
  const std::string work = folder.path("index.bvd");
  {
    IndexDatabase db;
    ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
    // With an empty request, ensureCapacity still grows the 1000-entry word list and writes the
    // grown index to work.
    ASSERT_TRUE(db.ensureCapacity(work, {}));  // 1000 word entries are too few: the word list grows
    db.close(false);
  }
  const std::vector<uint8_t> grown = fileBytes(work);
  ASSERT_GT(grown.size(), bytes.size());
  // Everything up to the end of the padded header must match byte for byte. Only the tables behind
  // it may differ.
  const auto differ = std::mismatch(bytes.begin(), bytes.begin() + 208 + kMore, grown.begin());
  EXPECT_EQ(differ.first - bytes.begin(), 208 + kMore);
  IndexDatabase db;
  ASSERT_TRUE(db.open(work, true, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  EXPECT_EQ(db.tablePosition(IndexTable::bvInd).U64(), 280u + kMore);
  // The word list grew from 1000 to 101000 entries, and bvInd stays at 280 + kMore.
  EXPECT_EQ(db.bvWL().capacity(), 101000u);
}

// A file opened by one IndexDatabase cannot be opened again by it or by another, nor overwritten
// by create, until it is closed.
TEST_F(IndexDatabaseTest, OpenIsExclusive) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  IndexDatabase first;
  ASSERT_TRUE(first.openFile(path, true));
  // A second open on an already-open object fails and leaves the first open in place.
  EXPECT_FALSE(first.openFile(path, true));  // already open: unchanged
  EXPECT_TRUE(first.isOpen());
  IndexDatabase second;
  EXPECT_FALSE(second.openFile(path, true));
  EXPECT_NE(second.lastError().find("in use"), std::string::npos);
  EXPECT_FALSE(IndexDatabase::create(path, origin(), Int64Value(10), Int64Value(10), 1, 10, 1000, &error));
  // The size still matches the worked example, not the smaller sizes create was asked for.
  EXPECT_EQ(std::filesystem::file_size(path), 54184u);  // the held file is untouched
  first.close();
  EXPECT_TRUE(second.openFile(path, true));
}

// Changes made through each table must reach the file on flush and on destruction, without
// changing its size.
TEST_F(IndexDatabaseTest, TablesWrittenBackOnCloseAndFlush) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  {
    IndexDatabase db;
    ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true));
    EXPECT_TRUE(db.bvFN().isInMemory());
    EXPECT_EQ(db.bvFN().add("<"), 0);
    EXPECT_EQ(db.bvFN().addChild(0, "/data/"), 1);
    EXPECT_EQ(db.bvWL().add("WORD"), 0);
    HashKey key{"/data/", 1};
    EXPECT_EQ(db.bvFNind().lookup(key, HashIndex::Insert), 1);
    // The heap hands out its first block at offset 8.
    EXPECT_EQ(db.bvHead().allocate(20), 8u);
    EXPECT_TRUE(db.flush());
    EXPECT_EQ(db.bvFN().count(), 2);
  }  // the destructor closes
  IndexDatabase db;
  ASSERT_TRUE(db.open(path, true, nullptr, nullptr, nullptr, 30, true));
  char buffer[100];
  // Entry 1 was added as a child of "<" yet reads back as "/data/" alone.
  EXPECT_STREQ(db.getFilePath(1, buffer, sizeof buffer), "/data/");
  EXPECT_EQ(db.fileEntryCount(), 2);
  EXPECT_EQ(db.bvWL().text(0), "WORD");
  HashKey found{"/data/", 0};
  // The key's value 0 does not matter: the hit is decided by the file name of entry 1, and Find
  // writes that entry back into found.value.
  EXPECT_EQ(db.bvFNind().lookup(found, HashIndex::Find), 1);  // matched through the file names
  EXPECT_EQ(found.value, 1u);
  HashKey other{"/other/", 0};
  EXPECT_EQ(db.bvFNind().lookup(other, HashIndex::Find), 0);
  // The free list now starts at 28 = 8 + 20, just past the allocated block.
  EXPECT_EQ(db.bvHead().freeListStart(), 28u);
  // The write-back stays inside the existing 54184-byte layout.
  EXPECT_EQ(std::filesystem::file_size(path), 54184u);
}

// A journaled database written back and opened again for reading only
// writes nothing more, not even once another file took its name; opened
// for writing again, it is worked as before.
TEST_F(IndexDatabaseTest, ReopenedForReadingItWritesNothingAndForWritingItIsWorkedAgain) {
  const std::string path = folder.path("index.bvt");
  const std::string journal = RollbackJournal::pathFor(path);
  ASSERT_TRUE(createExample(path));
  IndexDatabase db;
  db.setJournaled(true);
  ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true));
  // Added out of order: the write-back sorts the word list.
  EXPECT_EQ(db.addWordText("ZULU"), 0);
  EXPECT_EQ(db.addWordText("ALPHA"), 1);
  ASSERT_TRUE(db.flush());
  // After the journaled flush, reopen(true) leaves no journal file and sees the word list sorted:
  // ALPHA moved ahead of ZULU.
  ASSERT_TRUE(db.reopen(true));
  EXPECT_TRUE(db.isReadOnly());
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(db.bvWL().text(0), "ALPHA");
  EXPECT_EQ(db.bvWL().text(1), "ZULU");

  ASSERT_TRUE(db.reopen(false));
  EXPECT_FALSE(db.isReadOnly());
  // Reopened for writing, the database takes new words again. MIKE gets index 2 and, once sorted,
  // lands between ALPHA and ZULU.
  EXPECT_EQ(db.addWordText("MIKE"), 2);
  ASSERT_TRUE(db.flush());
  ASSERT_TRUE(db.reopen(true));

  const std::string replacement = folder.path("new.bvt");
  ASSERT_TRUE(createExample(replacement));
  const std::vector<uint8_t> replaced = fileBytes(replacement);
  // The file is replaced under the still-open read-only database. Its cached tables keep
  // answering, and close must not write them over the newcomer.
  std::filesystem::rename(replacement, path);
  EXPECT_EQ(db.bvWL().text(1), "MIKE");
  EXPECT_TRUE(db.close());
  EXPECT_EQ(db.lastError(), "");
  EXPECT_FALSE(std::filesystem::exists(journal));
  // close succeeded with no error and no journal, and the path holds exactly the replacement's
  // bytes.
  EXPECT_EQ(fileBytes(path), replaced);
}

TEST_F(IndexDatabaseTest, AbandonWritesNothing) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  const std::vector<uint8_t> before = fileBytes(path);
  {
    IndexDatabase db;
    ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true));
    db.bvWL().add("LOST");
    // abandon drops the unsaved "LOST" word, so neither it nor the destructor writes to the file.
    db.abandon();
  }
  EXPECT_EQ(fileBytes(path), before);
}

// With a byte budget, tables from index 2 onward load in file order while they fit and otherwise
// stay on disk, yet remain open.
TEST_F(IndexDatabaseTest, MemoryBudgetLoadsTablesInFileOrder) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(createExample(path));
  const struct {
    uint64_t budget;
    int loadedUpTo;  // tables 2.. below this index are loaded
  } cases[] = {{100, 2}, {1010, 2}, {1011, 3}, {100000, 9}};  // bvFNind takes 1010 bytes
  for (const auto& c : cases) {
    // openIndexFile gives a descriptor, which openWithMemoryBudget takes in place of a path.
    const int fd = IndexDatabase::openIndexFile(path, false);
    ASSERT_GE(fd, 0);
    IndexDatabase db;
    ASSERT_TRUE(db.openWithMemoryBudget(fd, false, nullptr, nullptr, nullptr, 30, c.budget)) << db.lastError();
    EXPECT_TRUE(db.bvInd().isInMemory());
    EXPECT_TRUE(db.bvIndUpd().isInMemory());
    // A budget of 1010, exactly bvFNind's section size, still leaves it on disk. 1011 loads it,
    // and 100000 covers every table up to bvArr.
    EXPECT_EQ(db.bvFNind().isInMemory(), c.loadedUpTo > 2) << c.budget;
    EXPECT_EQ(db.bvFN().isInMemory(), c.loadedUpTo > 3) << c.budget;
    // bvWord and bvWordUpd are either both loaded or both left on disk.
    EXPECT_EQ(db.bvWordUpd().isInMemory(), db.bvWord().isInMemory()) << c.budget;
    EXPECT_EQ(db.bvArr().isInMemory(), c.loadedUpTo > 8) << c.budget;
    EXPECT_TRUE(db.bvArr().isOpen());
  }
  EXPECT_GT(getMaxMemToUse(25), 0u);
}

// Capping the file size at 20000 bytes makes create fail partway, and the half-written file must
// be removed.
TEST_F(IndexDatabaseTest, FailedTableWriteDeletesTheFile) {
  const std::string path = folder.path("index.bvt");
  // Writes beyond 20000 bytes fail, in the middle of the tables.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // SIGXFSZ is ignored, so a write past the limit fails with an error rather than ending the
  // process. The old action and limit are restored right after create.
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  limit.rlim_cur = 20000;
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool created = createExample(path);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_FALSE(created);
  // bvWord spans 19764 to 23774, so it is the table whose write crosses the 20000-byte cap and
  // whose name the error reports.
  EXPECT_NE(error.find("bvWord"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
}

// W = 2^40 word entries exceeds what the format can hold. create refuses it and leaves no file
// behind.
TEST_F(IndexDatabaseTest, SizesBeyondTheFormatAreRefused) {
  const std::string path = folder.path("index.bvt");
  EXPECT_FALSE(IndexDatabase::create(path, origin(), Int64Value(10), Int64Value::fromU64(uint64_t{1} << 40), 50, 2000,
                                     10000, &error));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IndexDatabaseTest, FewWordsGiveAnUpdateTableWithoutSlots) {
  const std::string path = folder.path("index.bvt");
  ASSERT_TRUE(IndexDatabase::create(path, origin(), Int64Value(10), Int64Value(5), 50, 100, 1000, &error)) << error;
  IndexDatabase db;
  ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  // The update table gets W / 10 slots, and 5 / 10 is 0 by integer division.
  EXPECT_EQ(db.bvWordUpd().slotCount().U64(), 0u);
}

}  // namespace
