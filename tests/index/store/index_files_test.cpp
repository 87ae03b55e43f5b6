#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "index/text/file_words.h"
#include "tests/index/word_index_fixture.h"

namespace {

// A word file holding the given text for one file, positioned at its start.
struct WordFile {
  explicit WordFile(const std::string& text) : file(std::tmpfile()) {
    std::fputs(text.c_str(), file);
    std::rewind(file);
  }
  ~WordFile() { std::fclose(file); }
  FILE* file;
};

class IndexFilesTest : public WordIndexTest {
 protected:
  void SetUp() override {
    WordIndexTest::SetUp();
    openNew();
    ASSERT_TRUE(db.addFile(nullptr, nullptr, 0, "<"));  // the builder's placeholder, entry 0
  }
  int add(const char* line, const std::string& words = "<>\n") {
    WordFile wordFile(words);
    EXPECT_TRUE(db.addFile(nullptr, nullptr, 1, line, line, nullptr, wordFile.file));
    return db.findFile(line);
  }
  std::string pathOf(int entry) {
    char buffer[2100];
    const char* path = db.getFilePath(entry, buffer, sizeof buffer);
    return path ? path : "(none)";
  }
};

TEST_F(IndexFilesTest, AFileEntersWithItsFoldersNameAndText) {
  const int id = add("/docs/Annual-Report.2009.pdf\t130000000000000000 5000", "PROFIT LOSS \n<>\nOTHER\n");
  EXPECT_EQ(id, 3);  // "/" is 1, "docs/" is 2
  EXPECT_EQ(db.fileEntryCount(), 4);
  EXPECT_EQ(pathOf(id), "/docs/Annual-Report.2009.pdf\t130000000000000000 5000");
  EXPECT_EQ(db.findFile("/"), 1);
  EXPECT_EQ(db.findFile("/docs/"), 2);
  for (const char* word : {"ANNUAL", "REPORT", "2009", "PROFIT", "LOSS"})
    EXPECT_EQ(postings(word), std::vector<int32_t>{id}) << word;
  EXPECT_EQ(db.findWord("PDF"), 0u);    // the extension is cut off
  EXPECT_EQ(db.findWord("OTHER"), 0u);  // the next file's words
  EXPECT_EQ(db.findWord("DOCS"), 0u);   // folders give words only through their own lines

  // A second file of the folder adds one entry.
  const int second = add("/docs/notes.txt\t1 10");
  EXPECT_EQ(second, 4);
  EXPECT_EQ(db.fileEntryCount(), 5);
}

TEST_F(IndexFilesTest, AddingAFileAgainReusesItsIdAndPostsNothingTwice) {
  const int id = add("/a/b.txt\t1 10", "ALPHA BETA\n<>\n");
  const uint32_t used = db.bvArr().freeListStart();
  EXPECT_EQ(add("/a/b.txt\t1 10", "ALPHA BETA\n<>\n"), id);
  EXPECT_EQ(db.fileEntryCount(), 4);
  EXPECT_EQ(db.bvArr().freeListStart(), used);
  EXPECT_EQ(postings("ALPHA"), std::vector<int32_t>{id});
}

TEST_F(IndexFilesTest, AFolderHasExactlyOneEntry) {
  // A folder line whose prefix is new: its component is its entry.
  const int folder = add("/docs/Old/\t1 0");
  EXPECT_EQ(db.fileEntryCount(), 4);
  EXPECT_EQ(pathOf(folder), "/docs/Old/");
  EXPECT_EQ(postings("OLD"), std::vector<int32_t>{folder});
  // The folder is the parent of the files below it, met again as a prefix.
  const int file = add("/docs/Old/x.txt\t1 0");
  EXPECT_EQ(db.fileEntryCount(), 5);
  EXPECT_EQ(pathOf(file), "/docs/Old/x.txt\t1 0");
  // A folder met first as a prefix keeps that entry when its line comes.
  const int other = add("/docs/New/y.txt\t1 0");
  const int newFolder = add("/docs/New/\t1 0");
  EXPECT_EQ(newFolder, other - 1);
  EXPECT_EQ(db.fileEntryCount(), 7);

  // Every live path has one key: the rebuilt hash finds each entry again.
  HashIndex rebuilt;
  ASSERT_TRUE(rebuilt.createInMemory(4, Int64Value(100), compareFileNameEntry, &db.bvFN()));
  db.rebuildFileNameHash(rebuilt);
  for (int entry = 1; entry < db.fileEntryCount(); ++entry) {
    std::string key = pathOf(entry);
    key = key.substr(0, key.find('\t'));
    HashKey hashKey;
    hashKey.text = key.c_str();
    ASSERT_EQ(rebuilt.lookup(hashKey, HashIndex::Count), 1) << key;
    ASSERT_EQ(rebuilt.lookup(hashKey, HashIndex::Find), 1);
    EXPECT_EQ(static_cast<int>(hashKey.value), entry) << key;
  }
}

TEST_F(IndexFilesTest, DeletingRemovesFileEntriesOnly) {
  const int file = add("/docs/a.txt\t1 0");
  const int other = add("/docs/b.txt\t1 0");
  db.deleteFile("/docs/a.txt");
  EXPECT_EQ(db.findFile("/docs/a.txt"), -1);
  EXPECT_EQ(pathOf(file), "");
  // A folder's path names no file: the paths below it stay whole.
  db.deleteFile("/docs/");
  db.deleteFileEntry(2);
  EXPECT_EQ(db.findFile("/docs/"), 2);
  EXPECT_EQ(pathOf(other), "/docs/b.txt\t1 0");
  db.deleteFile("/nothing/here.txt");
  EXPECT_EQ(db.findFile("/docs/b.txt"), other);
  // Added again, a deleted file gets a new, higher id.
  EXPECT_GT(add("/docs/a.txt\t2 0"), other);
}

TEST_F(IndexFilesTest, EveryFileOfALargeFolderCanBeDeleted) {
  db.close(false);
  IndexSizes sizes;
  sizes.words = 3000;
  sizes.files = 1000;
  sizes.nameBytes = 30000;
  sizes.postingBytes = 400000;
  openNew(sizes);
  ASSERT_TRUE(db.addFile(nullptr, nullptr, 0, "<"));
  // A file's entry lies up to 600 entries behind its folder's: the deltas
  // 256 and 512 hold a 0 byte, 9 and 265 a TAB byte.
  std::vector<std::string> files;
  for (int i = 0; i < 600; ++i) {
    files.push_back("/big/f" + std::to_string(i) + ".txt");
    ASSERT_GE(add((files.back() + "\t1 0").c_str()), 0) << i;
  }
  // Two folders 9 and 265 entries behind their parent "/top/" (entry 603).
  ASSERT_EQ(add("/top/\t1 0"), 603);
  for (int i = 0; i < 8; ++i) add(("/top/g" + std::to_string(i) + ".txt\t1 0").c_str());
  ASSERT_EQ(add("/top/sub/x.txt\t1 0"), 613);
  for (int i = 8; i < 262; ++i) add(("/top/g" + std::to_string(i) + ".txt\t1 0").c_str());
  ASSERT_EQ(add("/top/sub2/y.txt\t1 0"), 869);
  const int sub = db.findFile("/top/sub/"), sub2 = db.findFile("/top/sub2/");
  ASSERT_EQ(sub, 612);
  ASSERT_EQ(sub2, 868);

  // A folder's entry stays whatever its delta holds.
  db.deleteFileEntry(sub);
  db.deleteFileEntry(sub2);
  EXPECT_EQ(pathOf(613), "/top/sub/x.txt\t1 0");
  EXPECT_EQ(pathOf(869), "/top/sub2/y.txt\t1 0");
  for (const std::string& file : files) {
    db.deleteFile(file.c_str());
    EXPECT_EQ(db.findFile(file.c_str()), -1) << file;
  }
  EXPECT_EQ(db.findFile("/big/"), 2);
}

class LinesSource : public TextLineSource {
 public:
  explicit LinesSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool readLine(char* buffer, size_t size) override {
    if (next_ >= lines_.size()) return false;
    std::snprintf(buffer, size, "%s", lines_[next_++].c_str());
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

TEST_F(IndexFilesTest, WithoutAWordFileTheTextComesFromItsReader) {
  const std::string real = folder.path("letter.txt");
  std::ofstream(real) << "x";
  const std::string line = real + "\t1 1";
  Int64Value textSize;
  const TextSourceOpener open = [](const std::string&) -> std::unique_ptr<TextLineSource> {
    return std::make_unique<LinesSource>(std::vector<std::string>{"dear reader\n", "kind regards\n"});
  };
  ASSERT_TRUE(db.addFile(nullptr, nullptr, 1, line.c_str(), line.c_str(), &textSize, nullptr, open));
  const int id = db.findFile(line.c_str());
  for (const char* word : {"LETTER", "DEAR", "READER", "KIND", "REGARDS"})
    EXPECT_EQ(postings(word), std::vector<int32_t>{id}) << word;
  EXPECT_EQ(textSize.U64(), 25u);

  // A file that is gone keeps its entry and gets no words.
  const std::string gone = folder.path("gone.txt") + "\t1 1";
  ASSERT_TRUE(db.addFile(nullptr, nullptr, 2, gone.c_str(), gone.c_str(), nullptr, nullptr, open));
  EXPECT_GT(db.findFile(gone.c_str()), id);
  EXPECT_EQ(db.findWord("GONE"), 0u);
}

TEST_F(IndexFilesTest, AFailedFileSetsTheWordFileBack) {
  // A word list without room for the line (12 000 bytes of text): the file fails and its lines
  // can be read again.
  WordFile wordFile(std::string(300, 'A') + " " + std::string(15000, 'B') + "\n<>\n");
  EXPECT_FALSE(db.addFile(nullptr, nullptr, 1, "/x\t1 1", "/x\t1 1", nullptr, wordFile.file));
  EXPECT_EQ(std::ftell(wordFile.file), 0);
  EXPECT_TRUE(db.roomNeed().wordText > 0 || db.roomNeed().wordEntries > 0);
}

std::string readAll(FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

TEST(ExtractFileWordsTest, WholeFileWordLines) {
  ScratchFolder folder;
  const std::string path = folder.path("words.txt");
  std::string text;
  for (int i = 0; i < 30; ++i) text += 'w' + std::to_string(100 + i) + " ";
  for (int i = 0; i < 15; ++i) text += 'w' + std::to_string(100 + i) + (i % 2 ? "\n" : ",");
  std::ofstream(path) << text;
  FILE* out = std::tmpfile();
  EXPECT_FALSE(extractFileWords(path, out, true, nullptr, nullptr));
  const std::string written = readAll(out);
  std::fclose(out);
  std::vector<std::string> lines;
  for (size_t at = 0; at < written.size();) {
    const size_t end = written.find('\n', at);
    lines.push_back(written.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "30 45");
  const auto wordsOn = [](const std::string& line) { return std::count(line.begin(), line.end(), ' '); };
  EXPECT_EQ(wordsOn(lines[1]), 11);
  EXPECT_EQ(wordsOn(lines[2]), 11);
  EXPECT_EQ(wordsOn(lines[3]), 8);
  EXPECT_EQ(lines[1].substr(0, 10), "W100 W101 ");
  EXPECT_EQ(lines[4], "<>");
}

// A NUL byte in a line separates words: the text after it is indexed, read
// through the text handlers as by a build's walk or a live update, and
// read whole.
TEST(ExtractFileWordsTest, ANulByteIsABlank) {
  ScratchFolder folder;
  const std::string path = folder.path("nul.txt");
  std::ofstream(path, std::ios::binary) << std::string("alpha\0 betaword\0gammaword\nsecondline deltaword\n", 47);
  for (const bool whole : {false, true}) {
    FILE* out = std::tmpfile();
    EXPECT_FALSE(extractFileWords(path, out, whole, nullptr, nullptr));
    const std::string written = readAll(out);
    std::fclose(out);
    for (const char* word : {"ALPHA ", "BETAWORD ", "GAMMAWORD ", "DELTAWORD "})
      EXPECT_NE(written.find(word), std::string::npos) << word << (whole ? " (whole)" : "") << "\n" << written;
  }
}

TEST(ExtractFileWordsTest, UnreadableTinyAndOverlongInput) {
  ScratchFolder folder;
  FILE* out = std::tmpfile();
  EXPECT_FALSE(extractFileWords(folder.path("missing.txt"), out, true, nullptr, nullptr));
  EXPECT_EQ(readAll(out), "<>\n");
  std::fclose(out);

  // Two bytes without a line break; a word store as large as the file would
  // have no room for the terminator.
  const std::string tiny = folder.path("tiny.txt");
  std::ofstream(tiny) << "ab";
  out = std::tmpfile();
  EXPECT_FALSE(extractFileWords(tiny, out, true, nullptr, nullptr));
  EXPECT_EQ(readAll(out), "1 1\nAB \n<>\n");
  std::fclose(out);

  // Text of a handler far longer than the file, with a 40 000-byte run
  // without a blank; words on both sides of the run are kept.
  out = std::tmpfile();
  const TextSourceOpener open = [](const std::string&) -> std::unique_ptr<TextLineSource> {
    std::vector<std::string> lines{"first words\n", std::string(40000, 'h') + "\n"};
    for (int i = 0; i < 2000; ++i) lines.push_back("line" + std::to_string(i) + " more\n");
    return std::make_unique<LinesSource>(lines);
  };
  EXPECT_FALSE(extractFileWords(tiny, out, false, nullptr, nullptr, open));
  const std::string written = readAll(out);
  std::fclose(out);
  EXPECT_NE(written.find("FIRST WORDS "), std::string::npos);
  EXPECT_NE(written.find("LINE1999 "), std::string::npos);
  EXPECT_EQ(written.find("HHHHHHHHHHHHHHHHHHHHHHHHHH"), std::string::npos);
  EXPECT_EQ(written.substr(written.size() - 3), "<>\n");
}

TEST(ExtractFileWordsTest, CancellingWritesNothingMore) {
  ScratchFolder folder;
  const std::string path = folder.path("long.txt");
  std::ofstream(path) << std::string(1000, 'a').replace(0, 1000, 500, 'x').append(" a b c d e f g h i j k l m n");
  FILE* out = std::tmpfile();
  EXPECT_TRUE(extractFileWords(path, out, true, [](void*, const char*) { return true; }, nullptr));
  EXPECT_EQ(readAll(out), "");
  std::fclose(out);
}

TEST(ExtractFileWordsTest, MapSizeFollowsTheFileSize) {
  EXPECT_EQ(distinctWordBuckets(9999), 9137u);
  EXPECT_EQ(distinctWordBuckets(12000), 29137u);
  EXPECT_EQ(distinctWordBuckets(5000000), 629137u);
  EXPECT_EQ(distinctWordBuckets(10), 9137u);
}

// Handler lines are taken together into one piece only while each ends at
// a separator, so the words are those of a line-by-line reading: a line
// without a break still runs on into the next one, and an empty line ends
// nothing.
TEST(ExtractFileWordsTest, LinesGatheredIntoPiecesGiveTheWordsOfEachLine) {
  ScratchFolder folder;
  const std::string path = folder.path("some.txt");
  std::ofstream(path) << "x";
  const TextSourceOpener open = [](const std::string&) -> std::unique_ptr<TextLineSource> {
    return std::make_unique<LinesSource>(std::vector<std::string>{"", "one two\n", "three\n", "four fi", "", "ve\n", "six"});
  };
  FILE* out = std::tmpfile();
  EXPECT_FALSE(extractFileWords(path, out, false, nullptr, nullptr, open));
  EXPECT_EQ(readAll(out), "ONE TWO THREE FOUR FIVE SIX \n<>\n");
  std::fclose(out);
}

}  // namespace

namespace {

TEST_F(IndexFilesTest, WithoutAWordFileAPlainTextFileIsReadThroughTheTextFront) {
  const std::string real = folder.path("minutes.txt");
  std::ofstream(real) << "Budget approved\nnext meeting Tuesday\n";
  const std::string line = real + "\t1 37";
  Int64Value textSize;
  ASSERT_TRUE(db.addFile(nullptr, nullptr, 1, line.c_str(), line.c_str(), &textSize, nullptr));
  const int id = db.findFile(line.c_str());
  for (const char* word : {"MINUTES", "BUDGET", "APPROVED", "NEXT", "MEETING", "TUESDAY"})
    EXPECT_EQ(postings(word), std::vector<int32_t>{id}) << word;
  EXPECT_EQ(textSize.U64(), 37u);

  FILE* out = std::tmpfile();
  EXPECT_FALSE(extractFileWords(real, out, false, nullptr, nullptr));
  std::rewind(out);
  char words[200] = "";
  ASSERT_TRUE(std::fgets(words, sizeof words, out));
  EXPECT_STREQ(words, "BUDGET APPROVED NEXT MEETING TUESDAY \n");
  std::fclose(out);
}

}  // namespace
