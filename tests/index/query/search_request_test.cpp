#include "index/query/search_request.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "index/query/file_id_set.h"
#include "tests/index/scratch_file.h"

namespace {

// FILETIME of midnight UTC starting the given day of 2009.
uint64_t midnight(int month, int day) {
  const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const uint64_t days1601To2009 = 149019;  // 1 January 1601 to 1 January 2009
  const uint64_t days = days1601To2009 + daysBefore[month - 1] + (day - 1);
  return days * 86400 * 10000000;
}

std::string stored(uint64_t time, uint64_t size) { return std::to_string(time) + " " + std::to_string(size); }

TEST(SearchRequest, DateRangeIncludesItsStartAndExcludesItsEnd) {
  SearchRequest request;
  request.hasDateFrom = true;
  request.dateFrom = midnight(6, 1);
  request.hasDateTo = true;
  request.dateTo = midnight(7, 1);
  const struct {
    uint64_t time;
    bool passes;
  } cases[] = {
      {midnight(6, 1), true}, {midnight(6, 1) - 1, false}, {midnight(6, 30), true},
      {midnight(7, 1) - 1, true}, {midnight(7, 1), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request.matchesFile("/a.txt", stored(c.time, 10).c_str(), true), c.passes) << c.time;
  // Without stored text a file counts as written at time 0.
  EXPECT_FALSE(request.matchesFile("/a.txt", nullptr, true));
}

TEST(SearchRequest, SizeRangeIsInclusiveAndSixtyFourBits) {
  const struct {
    const char* from;
    const char* to;
    uint64_t size;
    bool passes;
  } cases[] = {
      {"1", "10", 1024, true},
      {"1", "10", 10240, true},
      {"1", "10", 1023, false},
      {"1", "10", 10241, false},
      {"", "10", 0, true},
      {"1", "", 5000000000ull, true},
      {"", "5000000", 3000000000ull, true},  // 5 000 000 KB hold a 3 GB file
      {"", "5000000", 5120000001ull, false},
      {"3000000", "", 2999999999ull, false},
      {"0", "0", 123, true},
  };
  for (const auto& c : cases) {
    SearchRequest request;
    request.sizeFrom = SearchRequest::sizeBoundFromKilobytes(c.from);
    request.sizeTo = SearchRequest::sizeBoundFromKilobytes(c.to);
    EXPECT_EQ(request.matchesFile("/a.txt", stored(1, c.size).c_str(), true), c.passes)
        << c.from << "-" << c.to << " " << c.size;
  }
  EXPECT_EQ(SearchRequest::sizeBoundFromKilobytes("5000000"), 5120000000);
  EXPECT_EQ(SearchRequest::sizeBoundFromKilobytes("x"), 0);
}

TEST(SearchRequest, FileNamePatterns) {
  const struct {
    const char* patterns;
    const char* path;
    bool passes;
  } cases[] = {
      {"REPORT", "/docs/Annual Report 2008.doc", true},  // a piece of the name
      {"report", "/docs/Annual Report 2008.doc", true},
      {"*.DOC|*.PDF", "/docs/Annual Report 2008.doc", true},
      {"*.DOC|*.PDF", "/docs/summary.PDF", true},
      {"*.DOC|*.PDF", "/docs/notes.txt", false},
      {"DOCS", "/docs/notes.txt", false},        // folders are no part of the name
      {"/DOCS/*", "/docs/notes.txt", true},      // but a pattern may match the whole path
      {"*.TXT||*.DOC", "/docs/a.doc", false},    // cutting stops at an empty piece
      {"resume", "/docs/Résumé.txt", true},
      {"a?.txt", "/docs/ab.txt", true},
      // Patterns as users type them: ";" and blanks part them too.
      {"*.PNG;*.GIF", "/pics/cat.gif", true},
      {"*.png *.gif", "/pics/cat.gif", true},
      {"*.png; *.gif", "/pics/cat.gif", true},
      {"*.png *.gif", "/pics/cat.jpg", false},
      {"annual report*", "/docs/Annual Report 2008.doc", true},  // one pattern with a blank
      {"annual report*", "/docs/Annual.doc", false},
      {"report *.doc", "/docs/report.doc", false},  // "report" has no wildcard: one pattern
  };
  for (const auto& c : cases) {
    SearchRequest request;
    request.fileNamePatterns.emplace(c.patterns);
    request.normalize();
    EXPECT_TRUE(request.hasFileName);
    EXPECT_EQ(request.matchesFile(c.path, "1 1", true), c.passes) << c.patterns << " " << c.path;
  }
}

TEST(SearchRequest, PhraseIsCheckedInTheFilesText) {
  ScratchFolder folder;
  const std::string file = folder.path("notes.txt");
  std::ofstream(file) << "first line\nthe Red, car\nChapter 1 of vitamin C\n";
  const struct {
    const char* phrase;
    bool passes;
  } cases[] = {
      {"chapter 1", true}, {"vitamin c", true}, {"notes", true},      // the path counts too
      {"red car", false},                                           // punctuation is a blank of its own
      {"first line the", true},                                     // a line end is a blank
      {"line", true},
  };
  for (const auto& c : cases) {
    SearchRequest request;
    request.exactPhrase.emplace(c.phrase);
    request.normalize();
    EXPECT_EQ(request.matchesFile(file, "1 1", true), c.passes) << c.phrase;
  }
  // A file whose text cannot be had passes only where drive-less paths are
  // accepted; a path that is not absolute needs that flag as well.
  SearchRequest request;
  request.exactPhrase.emplace("anything");
  request.normalize();
  EXPECT_TRUE(request.matchesFile(folder.path("gone.txt"), "1 1", true));
  EXPECT_FALSE(request.matchesFile(folder.path("gone.txt"), "1 1", false));
  SearchRequest any;
  EXPECT_TRUE(any.matchesFile("3:/docs/a.txt", "1 1", true));
  EXPECT_FALSE(any.matchesFile("3:/docs/a.txt", "1 1", false));
}

// The text is read piece by piece (a line, or a part of a long line): a
// phrase whose words stand on both sides of a line end, or of a cut in a
// long line, is found; punctuation between the words must still agree.
TEST(SearchRequest, APhraseIsFoundAcrossLineEnds) {
  ScratchFolder folder;
  const std::string longLine = std::string(9990, 'x') + " Free Software Foundation\n";
  const std::string nul("version 2 of\0the License", 24);
  const struct {
    std::string text;
    const char* phrase;
    bool passes;
  } cases[] = {
      {"as published by the Free\nSoftware Foundation\n", "the free software foundation", true},
      {"as published by the Free   \r\n    Software Foundation\n", "free software", true},
      {"the Free\n\n\nSoftware\n", "free software", true},
      {"the Free,\nSoftware\n", "free software", false},
      {"the Free,\nSoftware\n", "free, software", true},
      {"the Free\n# Software\n", "free software", false},
      {"the Free\nSoftware\n", "freesoftware", false},
      {longLine, "free software foundation", true},
      {std::string(9996, 'x') + "abc def\n", "xabc def", true},
      {std::string(9996, 'x') + "abc def\n", "xa bc", false},
      {nul, "of the license", true},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string file = folder.path("text" + std::to_string(number++) + ".txt");
    std::ofstream(file, std::ios::binary) << c.text;
    SearchRequest request;
    request.exactPhrase.emplace(c.phrase);
    request.normalize();
    EXPECT_EQ(request.matchesFile(file, "1 1", true), c.passes) << c.phrase << " in " << c.text.substr(0, 60);
  }
}

TEST(SearchRequest, NormalizeFoldsTheTextsAndSetsTheFlags) {
  SearchRequest request;
  request.exactPhrase.emplace("  Über  die\tBrücke ");
  request.allWordsText.emplace("");
  request.anyWordText.emplace("a-b");
  request.fileNamePatterns.emplace("*.pdf|résumé*");
  request.normalize();
  EXPECT_EQ(*request.exactPhrase, "UBER DIE BRUCKE ");
  EXPECT_TRUE(request.hasExactPhrase);
  EXPECT_FALSE(request.hasAllWords);
  EXPECT_EQ(*request.anyWordText, "A B");
  EXPECT_TRUE(request.hasAnyWord);
  EXPECT_FALSE(request.hasNoneOfThose);
  EXPECT_EQ(*request.fileNamePatterns, "*.PDF|RESUME*");
}

TEST(FileIdSet, MergeOperations) {
  FileIdSet set({9, 3, 5, 3, 1});
  EXPECT_EQ(set.ids(), (std::vector<int32_t>{1, 3, 5, 9}));
  EXPECT_FALSE(set.insertUnique(5));
  EXPECT_TRUE(set.insertUnique(4));
  FileIdSet other({2, 3, 4, 10});
  FileIdSet both = set;
  both.intersect(other);
  EXPECT_EQ(both.ids(), (std::vector<int32_t>{3, 4}));
  FileIdSet either = set;
  either.unite(other);
  EXPECT_EQ(either.ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 9, 10}));
  set.subtract(other);
  EXPECT_EQ(set.ids(), (std::vector<int32_t>{1, 5, 9}));
}

}  // namespace
