#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/word_list_reader.h"
#include "index/store/index_growth.h"
#include "tests/index/query_corpus.h"

namespace {

const std::vector<CorpusFile> kCorpus = {
    {"Annual Report 2008.doc", "profit and loss\n"},
    {"a.txt", "The red car is fast.\nHouse of cards\n"},
    {"b.txt", "A red bicycle and a blue car\nchapter 1 begins here\n"},
    {"c.txt", "HOUSES and HOUSEHOLD items\nred car\n"},
    {"d.txt", "The horse runs. Chapter 12 ends\n"},
    {"e.txt", "Mouse in the house\nvitamin C is good\n"},
    {"f.txt", "Über die Brücke: red, car\n"},
    {"summary.pdf", "profit\n"},
};

struct Criteria {
  const char* phrase = nullptr;
  const char* all = nullptr;
  const char* any = nullptr;
  const char* names = nullptr;
  const char* none = nullptr;
};

void fill(SearchRequest& request, const Criteria& c) {
  if (c.phrase) request.exactPhrase.emplace(c.phrase);
  if (c.all) request.allWordsText.emplace(c.all);
  if (c.any) request.anyWordText.emplace(c.any);
  if (c.none) request.noneOfThoseText.emplace(c.none);
  if (c.names) request.fileNamePatterns.emplace(c.names);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class QueryEvaluation : public QueryCorpusTest {
 protected:
  void SetUp() override {
    QueryCorpusTest::SetUp();
    addFiles(kCorpus);
  }
  std::vector<std::string> find(const Criteria& criteria, bool fuzzy = false) {
    SearchRequest request;
    fill(request, criteria);
    request.isFuzzy = fuzzy;
    return sorted(QueryCorpusTest::find(request));
  }
  std::vector<std::string> expect(const Criteria& criteria) {
    SearchRequest request;
    fill(request, criteria);
    return sorted(expected(request));
  }
};

const Criteria kCases[] = {
      {.all = "red car"},
      {.all = "RED  car"},
      {.all = "chapter 1"},  // "1" is no index word: CHAPTER decides
      {.all = "1"},
      {.any = "horse mouse"},
      {.any = "profit bicycle", .none = "loss"},
      {.phrase = "red car"},
      {.phrase = "chapter 1"},
      {.phrase = "vitamin C"},
      {.phrase = "house of cards"},
      {.phrase = "red car", .none = "fast"},
      {.phrase = "brücke"},
      {.all = "red", .any = "bicycle fast"},
      {.names = "*.TXT"},
      {.names = "*.DOC|*.PDF"},
      {.names = "REPORT"},
      {.names = "*.txt", .none = "red"},
      {.names = "c.*|*.pdf", .none = "profit"},
      {.none = "red"},
      {.phrase = "1", .names = "*.txt"},  // no index word: every file's text decides
      {.all = "nothing"},
};

TEST_F(QueryEvaluation, AgreesWithAScanOfTheFiles) {
  for (const Criteria& c : kCases) {
    const std::vector<std::string> want = expect(c);
    EXPECT_EQ(find(c), want) << (c.phrase ? c.phrase : "") << "|" << (c.all ? c.all : "") << "|"
                             << (c.any ? c.any : "") << "|" << (c.none ? c.none : "") << "|"
                             << (c.names ? c.names : "");
  }
  // The scan is no mirror of the search: a few answers spelled out.
  // A phrase is found inside longer text: CHAPTER 12 holds CHAPTER 1.
  EXPECT_EQ(find({.phrase = "chapter 1"}), (std::vector<std::string>{"b.txt", "d.txt"}));
  EXPECT_EQ(find({.phrase = "vitamin C"}), std::vector<std::string>{"e.txt"});
  EXPECT_EQ(find({.phrase = "red car"}), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(find({.names = "*.DOC|*.PDF"}), (std::vector<std::string>{"Annual Report 2008.doc", "summary.pdf"}));
  EXPECT_EQ(find({.names = "*.txt", .none = "red"}), (std::vector<std::string>{"d.txt", "e.txt"}));
}

TEST_F(QueryEvaluation, AnIndexOpenedWithoutItsTablesOpensThemOnDemand) {
  // As the search thread opens the index of an external source.
  ASSERT_TRUE(db.close());
  IndexDatabase external;
  ASSERT_TRUE(external.openFile(path, true)) << external.lastError();
  const auto search = [&](SearchRequest& request) {
    found_.clear();
    prepareQuery(external, request);
    int running = 0;
    evaluateQuery(external, request, this, nullptr, &QueryCorpusTest::collect, &running, nullptr);
    return sorted(found_);
  };
  SearchRequest phrase;
  phrase.exactPhrase.emplace("red car");
  EXPECT_EQ(search(phrase), (std::vector<std::string>{"a.txt", "c.txt"}));
  SearchRequest fuzzy;
  fuzzy.anyWordText.emplace("bicycel");
  fuzzy.isFuzzy = true;
  EXPECT_EQ(search(fuzzy), std::vector<std::string>{"b.txt"});
}

// Opened as the program opens its local index, each table read when first
// needed: the searches find what they find with every table loaded, and
// leave the word hash, the word heads and the postings in the file.
TEST_F(QueryEvaluation, AnIndexWhoseTablesAreReadOnFirstUseFindsTheSame) {
  std::vector<std::vector<std::string>> loaded;
  for (const Criteria& c : kCases) loaded.push_back(find(c));
  loaded.push_back(find({.any = "bicycel houze"}, true));
  ASSERT_TRUE(db.close());
  db.setTablesOnFirstUse(true);
  db.setJournaled(true);
  reopen();
  EXPECT_EQ(db.bytesInMemory(), 0u);
  std::vector<std::vector<std::string>> onFirstUse;
  for (const Criteria& c : kCases) onFirstUse.push_back(find(c));
  onFirstUse.push_back(find({.any = "bicycel houze"}, true));
  EXPECT_EQ(onFirstUse, loaded);
  EXPECT_FALSE(db.bvWord().isInMemory());
  EXPECT_FALSE(db.bvHead().isInMemory());
  EXPECT_FALSE(db.bvArr().isInMemory());
}

// A search reads the tables from the file while an update changes them in
// memory and writes them back: each search sees the index as the last
// change left it, and the integrity check and the estimate of a compaction
// let go of what they read.
TEST_F(QueryEvaluation, SearchesOnFirstUseFollowAnUpdate) {
  ASSERT_TRUE(db.close());
  db.setTablesOnFirstUse(true);
  db.setJournaled(true);
  reopen();
  EXPECT_EQ(find({.all = "red car"}), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "f.txt"}));
  addFile({"g.txt", "a red car again\nzebra\n"});
  EXPECT_TRUE(db.bvArr().isInMemory());  // the update works on its own copy
  EXPECT_EQ(find({.all = "red car"}), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "f.txt", "g.txt"}));
  db.deleteFile(filePath("b.txt").c_str());
  ASSERT_TRUE(db.flush());
  EXPECT_EQ(find({.all = "red car"}), (std::vector<std::string>{"a.txt", "c.txt", "f.txt", "g.txt"}));
  EXPECT_EQ(find({.all = "zebra"}), std::vector<std::string>{"g.txt"});

  // Written back, the tables are read from the file by the next opener.
  ASSERT_TRUE(db.close());
  reopen();
  EXPECT_EQ(find({.all = "zebra red"}), std::vector<std::string>{"g.txt"});
  const uint64_t held = db.bytesInMemory();
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);
  EXPECT_EQ(db.bytesInMemory(), held);
  // The estimate asked after each update reads every table and keeps none.
  EXPECT_GT(db.estimateCompactedSize().compactedSize, 0u);
  EXPECT_EQ(db.bytesInMemory(), held);
  EXPECT_EQ(find({.all = "red car"}), (std::vector<std::string>{"a.txt", "c.txt", "f.txt", "g.txt"}));
}

// A search opens its tables under the write lock and reads under the read
// lock. The index reopened in the gap between the two (a compaction, say)
// has closed them again: they are opened again before the search reads, so
// it never loads the word hash, heads or postings whole, and it finds what
// the index holds.
TEST_F(QueryEvaluation, AnIndexReopenedBeforeTheSearchReadsHasItsTablesOpenedAgain) {
  ASSERT_TRUE(db.close());
  db.setTablesOnFirstUse(true);
  db.setJournaled(true);
  reopen();
  int gaps = 0;
  bool opened = false;
  {
    auto read = db.lockForQuery(&opened, [&] {
      if (gaps++ > 0) return;
      auto write = db.writeLock();
      ASSERT_TRUE(db.close());
      reopen();
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(gaps, 2);
    EXPECT_TRUE(db.queryTablesOpen());
    EXPECT_EQ(find({.all = "red car"}), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "f.txt"}));
  }
  EXPECT_FALSE(db.bvWord().isInMemory());
  EXPECT_FALSE(db.bvHead().isInMemory());
  EXPECT_FALSE(db.bvArr().isInMemory());

  // Tables open already are not opened again: the search takes the read
  // lock alone, with no gap.
  {
    auto read = db.lockForQuery(&opened, [&] { ++gaps; });
    EXPECT_TRUE(opened);
    EXPECT_EQ(gaps, 2);
  }

  // An index closed in the gap stays closed: the search gets its lock and
  // finds nothing, with no table opened.
  ASSERT_TRUE(db.close());
  reopen();
  {
    auto read = db.lockForQuery(&opened, [&] {
      auto write = db.writeLock();
      if (db.isOpen()) {
        ASSERT_TRUE(db.close());
      }
    });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(db.isOpen());
  }
}

// A table whose header is sound but whose entries point outside its text:
// an index opened with every table loaded refuses to open; opened with its
// tables read on first use, the start's integrity check finds it, and a
// search that meets it marks the index damaged (it is then set aside).
TEST_F(QueryEvaluation, ATableDamagedBehindItsHeaderIsFoundOnFirstUse) {
  for (const IndexTable table : {IndexTable::bvFN, IndexTable::bvWL}) {
    SCOPED_TRACE(static_cast<int>(table));
    ASSERT_TRUE(db.close());
    db.setTablesOnFirstUse(false);
    db.setJournaled(false);
    reopen();
    const uint64_t entry = db.tablePosition(table).U64() + StringTable::kHeaderSize + 4;
    ASSERT_TRUE(db.close());
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string damaged = bytes;
    damaged.replace(entry, 4, std::string(4, '\xff'));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

    EXPECT_FALSE(db.open(path, false, nullptr, nullptr, nullptr, 30, true));
    db.setTablesOnFirstUse(true);
    db.setJournaled(true);
    reopen();
    EXPECT_NE(db.checkIntegrity(nullptr), 0);
    ASSERT_TRUE(db.close());
    reopen();
    SearchRequest request;
    request.allWordsText.emplace("red");
    {
      auto write = db.writeLock();
      EXPECT_FALSE(db.openQueryTables());
    }
    QueryCorpusTest::find(request);
    EXPECT_TRUE(db.isDamaged());
    EXPECT_NE(db.lastError().find("damaged"), std::string::npos) << db.lastError();

    db.abandon();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    db.setTablesOnFirstUse(false);
    db.setJournaled(false);
    reopen();
  }
}

TEST_F(QueryEvaluation, FuzzyWordsAndTheirHighlights) {
  SearchRequest request;
  fill(request, {.all = "houze"});
  request.isFuzzy = true;
  // HOUSE, HOUSES and HOUSEHOLD score 80; HORSE (three of five letters) does not match.
  EXPECT_EQ(sorted(QueryCorpusTest::find(request)), (std::vector<std::string>{"a.txt", "c.txt", "e.txt"}));
  const QueryWord* house = request.wordsToHighlight.find(QueryWord::kWord, "HOUSE");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->display, "HOU_E");
  EXPECT_EQ(request.wordsToHighlight.find(QueryWord::kWord, "HORSE"), nullptr);
  EXPECT_EQ(request.wordsToHighlight.find(QueryWord::kWord, "HOUZE"), nullptr);

  // None of those, fuzzy: every word that begins with HOUSE, not HORSE.
  EXPECT_EQ(find({.names = "*.txt", .none = "house"}, true), (std::vector<std::string>{"b.txt", "d.txt", "f.txt"}));
  EXPECT_EQ(find({.names = "*.txt", .none = "house"}, false),
            (std::vector<std::string>{"b.txt", "c.txt", "d.txt", "f.txt"}));
  // A typed word whose first letter begins no index word stands for itself.
  EXPECT_TRUE(find({.all = "quartz"}, true).empty());
}

TEST_F(QueryEvaluation, WordsAddedWithoutACloseAreFoundByPrefixAndFuzzyScans) {
  // The word list is sorted now; words added later go behind it unsorted.
  ASSERT_TRUE(db.close());
  reopen();
  addFile({"g.txt", "aardvark housework zebra\n"});
  addFile({"h.txt", "houseboat abacus\n"});
  const WordListReader words(db);
  EXPECT_LT(words.sortedCount(), words.count());
  EXPECT_GE(findWordPrefix(db, "HOUSEB"), words.sortedCount());
  EXPECT_GE(findWordPrefix(db, "AARDV"), 0);
  EXPECT_EQ(findWordPrefix(db, "HOUSEX"), -1);

  EXPECT_EQ(find({.names = "*.txt", .none = "house"}, true),
            (std::vector<std::string>{"b.txt", "d.txt", "f.txt"}));
  EXPECT_EQ(find({.any = "houseboet aardvarc"}, true), (std::vector<std::string>{"g.txt", "h.txt"}));
}

TEST_F(QueryEvaluation, CountsAreReportedBeforeAndAfterTheWalk) {
  std::vector<int> counts;
  static std::vector<int>* seen;
  seen = &counts;
  SearchRequest request;
  fill(request, {.names = "*.TXT"});
  prepareQuery(db, request);
  int running = 0;
  EXPECT_EQ(evaluateQuery(db, request, nullptr, [](int n) { seen->push_back(n); }, nullptr, &running, nullptr), 6);
  EXPECT_EQ(counts, (std::vector<int>{0, 6}));  // scan mode reports no candidates first
  EXPECT_EQ(running, 6);

  SearchRequest words;
  words.allWordsText.emplace("red");
  prepareQuery(db, words);
  counts.clear();
  EXPECT_EQ(evaluateQuery(db, words, nullptr, [](int n) { seen->push_back(n); }, nullptr, &running, nullptr), 4);
  EXPECT_EQ(counts, (std::vector<int>{4, 4}));
}

TEST_F(QueryEvaluation, StopsAtTheResultLimitAndWhenCancelled) {
  SearchRequest request;
  fill(request, {.names = "*"});
  prepareQuery(db, request);
  int running = maxResultFiles() - 2;
  EXPECT_EQ(evaluateQuery(db, request, nullptr, nullptr, nullptr, &running, nullptr), 2);
  EXPECT_EQ(running, maxResultFiles());
  // A later index of the same search finds nothing.
  EXPECT_EQ(evaluateQuery(db, request, nullptr, nullptr, nullptr, &running, nullptr), 0);

  // Cancelled from the result callback: the walk stops before its next file.
  static IndexDatabase* index;
  index = &db;
  running = 0;
  const auto cancelAfterTheFirst = [](void*, const char*, QueryWordList*, const char*, const char*, const char*) {
    index->setCancelled(true);
  };
  EXPECT_EQ(evaluateQuery(db, request, nullptr, nullptr, cancelAfterTheFirst, &running, nullptr), 1);
  EXPECT_FALSE(db.isSearching());
  // A request to stop made before the search began stops it too; cleared,
  // the next search runs whole.
  EXPECT_EQ(evaluateQuery(db, request, nullptr, nullptr, nullptr, &running, nullptr), 0);
  db.setCancelled(false);
  EXPECT_EQ(evaluateQuery(db, request, nullptr, nullptr, nullptr, &running, nullptr), 8);
}

TEST(DevicePrefix, StoredPathsMoveToWhereTheirMediumIsMounted) {
  struct Case {
    const char* path;
    const char* prefix;
    bool external;
    const char* result;
    bool placed;
  } cases[] = {
      {"3:/docs/a.txt", "/media/u/STICK", false, "/media/u/STICK/docs/a.txt", true},
      {"3:/docs/a.txt", "/media/u/STICK/", false, "/media/u/STICK/docs/a.txt", true},
      {"3:/docs/a.txt", "/", false, "/docs/a.txt", true},
      {"3:/docs/a.txt", nullptr, false, "3:/docs/a.txt", false},
      {"docs/a.txt", "/media/u/STICK", false, "/media/u/STICK/docs/a.txt", true},
      {"/home/u/a.txt", "/media/u/STICK", false, "/home/u/a.txt", true},
      {"/home/u/a.txt", nullptr, false, "/home/u/a.txt", true},
      {"3:x", "/media/u/STICK", false, "/media/u/STICK/3:x", true},
      // An external index keeps its paths relative to its medium.
      {"/docs/a.txt", "/media/u/CD", true, "/media/u/CD/docs/a.txt", true},
      {"/docs/a.txt", nullptr, true, "/docs/a.txt", false},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(applyDevicePrefix(path, c.prefix, c.external), c.placed) << c.path;
    EXPECT_EQ(path, c.result) << c.path;
  }
}

TEST_F(QueryCorpusTest, PlaceholderPathsOfTheDeviceAreFoundWhereItIsMounted) {
  // Files stored as on the program's own device; the device is mounted at
  // the corpus folder.
  const std::string mount = filePath("");
  std::ofstream(filePath("note.txt")) << "portable words\n";
  ASSERT_TRUE(addLine("3:/note.txt\t1 10", "PORTABLE WORDS\n<>\n"));

  SearchRequest request;
  request.exactPhrase.emplace("portable words");
  EXPECT_EQ(find(request, mount.c_str()), std::vector<std::string>{"note.txt"});
  std::vector<std::string> texts;
  static std::vector<std::string>* seen;
  seen = &texts;
  int running = 0;
  evaluateQuery(db, request, nullptr, nullptr,
                [](void*, const char* text, QueryWordList*, const char*, const char*, const char*) {
                  seen->push_back(text);
                },
                &running, mount.c_str());
  EXPECT_EQ(texts, std::vector<std::string>{filePath("note.txt") + "\t1 10"});
}

// What a search found while files f000.txt, f001.txt, ... are added in
// turn: the first files, in order, and at least as many as before.
void expectTheFirstFiles(const std::vector<std::string>& found, int* lastCount) {
  ASSERT_GE(static_cast<int>(found.size()), *lastCount);
  *lastCount = static_cast<int>(found.size());
  for (int i = 0; i < *lastCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    ASSERT_EQ(found[i], name);
  }
}

// The index thread adds files while a search runs on another thread; each
// search sees the files added so far, all of them and nothing else.
class SearchesWhileAdding : public QueryCorpusTest, public ::testing::WithParamInterface<bool> {
 protected:
  void run();
};

// With every table loaded, and with the tables read on first use (the
// searches read from the file what the index thread writes back).
TEST_P(SearchesWhileAdding, EachSearchSeesTheFilesAddedSoFar) {
  if (GetParam()) {
    ASSERT_TRUE(db.close());
    db.setTablesOnFirstUse(true);
    db.setJournaled(true);
    reopen();
  }
  run();
}

INSTANTIATE_TEST_SUITE_P(QueryCorpusTest, SearchesWhileAdding, ::testing::Values(false, true));

void SearchesWhileAdding::run() {
  constexpr int kFiles = 150;
  {
    auto lock = db.writeLock();
    ASSERT_TRUE(db.openQueryTables());
  }
  std::atomic<bool> done{false};
  std::vector<int> ids(kFiles, -1);
  std::thread indexer([&] {
    for (int i = 0; i < kFiles; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "/corpus/f%03d.txt\t%d 10", i, i + 1);
      char words[64];
      std::snprintf(words, sizeof words, "COMMON W%03dX\n<>\n", i);
      auto lock = db.writeLock();
      EXPECT_TRUE(addLine(line, words));
      // Written back now and then, so that searches read the file between.
      if (GetParam() && i % 10 == 9) {
        EXPECT_TRUE(db.unloadTables());
      }
    }
    done = true;
  });

  int lastCount = 0;
  int rounds = 0;
  while (!done || rounds < 3) {
    if (done) ++rounds;
    std::vector<std::string> common, fuzzy;
    {
      auto lock = db.readLock();
      SearchRequest request;
      request.allWordsText.emplace("common");
      common = QueryCorpusTest::find(request);
      SearchRequest similar;
      similar.anyWordText.emplace("commen");
      similar.noneOfThoseText.emplace("w00");
      similar.isFuzzy = true;
      fuzzy = QueryCorpusTest::find(similar);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheFirstFiles(common, &lastCount));
    // Files 0 to 9 hold a word that begins with W00.
    ASSERT_EQ(static_cast<int>(fuzzy.size()), std::max(0, lastCount - 10));
  }
  indexer.join();
  EXPECT_EQ(lastCount, kFiles);
}

// The index thread adds files to a small index that must grow again and
// again (in place, its tables moving up in the file) and is compacted now
// and then (the file replaced), while searches run as the search thread
// runs them: the tables opened under the write lock, the search under the
// read lock. Each search sees the files added so far.
TEST_F(QueryCorpusTest, SearchesWhileTheIndexGrowsAndIsCompacted) {
  ASSERT_TRUE(db.close());
  openNew({.words = 40, .files = 8, .nameBytes = 300, .postingBytes = 600});
  ASSERT_TRUE(db.addFile(nullptr, nullptr, 0, "<"));
  ASSERT_TRUE(db.close());
  db.setTablesOnFirstUse(true);
  db.setJournaled(true);
  reopen();
  GrowingIndexFile growing;
  growing.path = path;
  growing.workPath = path + ".bvd";

  constexpr int kFiles = 120;
  std::atomic<bool> done{false};
  std::atomic<int> grown{0}, compacted{0};
  std::thread indexer([&] {
    for (int i = 0; i < kFiles && !done; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "/corpus/f%03d.txt\t%d 10", i, i + 1);
      std::string words = "COMMON";
      for (int w = 0; w < 6; ++w) words += " W" + std::to_string(i) + "X" + std::to_string(w);
      words += "\n<>\n";
      auto lock = db.writeLock();
      for (int attempt = 0;; ++attempt) {
        db.clearRoomNeed();
        if (addLine(line, words)) break;
        // As an update does: the half-added file out again, then the growth.
        std::string stored(line);
        db.deleteFile(stored.substr(0, stored.find('\t')).c_str());
        if (attempt == kMaxFileRetries || !enlargeIndex(db, growing)) {
          ADD_FAILURE() << "no room for file " << i << ": " << db.lastError();
          done = true;
          return;
        }
        ++grown;
      }
      if (i % 25 == 24) {
        EXPECT_TRUE(db.flush());
        EXPECT_TRUE(compactIndex(db, growing)) << db.lastError();
        ++compacted;
      }
    }
    done = true;
  });

  int lastCount = 0;
  int rounds = 0;
  while (!done || rounds < 3) {
    if (done) ++rounds;
    {
      auto write = db.writeLock();
      db.openQueryTables();
    }
    std::vector<std::string> common;
    {
      auto read = db.readLock();
      SearchRequest request;
      request.allWordsText.emplace("common");
      common = QueryCorpusTest::find(request);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheFirstFiles(common, &lastCount));
  }
  indexer.join();
  EXPECT_EQ(lastCount, kFiles);
  EXPECT_GT(grown.load(), 3);
  EXPECT_GT(compacted.load(), 2);
  auto lock = db.writeLock();
  EXPECT_EQ(db.checkIntegrity(nullptr), 0);
}

TEST_F(QueryCorpusTest, PathsOfAnExternalIndexAreReadOnlyOnTheirMedium) {
  // The medium is the corpus folder; the index keeps the path below it.
  std::ofstream(filePath("ext.txt")) << "words on the medium\n";
  ASSERT_TRUE(addLine("/ext.txt\t1 10", "WORDS ON THE MEDIUM OTHER\n<>\n"));
  db.setExternal(true);

  const std::string mount = filePath("");
  SearchRequest present;
  present.exactPhrase.emplace("on the medium");
  EXPECT_EQ(find(present, mount.c_str()), std::vector<std::string>{"ext.txt"});
  SearchRequest absent;
  absent.exactPhrase.emplace("medium other");
  EXPECT_TRUE(find(absent, mount.c_str()).empty());
  // Medium not mounted: the text cannot be checked, the file is kept.
  EXPECT_EQ(find(absent), std::vector<std::string>{"ext.txt"});
}

TEST_F(QueryCorpusTest, WaitIndexIdleReturnsOnceTheSearchIsDone) {
  db.setBusy(true);
  std::thread search([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    db.setBusy(false);
  });
  waitIndexIdle(db);
  EXPECT_FALSE(db.isBusy());
  search.join();
}

}  // namespace
