#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "index/store/file_bytes.h"
#include "index/store/index_growth.h"
#include "index/store/index_trace.h"
#include "index/store/posting_list.h"
#include "index/store/rollback_journal.h"
#include "tests/index/word_index_fixture.h"
#include "wlib/crc32.h"

namespace {

uint64_t fileSize(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
}

class CapacityTest : public WordIndexTest {
 protected:
  // An index of 50 files at `path`, closed, that needs to grow: new, so
  // that its word hash and file-name tables grow and every table behind
  // them moves; or grown once and its posting heap, the last table, full.
  void prepareGrowth(bool postingsOnly) {
    std::filesystem::remove(path);
    openNew({.words = 1000, .files = 100, .postingBytes = 400000});
    if (postingsOnly) {
      ASSERT_TRUE(enlargeIndex(db, growing()));
    }
    for (int file = 1; file <= 50; ++file) {
      std::string line;
      for (int word = 0; word < 40; ++word) line += "word" + std::to_string((file * 7 + word) % 300) + " ";
      ASSERT_TRUE(db.addWords(file, line.data()));
    }
    if (postingsOnly) {
      uint32_t largest = 0;
      db.bvArr().largestFreeItem(&largest);
      ASSERT_NE(db.bvArr().allocate(largest - 500), 0u);
    }
    ASSERT_TRUE(db.close());
  }
  GrowingIndexFile growing() {
    GrowingIndexFile file;
    file.path = path;
    file.workPath = folder.path("index.bvd");
    return file;
  }
};

TEST_F(CapacityTest, NothingShortWritesNoCopy) {
  openNew({.words = 20000, .files = 20000, .nameBytes = 400000, .postingBytes = 100000});
  // A new index's word hash has as many slots as words: it is enlarged to
  // at least 5/4 of the word list's capacity (doubled), and then nothing is
  // short.
  ASSERT_TRUE(enlargeIndex(db, growing()));
  EXPECT_EQ(db.bvWord().slotCount().U64(), 40000u);
  EXPECT_FALSE(db.ensureCapacity(folder.path("index.bvd")));
  EXPECT_EQ(fileSize(folder.path("index.bvd")), 0u);
}

// A folder nothing can be moved into (the immutable flag, which binds root
// too), while the files in it stay writable.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int flags = flags_ | FS_IMMUTABLE_FL;
    set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ~ImmutableFolder() {
    if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool isSet() const { return set_; }

 private:
  int fd_;
  int flags_ = 0;
  bool set_ = false;
};

TEST_F(CapacityTest, AnEnlargedCopyThatCannotBePutInPlaceIsNoEnlargement) {
  const std::string held = folder.path("held");
  ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
  path = held + "/index.bvt";
  openNew();
  std::array<uint64_t, kIndexTableCount> before{}, after{};
  db.sectionSizes(&before, nullptr);
  ImmutableFolder immutable(held);
  if (!immutable.isSet()) GTEST_SKIP() << "the file system or user cannot make a folder immutable";
  EXPECT_FALSE(enlargeIndex(db, growing()));
  ASSERT_TRUE(db.isOpen());
  db.sectionSizes(&after, nullptr);
  EXPECT_EQ(after, before);
  EXPECT_EQ(fileSize(folder.path("index.bvd")), 0u);  // the copy is gone
}

std::vector<uint8_t> fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The enlarged copy loads its tables only within the memory budget, and its
// heaps, which only gain a free tail, stay on disk with or without one: the
// copy is the same either way.
TEST_F(CapacityTest, TheCopysHeapsStayOnDiskWithOrWithoutABudget) {
  openNew({.words = 1000, .files = 100, .postingBytes = 4000000});
  for (int file = 1; file <= 50; ++file) {
    std::string line;
    for (int word = 0; word < 40; ++word) line += "word" + std::to_string((file * 7 + word) % 300) + " ";
    ASSERT_TRUE(db.addWords(file, line.data()));
  }
  ASSERT_TRUE(db.flush());
  const std::string twin = folder.path("twin.bvt");
  std::filesystem::copy_file(path, twin);
  std::array<uint64_t, kIndexTableCount> sizes{};
  db.sectionSizes(&sizes, nullptr);

  struct Run {
    uint64_t budget;
    std::string work;
    uint64_t loaded = 0;
  } runs[] = {{UINT64_MAX, folder.path("whole.bvd")}, {1, folder.path("budget.bvd")}};
  IndexDatabase twinDb;
  ASSERT_TRUE(twinDb.open(twin, false, nullptr, nullptr, nullptr, 30, true)) << twinDb.lastError();
  for (Run& run : runs) {
    IndexDatabase& source = run.budget == UINT64_MAX ? db : twinDb;
    const uint64_t before = SectionImage::bytesLoadedByThisThread();
    ASSERT_TRUE(source.ensureCapacity(run.work, {}, run.budget));
    run.loaded = SectionImage::bytesLoadedByThisThread() - before;
  }
  for (const Run& run : runs) EXPECT_LT(run.loaded, sizes[8]) << run.work;
  EXPECT_EQ(fileContent(runs[0].work), fileContent(runs[1].work));
}

// The disk a journaled index takes while it grows: the index file and its
// journal, at every step of the growth.
std::string grownIndex, grownJournal;
uint64_t diskPeak = 0;
void noteDiskUse() { diskPeak = std::max(diskPeak, fileSize(grownIndex) + fileSize(grownJournal)); }

// A journaled index grows where it lies: the file it leaves is byte for
// byte the enlarged copy an index without a journal gets (an index written
// either way opens in either), and the disk it takes on the way stays
// within enlargementDiskNeed. Cases: a new index, whose word hash and
// file-name tables grow and the tables behind them move; one grown before
// whose posting heap at the end is full, where the growth needs far less
// than the copy's file beside the index.
TEST_F(CapacityTest, AJournaledIndexGrowsWhereItLiesAsItsCopyWould) {
  struct Case {
    const char* name;
    bool postingsOnly;
  } cases[] = {{"tables move", false}, {"the posting heap grows", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepareGrowth(c.postingsOnly);
    const std::string twin = folder.path("twin.bvt");
    std::filesystem::copy_file(path, twin, std::filesystem::copy_options::overwrite_existing);

    reopen();
    ASSERT_TRUE(enlargeIndex(db, growing()));
    std::array<uint64_t, kIndexTableCount> copied{};
    db.sectionSizes(&copied, nullptr);
    ASSERT_TRUE(db.close());

    IndexDatabase journaled;
    journaled.setJournaled(true);
    ASSERT_TRUE(journaled.open(twin, false, nullptr, nullptr, nullptr, 30, true)) << journaled.lastError();
    std::array<uint64_t, kIndexTableCount> sizes{};
    journaled.sectionSizes(&sizes, nullptr);
    const uint64_t need = journaled.enlargementDiskNeed();
    const uint64_t before = fileSize(twin);
    GrowingIndexFile file = growing();
    file.path = twin;
    grownIndex = twin;
    grownJournal = RollbackJournal::pathFor(twin);
    diskPeak = 0;
    filebytes::setStepHook(noteDiskUse);
    const bool grown = enlargeIndex(journaled, file);
    filebytes::setStepHook(nullptr);
    ASSERT_TRUE(grown) << journaled.lastError();
    std::array<uint64_t, kIndexTableCount> inPlace{};
    journaled.sectionSizes(&inPlace, nullptr);
    EXPECT_EQ(inPlace, copied);
    EXPECT_GT(diskPeak, before);
    EXPECT_LE(diskPeak - before, need);
    if (c.postingsOnly) {
      for (int i = 0; i + 1 < kIndexTableCount; ++i) EXPECT_EQ(inPlace[i], sizes[i]) << i;
      EXPECT_LT(need, fileSize(twin) / 2);
    }
    EXPECT_FALSE(std::filesystem::exists(grownJournal));  // committed
    ASSERT_TRUE(journaled.close());
    EXPECT_EQ(fileContent(twin), fileContent(path));
  }
}

// A growth that moves the tables behind the word list up in the file: the
// pages the move overwrites were copied up already, and the journal points
// to those copies instead of keeping them, so that the growth needs about
// the room it adds, and the room it asks for says so.
TEST_F(CapacityTest, AGrowthThatMovesTablesNeedsTheRoomItAddsNotTheRoomItMoves) {
  std::filesystem::remove(path);
  openNew({.words = 1000, .files = 100, .postingBytes = 4000000});
  for (int file = 1; file <= 50; ++file) {
    std::string line;
    for (int word = 0; word < 40; ++word) line += "word" + std::to_string((file * 7 + word) % 300) + " ";
    ASSERT_TRUE(db.addWords(file, line.data()));
  }
  // Three megabytes of lists that no page of zeros stands for.
  std::vector<uint8_t> lists(3000000);
  std::mt19937 random(11);
  for (uint8_t& byte : lists) byte = static_cast<uint8_t>(random() | 1);
  const uint32_t block = db.bvArr().allocate(static_cast<uint32_t>(lists.size()));
  ASSERT_NE(block, 0u);
  ASSERT_TRUE(db.bvArr().write(block, lists));
  ASSERT_TRUE(db.close());

  IndexDatabase journaled;
  journaled.setJournaled(true);
  ASSERT_TRUE(journaled.open(path, false, nullptr, nullptr, nullptr, 30, true)) << journaled.lastError();
  std::array<uint64_t, kIndexTableCount> sizes{}, grown{};
  journaled.sectionSizes(&sizes, nullptr);
  const uint64_t need = journaled.enlargementDiskNeed();
  const uint64_t before = fileSize(path);
  grownIndex = path;
  grownJournal = RollbackJournal::pathFor(path);
  diskPeak = 0;
  filebytes::setStepHook(noteDiskUse);
  const bool enlarged = enlargeIndex(journaled, growing());
  filebytes::setStepHook(nullptr);
  ASSERT_TRUE(enlarged) << journaled.lastError();
  journaled.sectionSizes(&grown, nullptr);
  const uint64_t after = fileSize(path);
  int first = 0;
  while (first < kIndexTableCount && grown[first] == sizes[first]) ++first;
  ASSERT_LT(first, 5);  // the word list or a table before it grew
  uint64_t moved = 0;
  for (int i = first + 1; i < kIndexTableCount; ++i) moved += sizes[i];
  ASSERT_GT(moved, lists.size());
  EXPECT_LT(diskPeak - after, moved / 4);
  EXPECT_LE(diskPeak - before, need);
  EXPECT_LT(need - (after - before), moved / 4);
  EXPECT_EQ(journaled.checkIntegrity(nullptr, 3), 0);
  EXPECT_NE(journaled.findWord("WORD7"), 0u);
  std::vector<uint8_t> kept(lists.size());
  ASSERT_TRUE(journaled.bvArr().isOpen() || journaled.openTable(IndexTable::bvArr, true));
  const BVlist::Block read = journaled.bvArr().read(block, static_cast<uint32_t>(lists.size()));
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::equal(lists.begin(), lists.end(), read.data()));
}

long stepsTaken = 0;
long killAtStep = 0;
void countStep() {
  if (++stepsTaken == killAtStep) std::raise(SIGKILL);
}

// Grows the journaled index at `file.path` in a child process that kills
// itself with SIGKILL at step `killAt` of the growth (a write, a resize, a
// flush, a step of the journal); 0 lets it run to its end. The steps the
// growth took when it was not killed.
long growInChild(const GrowingIndexFile& file, long killAt) {
  int pipe[2];
  if (::pipe(pipe) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    IndexDatabase journaled;
    journaled.setJournaled(true);
    if (!journaled.open(file.path, false, nullptr, nullptr, nullptr, 30, true)) ::_exit(3);
    stepsTaken = 0;
    killAtStep = killAt;
    filebytes::setStepHook(countStep);
    const bool grown = enlargeIndex(journaled, file);
    filebytes::setStepHook(nullptr);
    const long steps = stepsTaken;
    if (!grown || ::write(pipe[1], &steps, sizeof steps) != sizeof steps) ::_exit(4);
    ::_exit(0);
  }
  ::close(pipe[1]);
  long steps = -1;
  if (::read(pipe[0], &steps, sizeof steps) != sizeof steps) steps = 0;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (killAt > 0) return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? steps : -1;
}

// A growth in place killed at any of its steps: the index, opened again as
// the program opens it, is byte for byte the index before the growth (the
// journal undid it) or the grown one (it was committed), never anything
// between.
TEST_F(CapacityTest, AGrowthInPlaceKilledAtAnyStepLeavesTheIndexAsItWasOrGrown) {
  for (const bool postingsOnly : {true, false}) {
    SCOPED_TRACE(postingsOnly ? "the posting heap grows" : "tables move");
    prepareGrowth(postingsOnly);
    const std::vector<uint8_t> before = fileContent(path);
    const std::string journal = RollbackJournal::pathFor(path);
    const long steps = growInChild(growing(), 0);
    ASSERT_GT(steps, 0);
    const std::vector<uint8_t> grown = fileContent(path);
    ASSERT_NE(grown, before);
    // Every step: the write of the tables' new positions and the steps of
    // the commit are single steps among the thousands of the move.
    int rolledBack = 0;
    for (long step = 1; step <= steps; ++step) {
      std::filesystem::remove(journal);
      {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size()));
      }
      ASSERT_EQ(growInChild(growing(), step), 0) << "step " << step << " of " << steps;
      rolledBack += std::filesystem::exists(journal);
      IndexDatabase reopened;
      reopened.setJournaled(true);
      ASSERT_TRUE(reopened.open(path, false, nullptr, nullptr, nullptr, 30, true)) << reopened.lastError();
      const std::vector<uint8_t> after = fileContent(path);
      ASSERT_TRUE(after == before || after == grown) << "killed at step " << step << " of " << steps;
      EXPECT_EQ(reopened.checkIntegrity(nullptr, 3), 0) << step;
      reopened.abandon();
    }
    EXPECT_GT(rolledBack, 0);
  }
}

// A block growth larger than the fill rules give: the posting heap of
// 2 000 000 bytes keeps 250 000 free, which the rules find enough, but the
// full 368-byte block asks for 368 100.
TEST_F(CapacityTest, GrowthCoversWhatFailed) {
  openNew({.words = 100, .postingBytes = 2000000});
  const uint32_t word = db.newWordHead(StringCrc32("WORD"));
  for (int32_t id = 1; id <= 367; ++id) ASSERT_TRUE(db.appendPosting(word, id));
  WordHead head;
  ASSERT_TRUE(WordHeadList(db.bvHead()).readHead(word, &head));
  ASSERT_EQ(head.allocated, 368);  // 8, 18, 35, 65, 117, 208, 368: full
  // The blocks were taken one after another from the heap's free tail.
  ASSERT_NE(db.bvArr().allocate(2000000 - uint32_t(head.blockOffset + head.allocated) - 250000), 0u);
  db.setFilesInList(1000);
  db.setFilesDone(1);
  ASSERT_FALSE(db.appendPosting(word, 368));
  EXPECT_EQ(db.roomNeed().postingBytes, 368200u);
  std::array<uint64_t, kIndexTableCount> before{}, after{};
  db.sectionSizes(&before, nullptr);
  ASSERT_TRUE(enlargeIndex(db, growing()));
  db.sectionSizes(&after, nullptr);
  EXPECT_EQ(after[8], before[8] + 1010000);  // the rule's step (half the heap and 10 000) covers the need
  ASSERT_TRUE(db.appendPosting(word, 368));
  std::vector<int32_t> ids;
  ASSERT_TRUE(db.readPostings(word, &ids));
  EXPECT_EQ(ids.size(), 368u);
}

// A new word that finds no room for its posting block stays out of the word
// list: the file is added again once the index has grown, and the word is
// then listed once.
TEST_F(CapacityTest, AWordWithoutRoomForItsListIsListedOnceAfterTheGrowth) {
  openNew({.postingBytes = 1000});
  // The free tail keeps 100 bytes: 104 left have no room for a new block.
  ASSERT_NE(db.bvArr().allocate(1000 - 8 - 104), 0u);
  std::string line = "FRESH";
  ASSERT_FALSE(db.addWords(1, line.data()));
  EXPECT_EQ(db.bvWL().count(), 0);
  ASSERT_TRUE(enlargeIndex(db, growing()));
  line = "FRESH";
  ASSERT_TRUE(db.addWords(1, line.data()));
  EXPECT_EQ(db.bvWL().count(), 1);
  EXPECT_EQ(postings("FRESH"), std::vector<int32_t>{1});
}

std::vector<std::string> traced;
void keepTrace(std::string_view line) { traced.emplace_back(line); }

TEST_F(CapacityTest, AFileThatCannotFitIsSkippedAfterBoundedRetries) {
  openNew();
  db.addFile(nullptr, nullptr, 0, "<");
  const GrowingIndexFile file = growing();
  FILE* words = std::tmpfile();
  std::fputs("SHARED\n<>\nSHARED\n<>\nSHARED LATE\n<>\nNEXT\n<>\n", words);
  std::rewind(words);
  ASSERT_EQ(addFileGrowing(db, file, nullptr, nullptr, 1, "/a\t1 1", "/a\t1 1", nullptr, words), AddOutcome::Added);
  ASSERT_EQ(addFileGrowing(db, file, nullptr, nullptr, 2, "/b\t1 1", "/b\t1 1", nullptr, words), AddOutcome::Added);
  // A file with a word whose head is damaged (its last id far below 0):
  // the word is refused as damage, no growth helps, and the file is passed
  // over.
  WordHead head;
  ASSERT_TRUE(WordHeadList(db.bvHead()).readHead(db.findWord("SHARED"), &head));
  head.lastId = INT32_MIN;
  ASSERT_TRUE(WordHeadList(db.bvHead()).writeHead(db.findWord("SHARED"), head));
  traced.clear();
  const IndexTraceSink previous = setIndexTraceSink(keepTrace);
  EXPECT_EQ(addFileGrowing(db, file, nullptr, nullptr, 3, "/d\t1 1", "/d\t1 1", nullptr, words), AddOutcome::Skipped);
  setIndexTraceSink(previous);
  // At most kMaxFileRetries enlargements, then one line for the skipped file.
  // Only the lines of those two kinds are counted: other trace lines on the
  // way (opening, closing) are no concern of this bound.
  const auto count = [](std::string_view prefix) {
    return std::count_if(traced.begin(), traced.end(), [&](const std::string& line) { return line.starts_with(prefix); });
  };
  EXPECT_LE(count("index enlarged"), kMaxFileRetries);
  EXPECT_EQ(count("file skipped, the index has no room for it: "), 1);
  ASSERT_FALSE(traced.empty());
  EXPECT_EQ(traced.back(), "file skipped, the index has no room for it: /d\t1 1");
  EXPECT_EQ(postings("SHARED"), (std::vector<int32_t>{db.findFile("/a"), db.findFile("/b")}));
  // The fill goes on with the next file's own lines.
  ASSERT_EQ(addFileGrowing(db, file, nullptr, nullptr, 4, "/c\t1 1", "/c\t1 1", nullptr, words), AddOutcome::Added);
  EXPECT_EQ(postings("NEXT"), std::vector<int32_t>{db.findFile("/c")});
  std::fclose(words);
}

// A build of generated files large enough to enlarge the index several
// times, closed with compaction and opened again: every word of every file
// is found with exactly the files that hold it.
TEST_F(CapacityTest, ABuildGrowsCompactsAndReopensWithTheSameAnswers) {
  openNew({.words = 1000, .files = 100, .nameBytes = 4000, .postingBytes = 20000});
  std::mt19937 random(7);
  std::vector<std::string> vocabulary;
  std::set<uint32_t> crcs;
  while (vocabulary.size() < 6000) {
    std::string word;
    const int length = 2 + int(random() % 10);
    for (int i = 0; i < length; ++i) word += char('A' + random() % 26);
    if (crcs.insert(StringCrc32(word)).second) vocabulary.push_back(word);
  }
  const int kFiles = 1500;
  db.setFilesInList(kFiles + 1);
  ASSERT_TRUE(db.addFile(nullptr, nullptr, 0, "<"));
  FILE* wordFile = std::tmpfile();
  std::map<std::string, std::set<int32_t>> expected;
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> fileWords(kFiles);
  for (int f = 0; f < kFiles; ++f) {
    lines.push_back("/data/d" + std::to_string(f % 37) + "/file" + std::to_string(f) + ".txt\t1 100");
    const int count = 5 + int(random() % 120);
    for (int i = 0; i < count; ++i) {
      // Frequent words at the front of the vocabulary make long lists.
      const size_t pick = (random() % 2) ? random() % 50 : random() % vocabulary.size();
      fileWords[f].push_back(vocabulary[pick]);
      std::fprintf(wordFile, "%s%s", vocabulary[pick].c_str(), (i % 11 == 10) ? " \n" : " ");
    }
    std::fputs("\n<>\n", wordFile);
  }
  std::rewind(wordFile);

  const GrowingIndexFile file = growing();
  int enlargements = 0;
  for (int f = 0; f < kFiles; ++f) {
    int attempts = 0;
    while (!db.addFile(nullptr, nullptr, f + 1, lines[f].c_str(), lines[f].c_str(), nullptr, wordFile)) {
      ASSERT_LT(++attempts, 3) << lines[f];
      ASSERT_TRUE(enlargeIndex(db, file)) << db.lastError();
      ++enlargements;
    }
    const int id = db.findFile(lines[f].c_str());
    ASSERT_GT(id, 0);
    for (const std::string& word : fileWords[f]) expected[word].insert(id);
    expected["FILE" + std::to_string(f)].insert(id);
  }
  std::fclose(wordFile);
  EXPECT_GE(enlargements, 3);
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);

  const uint64_t before = fileSize(path);
  ASSERT_TRUE(db.close(true)) << db.lastError();
  EXPECT_LT(fileSize(path), before);
  reopen();
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);

  // Every word answers with its files, and the index holds no other word.
  for (const auto& [word, ids] : expected)
    ASSERT_EQ(postings(word.c_str()), std::vector<int32_t>(ids.begin(), ids.end())) << word;
  std::set<std::string> listed;
  for (int i = 0; i < db.bvWL().count(); ++i) listed.insert(std::string(db.bvWL().text(i)));
  EXPECT_EQ(listed.size(), expected.size());
  for (const std::string& word : listed) EXPECT_TRUE(expected.count(word)) << word;

  // Compacted: the word list keeps 10 spare entries, every block is full,
  // the word hash is 5/4 of the word count.
  EXPECT_EQ(db.bvWL().capacity(), uint32_t(db.bvWL().count()) + 10);
  EXPECT_EQ(db.bvWord().slotCount().U64(), uint64_t(db.bvWL().count()) * 5 / 4);
  WordHeadList heads(db.bvHead());
  heads.rewind();
  WordHead head;
  size_t headCount = 0;
  while (heads.nextHead(&head)) {
    ++headCount;
    ASSERT_EQ(head.allocated, head.used);
  }
  EXPECT_EQ(headCount, expected.size());
  std::array<uint64_t, kIndexTableCount> sizes{};
  EXPECT_EQ(db.sectionSizes(&sizes, nullptr), fileSize(path));
  EXPECT_EQ(sizes[8], db.bvArr().size());

  // A compacted index has no spare room: the next line enlarges it, and
  // the next posting of a word grows its full block.
  const int32_t newest = kFiles + 10;
  const auto addLine = [&](int32_t id, const char* text) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::string line = text;
      if (db.addWords(id, line.data())) return true;
      if (!enlargeIndex(db, file)) return false;
    }
    return false;
  };
  ASSERT_TRUE(addLine(newest, "ADDED FILE0"));
  EXPECT_EQ(postings("FILE0").back(), newest);
  EXPECT_EQ(postings("ADDED"), std::vector<int32_t>{newest});
}

TEST_F(CapacityTest, ANearlyFullWordListCompactsWithinItsPlace) {
  openNew({.words = 20});  // 20 entries, 240 bytes of text
  int file = 1;
  for (;; ++file) {
    std::string line = 'W' + std::to_string(1000 + file) + "ABCDEFGHIJKLMNOPQRS";
    if (!db.addWords(file, line.data())) break;
  }
  ASSERT_GT(file, 5);
  ASSERT_TRUE(db.close(true));
  reopen();
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);
  for (int f = 1; f < file; ++f) {
    const std::string word = "W" + std::to_string(1000 + f) + "ABCDEFGHIJKLMNOPQRS";
    EXPECT_EQ(postings(word.c_str()), std::vector<int32_t>{f}) << word;
  }
  // A rebuilt word hash of a few words still has free slots.
  EXPECT_GT(db.bvWord().slotCount().U64(), uint64_t(db.bvWL().count()));
  char line[] = "ANOTHER";
  EXPECT_FALSE(db.addWords(file, line));
  ASSERT_TRUE(enlargeIndex(db, growing()));
  char again[] = "ANOTHER";
  EXPECT_TRUE(db.addWords(file, again));
}

TEST_F(CapacityTest, ARebuiltWordHashOfFewWordsKeepsFreeSlots) {
  openNew({.words = 100});
  char line[] = "ONE TWO THREE";
  ASSERT_TRUE(db.addWords(1, line));
  ASSERT_TRUE(db.close(true));
  reopen();
  EXPECT_EQ(db.bvWord().slotCount().U64(), 19u);  // 3 words + 16, not 3 * 5 / 4
  for (const char* word : {"ONE", "TWO", "THREE"}) EXPECT_EQ(postings(word), std::vector<int32_t>{1}) << word;
  EXPECT_EQ(db.findWord("FOUR"), 0u);
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);
}

// Sections shorter than one block of the move, and sections of several
// blocks and a rest moved by less than a block and by more than one, up
// and down: a block is never written over bytes not yet read.
TEST_F(CapacityTest, MovingASectionKeepsItsBytes) {
  openNew();
  const int fd = db.fileDescriptor();
  constexpr uint64_t kLong = (5 << 20) / 2 + 3;
  const struct Move {
    uint64_t from, to, length;
  } moves[] = {{20000, 21000, 10000},
               {21000, 17000, 10000},
               {20000, 24096, kLong},
               {24096, 20000, kLong},
               {20000, 20000 + (3 << 19), kLong},
               {20000 + (3 << 19), 20001, kLong}};
  for (const Move& move : moves) {
    std::vector<uint8_t> pattern(move.length);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + 3 + i / 4093);
    ASSERT_TRUE(filebytes::writeAt(fd, move.from, pattern.data(), pattern.size()));
    ASSERT_TRUE(db.moveSection(move.from, move.to, pattern.size()));
    std::vector<uint8_t> moved(pattern.size());
    ASSERT_TRUE(filebytes::readAt(fd, move.to, moved.data(), moved.size()));
    EXPECT_TRUE(moved == pattern) << move.from << " to " << move.to << ", " << move.length << " bytes";
  }
  db.abandon();
}

TEST_F(CapacityTest, StatisticsAndIntegrity) {
  openNew({.postingBytes = 1000});
  const uint32_t filler = db.bvArr().allocate(742);
  ASSERT_NE(filler, 0u);
  const std::string text = db.statistics("/the/index");
  EXPECT_EQ(text.substr(0, 17), "File: /the/index\n");
  EXPECT_NE(text.find("\nbvIndPos: 280, bvIndUpdPos: 310, "), std::string::npos) << text;
  EXPECT_NE(text.find("\nbvArr: 1000 0 250 0 0 75.00% 1000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nbvWL: 1000 0 "), std::string::npos) << text;
  EXPECT_NE(text.find("\ndesc: Data\nvolSN: 0000-0000, time: "), std::string::npos) << text;
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);

  db.bvArr().free(filler, 742);
  char line[] = "one two";
  ASSERT_TRUE(db.addWords(1, line));
  HashKey key;
  key.text = "stray";
  key.value = 20 * 2 + 1;
  ASSERT_EQ(db.bvWord().lookup(key, HashIndex::Insert), 1);
  EXPECT_EQ(db.checkIntegrity(nullptr), 2);
  FILE* report = std::tmpfile();
  db.checkWordHeads(report);
  std::rewind(report);
  char reported[100] = "";
  std::fgets(reported, sizeof reported, report);
  EXPECT_EQ(std::string(reported),
            "bvHead count, used, max=(2, 2, " + std::to_string(2 * PostingHeap::kNewBlockSize) + ")\n");
  std::fclose(report);
}

// The volume serial in two halves; the GUID in its one text form, the same
// in the statistics as wherever the program names an index by it.
TEST_F(CapacityTest, VolumeSerialIsShownInTwoHalvesAndTheGuidInItsTextForm) {
  IndexOrigin origin;
  origin.volumeSerial = 0x1A2B3C4D;
  origin.guid = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
  ASSERT_TRUE(IndexDatabase::create(path, origin, Int64Value(10), Int64Value(100), 10, 100, 1000));
  ASSERT_TRUE(db.openFile(path, true));
  const std::string text = db.statistics();
  EXPECT_NE(text.find("volSN: 1A2B-3C4D, "), std::string::npos) << text;
  EXPECT_NE(text.find("\nGUID: {12345678-9abc-def0-abcd-ef0123456789}\n"), std::string::npos) << text;
  EXPECT_EQ(db.header().guidText(), "12345678-9abc-def0-abcd-ef0123456789");
  EXPECT_NE(text.find("\nbvHead: 2000 0 1992 0 0 0.40% 2000\n"), std::string::npos) << text;
}

}  // namespace
