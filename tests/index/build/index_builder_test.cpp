#include "index/build/index_builder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "index/build/index_build.h"
#include "index/store/file_line.h"
#include "tests/index/build_fixture.h"

namespace {

TEST(FileLine, PathsExtensionsAndComponentPrefixes) {
  EXPECT_EQ(joinPath("/", "a.txt"), "/a.txt");
  EXPECT_EQ(joinPath("/docs", "a.txt"), "/docs/a.txt");
  EXPECT_EQ(joinPath("/docs/", "a.txt"), "/docs/a.txt");
  EXPECT_EQ(makeFileLine("/docs", true, 7, 0), "/docs/\t7 0");
  EXPECT_EQ(makeFileLine("/docs/a.txt", false, 130000000000000000ull, 5120), "/docs/a.txt\t130000000000000000 5120");

  struct Case {
    const char* name;
    const char* key;
  };
  for (const Case& c : {Case{"a.tXt", ".TXT."}, Case{"README", ".."}, Case{"note.", ".."},
                        Case{"/x.d/README", ".."}, Case{"archive.tar.gz", ".GZ."}, Case{"r\xC3\xA9sum\xC3\xA9.t\xC3\xA9x", ".TEX."}})
    EXPECT_EQ(extensionKey(c.name), c.key) << c.name;
  EXPECT_TRUE(extensionListTakes(".*.", ".."));
  EXPECT_TRUE(extensionListTakes(".TXT.H.", ".TXT."));
  EXPECT_FALSE(extensionListTakes(".TXT.H.", ".."));
  EXPECT_FALSE(extensionListTakes(".TXT.H.", ".HTM."));

  struct Below {
    const char* path;
    const char* folder;
    bool below;
  };
  for (const Below& c : {Below{"/x/Docs/a", "/x/Docs", true}, Below{"/x/Docs", "/x/Docs/", true},
                         Below{"/x/Docs2/a", "/x/Docs", false}, Below{"/x/Doc", "/x/Docs", false},
                         Below{"/a", "/", true}})
    EXPECT_EQ(isSameOrBelow(c.path, c.folder), c.below) << c.path << " under " << c.folder;

  EXPECT_TRUE(breaksFileLine("a\tb"));
  EXPECT_TRUE(breaksFileLine("a\nb"));
  EXPECT_TRUE(breaksFileLine("a\rb"));
  EXPECT_FALSE(breaksFileLine("a b"));
}

TEST(NewIndexSizes, FollowTheWalkAndTheSideFile) {
  struct Case {
    int64_t distinct, tokens;
    uint64_t sideSize, wordSize;
    int64_t textKb;
    int32_t files;
    uint64_t words;
    uint32_t fileSlots, postingBytes;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 10000, 12, 30100, 50, 50000},         // no side file: from the text estimate
      {4000, 25000, 900, 100, 0, 12, 4000, 50, 82000},   // the distinct words and the tokens
      {4000, 0, 900, 100, 0, 12, 4000, 50, 40000},       // no token count: a token per word
      {0, 0, 500, 100, 0, 80, 100, 80, 1000},            // no count: the side file's size / 5
      {0, 0, 500, 0, 0, 80, 100, 80, 80000},             // an empty word file: F x 1000
  };
  for (const Case& c : cases) {
    const NewIndexSizes sizes =
        computeNewIndexSizes(c.distinct, c.tokens, c.sideSize, c.wordSize, c.textKb, c.files);
    EXPECT_EQ(sizes.words, c.words);
    EXPECT_EQ(sizes.files, c.fileSlots);
    EXPECT_EQ(sizes.postingBytes, c.postingBytes);
  }
}

TEST(ExtensionStatistics, SortedWithTotal) {
  IndexBuilder builder;
  builder.extensionStats.addFile(".TXT.", Int64Value(100));
  builder.extensionStats.addFile(".DOC.", Int64Value(7));
  builder.extensionStats.addFile(".TXT.", Int64Value(50));
  builder.addExtensionStats(".TXT.", Int64Value(30));
  builder.addExtensionStats(".PDF.", Int64Value(30));  // no such node: nothing
  char* text = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  builder.writeExtensionStats(out);
  std::fclose(out);
  EXPECT_EQ(std::string(text, size), ".DOC. | 1 7 0\n.TXT. | 2 150 30\nTOTAL | 3 157 30\n");
  std::free(text);
}

// The fixture tree: files of several types, nested folders, another
// source's root, a link back to its parent, a FIFO, an unreadable folder, a
// name with a line break and a file that goes away during the walk.
class WalkTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    root = makeFolder("root");
    put("root/a.txt", "alpha shared");
    put("root/b.TxT", "bravo shared");
    put("root/README", "charlie");
    put("root/code.h", "delta");
    put("root/skip.bin", "echo");
    put("root/vanish.txt", "kilo");
    put("root/bad\nname.txt", "india");
    makeFolder("root/sub");
    put("root/sub/c.txt", "foxtrot");
    makeFolder("root/sub/deeper");
    put("root/sub/deeper/d.h", "golf");
    makeFolder("root/sub/other");  // the name of another source's root, deeper down
    put("root/sub/other/z.txt", "zulu");
    ::symlink("..", folder.path("root/sub/loop").c_str());
    ::symlink("a.txt", folder.path("root/link.txt").c_str());
    ::mkfifo(folder.path("root/pipe.txt").c_str(), 0644);
    makeFolder("root/locked");
    put("root/locked/x.txt", "hotel");
    ::chmod(folder.path("root/locked").c_str(), 0);
    makeFolder("root/other");
    put("root/other/o.txt", "juliet");
    addSource("KEY", root, ".TXT.H");
    addSource("OTHER", folder.path("root/other"), ".*", false);
  }
  void TearDown() override {
    ::chmod(folder.path("root/locked").c_str(), 0755);
    BuildTest::TearDown();
  }

  // Removes vanish.txt at the first question inside the root folder, when
  // its entries have been read.
  // Also notes the thread's priorities while it walks.
  static bool removeDuringWalk(void* data, const char* line) {
    auto* self = static_cast<WalkTest*>(data);
    if (!line && ++self->questions == 2) {
      ::unlink(self->folder.path("root/vanish.txt").c_str());
      self->walkNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
      self->walkIoPriority = ioPriority();
    }
    return false;
  }
  static int ioPriority() { return static_cast<int>(::syscall(SYS_ioprio_get, 1, ::gettid())); }

  std::string root;
  int questions = 0;
  int walkNice = 0;
  int walkIoPriority = 0;
};

// A wizard walks on the main thread, which an ordinary user cannot give its
// priority back: it keeps its priority.
TEST_F(WalkTest, AThreadThatCouldNotRaiseItsPriorityAgainKeepsIt) {
  int before = 0, after = 0;
  std::thread walker([&] {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NICE, &saved), 0);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NICE, &none), 0);
    {
      OrdinaryPermissions ordinary(true);
      before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
      IndexBuilder builder("KEY", &sources);
      builder.makeFileList(nullptr, nullptr, nullptr, nullptr, nullptr);
      after = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }
    ::setrlimit(RLIMIT_NICE, &saved);
  });
  walker.join();
  EXPECT_EQ(after, before);
}

TEST_F(WalkTest, ListsTakenFilesAndEnteredFoldersOnly) {
  IndexBuilder builder("KEY", &sources);
  const std::string list = folder.path("w.bvx"), words = folder.path("w.bvw");
  int64_t kilobytes = -1;
  int32_t count;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  {
    OrdinaryPermissions ordinary;
    count = builder.makeFileList(list.c_str(), words.c_str(), removeDuringWalk, this, &kilobytes);
  }
  // Files a.txt, b.TxT, code.h, c.txt, d.h, z.txt; folders sub, deeper,
  // sub/other and locked.
  EXPECT_EQ(count, 10);
  EXPECT_EQ(builder.fileCount, 10);
  // The walk ran in the idle I/O class, and at low CPU priority where the
  // thread may raise it again (root may); both are back afterwards.
  if (::geteuid() == 0) {
    EXPECT_GE(walkNice, 10);
  }
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), nice);
  EXPECT_EQ(walkIoPriority >> 13, 3);
  EXPECT_NE(ioPriority() >> 13, 3);
  EXPECT_EQ(builder.skippedNames(), 1);
  EXPECT_EQ(kilobytes, 0);

  const std::string listText = readText(list);
  EXPECT_NE(listText.find(root + "/sub/\t"), std::string::npos);  // a folder line ends its path with '/'
  EXPECT_NE(listText.find(root + "/locked/\t"), std::string::npos);
  EXPECT_NE(listText.find(root + "/sub/other/z.txt\t"), std::string::npos);
  EXPECT_EQ(listText.find(root + "/other/"), std::string::npos);
  for (const char* absent : {"README", "skip.bin", "vanish", "loop", "link", "pipe", "x.txt", "name"})
    EXPECT_EQ(listText.find(absent), std::string::npos) << absent;
  // Per file: its line, its words, "<>"; no folders.
  const std::string wordText = readText(words);
  EXPECT_NE(wordText.find(root + "/a.txt\t"), std::string::npos);
  EXPECT_NE(wordText.find("ALPHA"), std::string::npos);
  EXPECT_EQ(wordText.find("/sub/\t"), std::string::npos);
  size_t ends = 0;
  for (size_t at = wordText.find("<>\n"); at != std::string::npos; at = wordText.find("<>\n", at + 1)) ++ends;
  EXPECT_EQ(ends, 6u);
}

TEST_F(WalkTest, AllTypesTakeFilesWithoutExtensionAndTheStatisticsCountThem) {
  sources.RemoveAll();
  addSource("KEY", root, ".*");
  addSource("OTHER", folder.path("root/other"), ".*", false);
  IndexBuilder builder("KEY", &sources);
  OrdinaryPermissions ordinary;
  // a.txt b.TxT README code.h skip.bin vanish.txt c.txt d.h z.txt + 4 folders.
  const std::string list = folder.path("all.bvx");
  EXPECT_EQ(builder.makeFileList(list.c_str(), nullptr, nullptr, nullptr, nullptr), 13) << readText(list);
  builder.writeExtensionStats(nullptr);
  const auto* first = static_cast<const ExtensionStats*>(builder.extensionStats.GetHead());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->extension, "..");
  EXPECT_EQ(first->files.U64(), 1u);
}

TEST_F(WalkTest, CancelAtTheFirstQuestionLeavesEmptyWorkFiles) {
  const std::string list = put("c.bvx", "stale\n"), words = put("c.bvw", "stale\n<>\n");
  IndexBuilder builder("KEY", &sources);
  const auto cancelAtOnce = [](void*, const char*) { return true; };
  EXPECT_EQ(builder.makeFileList(list.c_str(), words.c_str(), cancelAtOnce, nullptr, nullptr), 0);
  EXPECT_EQ(readText(list), "");
  EXPECT_EQ(readText(words), "");

  IndexBuilder noSuchKey("NONE", &sources);
  put("c.bvw", "stale\n<>\n");
  EXPECT_EQ(noSuchKey.makeFileList(list.c_str(), words.c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(readText(words), "");
}

TEST_F(WalkTest, AWorkFileThatCannotBeWrittenFailsTheWalk) {
  const std::string words = makeFolder("blocked.bvw");  // a folder where the word file should be
  IndexBuilder builder("KEY", &sources);
  EXPECT_EQ(builder.makeFileList(folder.path("b.bvx").c_str(), words.c_str(), nullptr, nullptr, nullptr), -1);
  EXPECT_NE(builder.lastError().find("blocked.bvw"), std::string::npos) << builder.lastError();
}

TEST_F(WalkTest, TheBuiltIndexFindsExactlyTheTakenFiles) {
  IndexBuilder builder("KEY", &sources);
  const std::string base = folder.path("fixture");
  const IndexBuildFiles files{base + ".bvx", base + ".bvw", base + ".bvp", base + ".bvt"};
  IndexBuildOptions options;
  options.cancel = removeDuringWalk;
  options.cancelData = this;
  IndexBuildResult result;
  {
    OrdinaryPermissions ordinary;
    result = buildIndexFile(builder, files, options);
  }
  ASSERT_TRUE(result.built()) << result.error;
  EXPECT_EQ(result.entries, 10);
  for (const std::string& work : {files.listPath, files.wordPath, files.newIndexPath})
    EXPECT_NE(::access(work.c_str(), F_OK), 0) << work;

  IndexDatabase db;
  ASSERT_TRUE(db.open(files.indexPath, true, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  const std::set<std::string> expected = {root + "/a.txt",    root + "/b.TxT",        root + "/code.h",
                                          root + "/sub/c.txt", root + "/sub/deeper/d.h", root + "/sub/other/z.txt"};
  EXPECT_EQ(indexedFiles(db), expected);
  EXPECT_EQ(filesWith(db, "SHARED"), (std::set<std::string>{root + "/a.txt", root + "/b.TxT"}));
  EXPECT_EQ(filesWith(db, "GOLF"), std::set<std::string>{root + "/sub/deeper/d.h"});
  EXPECT_EQ(filesWith(db, "ZULU"), std::set<std::string>{root + "/sub/other/z.txt"});
  for (const char* absent : {"CHARLIE", "ECHO", "HOTEL", "INDIA", "JULIET", "KILO"})
    EXPECT_EQ(db.findWord(absent), 0u) << absent;

  // The search of the program answers from the new index.
  EXPECT_EQ(filesFound(db, "shared alpha"), std::set<std::string>{root + "/a.txt"});
  SearchRequest names;
  names.fileNamePatterns = "*.h";
  EXPECT_EQ(searchFor(db, names), (std::set<std::string>{root + "/code.h", root + "/sub/deeper/d.h"}));
}

}  // namespace

// A file without an extension, or whose name ends in '.', is taken only by
// the all-types token: the doubled final dot of a chooser list's expansion
// ('.DOC.' gives '.DOC..') stands for no extension.
TEST_F(BuildTest, NamesWithoutAnExtensionAreTakenOnlyByAllTypes) {
  const std::string root = makeFolder("plain");
  for (const char* name : {"README", "a.doc", "b.docx", "c."}) put(std::string("plain/") + name, "text");
  struct Case {
    const char* types;
    std::vector<std::string> taken;
  };
  for (const Case& c : {Case{".DOC.", {"a.doc"}}, Case{".*", {"README", "a.doc", "b.docx", "c."}}}) {
    sources.RemoveAll();
    addSource("KEY", root, c.types);
    IndexBuilder builder("KEY", &sources);
    const std::string list = folder.path("list.bvx");
    builder.makeFileList(list.c_str(), nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> taken;
    for (const char* name : {"README", "a.doc", "b.docx", "c."})
      if (readText(list).find(root + "/" + name + "\t") != std::string::npos) taken.push_back(name);
    EXPECT_EQ(taken, c.taken) << c.types;
  }
}
