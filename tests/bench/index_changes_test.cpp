// `bvbench update`: a changes file applied through the index thread's update
// gives the index that a fresh build of the changed tree gives; a bad line
// leaves the index untouched.
#include "bench/index_changes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/tree_index.h"
#include "index/store/index_database.h"
#include "tests/test_support.h"

namespace {

// A word of letters only, different for every n.
std::string wordFor(int n) {
  std::string word = "qx";
  for (int i = 0; i < 4; ++i, n /= 26) word += static_cast<char>('a' + n % 26);
  return word;
}

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// A last-write time of its own, so that a stale stored time shows.
void setTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What a search can find in an index: the stored line of every live file
// entry (a path with two live entries counts twice), and the paths of every
// word's live entries.
struct IndexContents {
  std::map<std::string, int> files;
  std::map<std::string, std::vector<std::string>> wordFiles;
  uint32_t wordCapacity = 0;
};

IndexContents readContents(const std::string& path) {
  IndexContents contents;
  IndexDatabase db;
  if (!db.open(path, true, nullptr, nullptr, nullptr, 30, true)) {
    ADD_FAILURE() << db.lastError();
    return contents;
  }
  char buffer[4096];
  std::map<int32_t, std::string> live;
  for (int entry = 0; entry < db.fileEntryCount(); ++entry) {
    const char* line = db.getFilePath(entry, buffer, sizeof buffer);
    if (!line || !*line) continue;
    const std::string text(line);
    const std::string filePath = text.substr(0, text.find('\t'));
    // Folders are entries of their own (the update makes them without a
    // time); only files are compared.
    if (filePath.empty() || filePath.back() == '/') continue;
    live[entry] = filePath;
    ++contents.files[text];
  }
  for (int position = 0; db.bvWL().get(position, buffer, sizeof buffer); ++position) {
    const std::string word(buffer);
    std::vector<int32_t> ids;
    const uint32_t id = db.findWord(word.c_str());
    if (id == 0 || !db.readPostings(id, &ids)) continue;
    std::vector<std::string> paths;
    for (int32_t file : ids)
      if (const auto found = live.find(file); found != live.end()) paths.push_back(found->second);
    std::sort(paths.begin(), paths.end());
    if (!paths.empty()) contents.wordFiles[word] = std::move(paths);
  }
  db.wordListStats(&contents.wordCapacity, nullptr, nullptr, nullptr);
  return contents;
}

// The first few keys whose values differ, for a readable failure.
template <typename Value>
std::string differences(const std::map<std::string, Value>& updated, const std::map<std::string, Value>& fresh) {
  std::ostringstream text;
  int shown = 0;
  const auto note = [&](const std::string& key, const char* what) {
    if (shown++ < 10) text << "  " << key << ": " << what << "\n";
  };
  for (const auto& [key, value] : updated) {
    const auto other = fresh.find(key);
    if (other == fresh.end()) note(key, "only in the updated index");
    else if (other->second != value) note(key, "differs");
  }
  for (const auto& [key, value] : fresh)
    if (!updated.count(key)) note(key, "only in the fresh build");
  if (shown > 10) text << "  ... " << shown - 10 << " more\n";
  return text.str();
}

class IndexChangesTest : public ::testing::Test {
 protected:
  void build(const std::string& out) {
    TreeIndexBuild build(tree_);
    const IndexBuildResult result = build.run(out);
    ASSERT_TRUE(result.built()) << result.error;
  }
  // Whether the index at `updated` holds what a fresh build of the tree
  // holds; what differs goes to `why`.
  bool isAFreshBuild(const std::string& updated, std::string* why) {
    build(temp_ / "fresh");
    const IndexContents contents = readContents(updated);
    const IndexContents fresh = readContents(temp_ / "fresh.bvt");
    EXPECT_FALSE(fresh.files.empty());
    *why = differences(contents.files, fresh.files) + differences(contents.wordFiles, fresh.wordFiles);
    return contents.files == fresh.files && contents.wordFiles == fresh.wordFiles;
  }

  testsupport::TempFolder temp_;
  const std::string tree_ = temp_ / "tree";
};

// Every file of a folder of 600 is removed from the index once (modified,
// removed or renamed), so that the packed distances of entries to their
// folder pass every multiple of 256; 300 files more join that folder, and
// their 3,000 new words fill the word table of the compacted index.
TEST_F(IndexChangesTest, AppliedChangesGiveTheIndexOfAFreshBuild) {
  constexpr int kBigFolder = 600;
  const std::string docs = tree_ + "/docs/";
  const std::string big = tree_ + "/big/";
  writeFile(docs + "alpha.txt", "alpha common shared\n");
  writeFile(docs + "bravo.txt", "bravo common\n");
  writeFile(docs + "charlie.txt", "charlie shared\n");
  writeFile(docs + "page.html", "<html><body><b>markup</b> common</body></html>\n");
  writeFile(docs + "README", "only the name counts\n");
  for (int i = 0; i < kBigFolder; ++i)
    writeFile(big + "f" + std::to_string(i) + ".txt", "common " + wordFor(i) + " " + wordFor(1000 + i / 10) + "\n");
  build(temp_ / "updated");
  const uint32_t builtCapacity = readContents(temp_ / "updated.bvt").wordCapacity;

  std::ofstream changes(temp_ / "changes.txt");
  const auto modify = [&](const std::string& path, const std::string& text, time_t seconds) {
    writeFile(path, text);
    setTime(path, seconds);
    changes << "M " << path << "\n";
  };
  const auto rename = [&](const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::rename(from, to);
    changes << "R " << from << "\t" << to << "\n";
  };
  const auto remove = [&](const std::string& path) {
    std::filesystem::remove(path);
    changes << "D " << path << "\n";
  };
  modify(docs + "alpha.txt", "alpha changed and longer text\n", 1500000000);
  modify(docs + "page.html", "<html><body><i>italic</i> words</body></html>\n", 1500000001);
  modify(docs + "README", "longer text, still only the name\n", 1500000002);
  remove(docs + "bravo.txt");
  rename(docs + "charlie.txt", docs + "moved/charlie two.txt");
  writeFile(docs + "new file.txt", "brand new words common\n");
  changes << "A " << docs << "new file.txt\n";
  for (int i = 0; i < kBigFolder; ++i) {
    const std::string path = big + "f" + std::to_string(i) + ".txt";
    if (i % 3 == 0) modify(path, "changed " + wordFor(i) + " " + wordFor(2000 + i) + "\n", 1600000000 + i);
    else if (i % 3 == 1) remove(path);
    else rename(path, big + "r" + std::to_string(i) + ".txt");
  }
  for (int k = 0; k < 300; ++k) {
    std::string text = "added";
    for (int j = 0; j < 10; ++j) text.append(1, ' ').append(wordFor(5000 + 10 * k + j));
    writeFile(big + "n" + std::to_string(k) + ".txt", text + "\n");
    changes << "A " << big << "n" << k << ".txt\n";
  }
  changes.close();

  const IndexUpdateRun run = applyIndexChangesFile(temp_ / "updated.bvt", temp_ / "changes.txt");
  ASSERT_TRUE(run.applied) << run.error;
  EXPECT_EQ(run.changes, 5u + 1 + kBigFolder + 300);
  std::string why;
  EXPECT_TRUE(isAFreshBuild(temp_ / "updated.bvt", &why)) << why;
  EXPECT_GT(readContents(temp_ / "updated.bvt").wordCapacity, builtCapacity);
}

// Two new files of 10,000 and 30,000 words that the index has never seen:
// all their words go in, as a fresh build enters them.
TEST_F(IndexChangesTest, NewFilesOfManyNewWordsGiveTheIndexOfAFreshBuild) {
  writeFile(tree_ + "/docs/alpha.txt", "alpha common\n");
  build(temp_ / "updated");
  std::ofstream changes(temp_ / "changes.txt");
  for (const int count : {10000, 30000}) {
    std::string text;
    for (int n = 0; n < count; ++n) text += wordFor(100000 * (count / 10000) + n) + (n % 10 == 9 ? "\n" : " ");
    const std::string path = tree_ + "/docs/words" + std::to_string(count) + ".txt";
    writeFile(path, text);
    changes << "A " << path << "\n";
  }
  changes.close();
  const IndexUpdateRun run = applyIndexChangesFile(temp_ / "updated.bvt", temp_ / "changes.txt");
  ASSERT_TRUE(run.applied) << run.error;
  std::string why;
  EXPECT_TRUE(isAFreshBuild(temp_ / "updated.bvt", &why)) << why;
  EXPECT_GE(readContents(temp_ / "updated.bvt").wordFiles.size(), 40000u);
}

// The comparison counts every live entry: a path listed twice is no fresh
// build, even when each of its entries is right.
TEST_F(IndexChangesTest, AnIndexWithAPathListedTwiceIsNoFreshBuild) {
  writeFile(tree_ + "/docs/alpha.txt", "alpha common\n");
  build(temp_ / "index");
  {
    IndexDatabase db;
    ASSERT_TRUE(db.open(temp_ / "index.bvt", false, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
    const std::string path = tree_ + "/docs/alpha.txt";
    char buffer[4096];
    const int entry = db.findFile(path.c_str());
    ASSERT_GE(entry, 0);
    const std::string line = db.getFilePath(entry, buffer, sizeof buffer);
    const int folder = db.findFile((tree_ + "/docs/").c_str());
    ASSERT_GE(folder, 0);
    ASSERT_GE(db.addFileNameEntry(folder, line.substr(line.rfind('/') + 1).c_str()), 0);
    ASSERT_TRUE(db.close());
  }
  std::string why;
  EXPECT_FALSE(isAFreshBuild(temp_ / "index.bvt", &why));
  EXPECT_NE(why.find("alpha.txt"), std::string::npos) << why;
}

TEST(IndexChangeList, ReadsTheFourFormsAndNamesTheFirstBadLine) {
  const auto read = [](const std::string& text, std::string* error) {
    std::istringstream in(text);
    return readIndexChanges(in, error);
  };
  std::string error;
  const auto changes = read("A /t/a b.txt\nM /t/c\nD /t/d\nR /t/old name\t/t/new name\n", &error);
  ASSERT_TRUE(changes) << error;
  ASSERT_EQ(changes->size(), 4u);
  EXPECT_EQ((*changes)[0].kind, 'A');
  EXPECT_EQ((*changes)[0].path, "/t/a b.txt");
  EXPECT_EQ((*changes)[3].kind, 'R');
  EXPECT_EQ((*changes)[3].path, "/t/old name");
  EXPECT_EQ((*changes)[3].newPath, "/t/new name");

  for (const char* bad : {"X /t/a", "A", "A ", "M/t/a", "a /t/a", "R /t/a", "R /t/a\t", "D /t/a\tb", "M /t/a\r", ""}) {
    error.clear();
    EXPECT_FALSE(read(std::string("M /t/good\n") + bad + "\nD /t/after\n", &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << bad << " -> " << error;
  }
}

TEST_F(IndexChangesTest, ABadLineLeavesTheIndexUntouched) {
  writeFile(tree_ + "/a.txt", "alpha\n");
  writeFile(tree_ + "/b.txt", "bravo\n");
  build(temp_ / "index");
  std::filesystem::remove(tree_ + "/a.txt");
  std::ofstream(temp_ / "changes.txt") << "D " << tree_ << "/a.txt\nM " << tree_ << "/b.txt\nremove c.txt\n";
  const auto bytes = [&] {
    std::ifstream in(temp_ / "index.bvt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();

  const IndexUpdateRun run = applyIndexChangesFile(temp_ / "index.bvt", temp_ / "changes.txt");
  EXPECT_FALSE(run.applied);
  EXPECT_NE(run.error.find("line 3: "), std::string::npos) << run.error;
  EXPECT_EQ(bytes(), before);
}

}  // namespace
