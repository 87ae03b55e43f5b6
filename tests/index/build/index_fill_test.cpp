/*
 * Tests the building of an index from a source's files: a walk lists the files and their words, an
 * index is created and filled from that list, and `buildIndexFile` does all of this and moves the
 * result into place. `FillTest` derives every work path from one base in a scratch folder, and
 * `makeFiles` writes text files whose words can be told apart later. Tests cover an index that has
 * to grow while it is filled, cancelled or failed builds that must leave the old index untouched,
 * filling without a word file, a file whose reading throws, paths stored relative to a removable
 * medium, and traced builds that keep their work files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/warning_box.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "index/store/index_growth.h"
#include "index/text/text_front_source.h"
#include "tests/core/app_start_fixture.h"
#include "tests/index/build_fixture.h"

namespace {

class FillTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    root = makeFolder("docs");
    base = folder.path("idx");
    // The four paths share the base `idx` and differ only in extension, so each cleanup check can
    // name exactly the file it expects to be gone.
    files = {base + ".bvx", base + ".bvw", base + ".bvp", base + ".bvt"};
  }
  // `count` files in two folders, each with words of its own and one word
  // all of them share.
  void makeFiles(int count) {
    makeFolder("docs/one");
    makeFolder("docs/two");
    for (int i = 0; i < count; ++i) {
      std::string text = "common";
      for (int w = 0; w < 20; ++w) text += " w" + std::to_string(i) + "x" + std::to_string(w);
      // Odd `i` goes to docs/one and even `i` to docs/two, so f39 ends up under one and f0 under
      // two; file `i` holds "common" and the words w<i>x0 to w<i>x19, which are unique to it.
      put(std::string(i % 2 ? "docs/one/f" : "docs/two/f") + std::to_string(i) + ".txt", text);
    }
    addSource("KEY", root, ".TXT");
  }
  // Fills an index made far too small for `count` files: it grows while
  // it is filled.
  void fillATooSmallIndex(int count) {
    makeFiles(count);
    IndexBuilder builder("KEY", &sources);
    // The walk lists two entries beyond the `count` files; a later test finds the folder `one/` in
    // the index, so folders are entries too.
    ASSERT_EQ(builder.makeFileList(files.listPath.c_str(), files.wordPath.c_str(), nullptr, nullptr, nullptr),
              count + 2);
    IndexOrigin origin;
    // The sizes given here are far below what `count` files need, so the fill can only succeed by
    // enlarging the index while it runs.
    ASSERT_TRUE(IndexDatabase::create(files.newIndexPath, origin, Int64Value(10), Int64Value(4), 2, 40, 1000));
    // `fillIndex` returns false on success; a true result means failure or cancellation, and the
    // reason is streamed from `lastError`.
    ASSERT_FALSE(builder.fillIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), true,
                                   count + 2, nullptr, nullptr))
        << builder.lastError();
  }
  // Counts the blocks in the shared integrity report, taking each block to be framed by two
  // 68-dash rulers: eight rulers give four blocks. The report keeps growing across tests, so
  // callers compare counts taken before and after.
  static int integrityBlocks() {
    const std::string text = readText(getTempPath("integrity.txt"));
    int blocks = 0;
    // The next search starts one past the last match, so each ruler is counted once.
    for (size_t at = text.find(std::string(68, '-') + "\n"); at != std::string::npos;
         at = text.find(std::string(68, '-') + "\n", at + 1))
      ++blocks;
    return blocks / 2;
  }

  std::string root, base;
  IndexBuildFiles files;
};

// The enlarged copy of an index, by a build or by an update, loads its
// tables within MaxMemoryPercentageToUse of the physical memory, 25 % when
// the setting gives no percentage (how the budget decides where the copy's
// tables live is shown with the enlargement itself).
class GrowingIndexFileTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
  }
};

TEST_F(GrowingIndexFileTest, TheMemoryBudgetIsTheSettingsShareOfThePhysicalMemory) {
  ParLong& setting = theApp.settings.longValue(Setting::MaxMemoryPercentageToUse);
  // The pairs are the setting and the percentage it should yield; 0 and 101 lie outside 1 to 100
  // and must fall back to 25.
  for (const auto& [value, percentage] : {std::pair{10, 10}, {100, 100}, {25, 25}, {0, 25}, {101, 25}}) {
    setting.Set(value);
    EXPECT_EQ(growingIndexFile("/data/local.bvt").memoryBudget, getMaxMemToUse(percentage)) << value;
  }
  // Makes sure the budget really depends on the percentage, so the loop above cannot pass with a
  // constant.
  EXPECT_LT(getMaxMemToUse(10), getMaxMemToUse(25));
}

TEST(ExpansionWorkPath, EachIndexHasItsOwn) {
  // The extension is replaced by .bvd, or .bvd is appended when there is none; the dot in the
  // folder name "data.d" does not count as an extension.
  EXPECT_EQ(expansionWorkPath("/data/local.bvp"), "/data/local.bvd");
  EXPECT_EQ(expansionWorkPath("/data/ext{1234}.bvt"), "/data/ext{1234}.bvd");
  EXPECT_EQ(expansionWorkPath("/data.d/index"), "/data.d/index.bvd");
}

TEST_F(FillTest, TheNewIndexIsSizedFromTheWalkAndTheSideFileGoes) {
  makeFiles(12);
  IndexBuilder builder("KEY", &sources);
  // 12 files plus the two folders give 14 entries.
  ASSERT_EQ(builder.makeFileList(files.listPath.c_str(), files.wordPath.c_str(), nullptr, nullptr, nullptr), 14);
  ASSERT_FALSE(builder.createIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), 0,
                                   nullptr, nullptr));
  EXPECT_NE(::access((base + ".bvu").c_str(), F_OK), 0);  // tracing is off
  IndexDatabase db;
  ASSERT_TRUE(db.open(files.newIndexPath, true, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  // 14 entries give F = 50.
  EXPECT_EQ(db.bvFNind().slotCount().U64(), 250u);
  EXPECT_EQ(db.bvFN().capacity(), 100u);
  // W: the distinct words of the whole word file (12 x 20 own words, the
  // shared one, and the words of the lines: paths, times and sizes).
  EXPECT_GT(db.bvWL().capacity(), 241u);
  EXPECT_LT(db.bvWL().capacity(), 400u);
  // The posting array is sized in direct proportion to the word table's capacity.
  EXPECT_EQ(db.bvArr().size(), db.bvWL().capacity() * 300);
}

TEST_F(FillTest, AnIndexTooSmallGrowsAsOftenAsNeededAndKeepsEveryFile) {
  const int blocksBefore = integrityBlocks();
  fillATooSmallIndex(40);
  EXPECT_GE(integrityBlocks() - blocksBefore, 3);  // one block each time a table was full
  // The enlargement's work file is gone once the fill has finished.
  EXPECT_NE(::access((base + ".bvd").c_str(), F_OK), 0);

  IndexDatabase db;
  ASSERT_TRUE(db.open(files.newIndexPath, true, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  EXPECT_EQ(indexedFiles(db).size(), 40u);
  EXPECT_EQ(filesWith(db, "COMMON").size(), 40u);
  // Searches use upper case: "W39X19" is the last own word of file 39, which is odd and therefore
  // under one.
  EXPECT_EQ(filesWith(db, "W39X19"), std::set<std::string>{root + "/one/f39.txt"});
  EXPECT_EQ(filesWith(db, "W0X0"), std::set<std::string>{root + "/two/f0.txt"});
}

TEST_F(FillTest, ACancelledOrFailedBuildLeavesTheOldIndexAsItWas) {
  makeFiles(6);
  IndexBuilder first("KEY", &sources);
  // The first, complete build gives an old index whose bytes each failed attempt must leave
  // unchanged.
  ASSERT_TRUE(buildIndexFile(first, files).built());
  const std::string before = readText(files.indexPath);
  ASSERT_FALSE(before.empty());
  // The new file gives every attempt below something to index beyond what the old index already
  // holds.
  put("docs/one/new.txt", "newcomer");

  struct Case {
    int cancelAt;  // the question that cancels; 0 never
    bool blockNewIndex;
    IndexBuildResult::Outcome outcome;
  };
  const Case cases[] = {
      {2, false, IndexBuildResult::Outcome::Cancelled},   // during the walk
      {30, false, IndexBuildResult::Outcome::Cancelled},  // during the fill
      {0, true, IndexBuildResult::Outcome::Failed},       // the new index cannot be made
  };
  for (const Case& c : cases) {
    struct Counter {
      int questions = 0, cancelAt;
    } counter{0, c.cancelAt};
    IndexBuildOptions options;
    options.cancel = [](void* data, const char* line) {
      auto* count = static_cast<Counter*>(data);
      // Only calls without a line count as questions; progress calls with a line never cancel.
      // With cancelAt 2 the second question returns true, and 0 disables cancelling.
      return !line && count->cancelAt > 0 && ++count->questions >= count->cancelAt;
    };
    options.cancelData = &counter;
    IndexBuildFiles attempt = files;
    // The folder "missing" does not exist, so the new index cannot be created.
    if (c.blockNewIndex) attempt.newIndexPath = folder.path("missing/idx.bvp");
    IndexBuilder builder("KEY", &sources);
    const IndexBuildResult result = buildIndexFile(builder, attempt, options);
    EXPECT_EQ(result.outcome, c.outcome) << c.cancelAt << " " << result.error;
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(readText(files.indexPath), before) << c.cancelAt;
    // Each work file of the attempt, the new index included, must have been removed.
    for (const std::string& work : {attempt.listPath, attempt.wordPath, attempt.newIndexPath})
      EXPECT_NE(::access(work.c_str(), F_OK), 0) << work;
    // A build that did not finish must not report indexed files on the status line.
    EXPECT_EQ(getStatusLine(2).find("Files indexed"), std::string::npos);
  }
  EXPECT_NE(readText(files.indexPath).find("Data"), std::string::npos);

  // A new index that cannot be moved into place fails the build.
  IndexBuildFiles blocked = files;
  // A folder that is not empty stands where the index should go, so moving the new index into
  // place fails.
  blocked.indexPath = makeFolder("held.bvt");
  put("held.bvt/keep", "x");
  IndexBuilder builder("KEY", &sources);
  const IndexBuildResult result = buildIndexFile(builder, blocked);
  EXPECT_EQ(result.outcome, IndexBuildResult::Outcome::Failed);
  EXPECT_NE(result.error.find("in place"), std::string::npos) << result.error;
  // The blocking folder and its contents survive the failed move, and the new index is removed as
  // well.
  EXPECT_EQ(readText(folder.path("held.bvt/keep")), "x");
  EXPECT_NE(::access(blocked.newIndexPath.c_str(), F_OK), 0);
}

TEST_F(FillTest, WithoutAWordFileTheFillReadsTheFilesAndKeepsFoldersAsFolders) {
  makeFiles(4);
  IndexBuilder builder("KEY", &sources);
  // Passing no word file makes the fill read each listed file itself.
  ASSERT_EQ(builder.makeFileList(files.listPath.c_str(), nullptr, nullptr, nullptr, nullptr), 6);
  ASSERT_FALSE(builder.createIndex(files.listPath.c_str(), nullptr, files.newIndexPath.c_str(), 1, nullptr, nullptr));
  ASSERT_FALSE(builder.fillIndex(files.listPath.c_str(), nullptr, files.newIndexPath.c_str(), false, 6, nullptr,
                                 nullptr))
      << builder.lastError();
  IndexDatabase db;
  ASSERT_TRUE(db.open(files.newIndexPath, true, nullptr, nullptr, nullptr, 30, true));
  EXPECT_EQ(indexedFiles(db).size(), 4u);
  EXPECT_EQ(filesWith(db, "W3X7"), std::set<std::string>{root + "/one/f3.txt"});
  // A folder is stored as a folder entry, its path ending in a slash.
  EXPECT_GE(db.findFile((root + "/one/").c_str()), 1);
}

// A file whose reading fails with an exception keeps its text out and is
// reported in a box that the fill does not wait for.
TEST_F(FillTest, AFileThatThrowsIsLeftOutWithABoxNobodyWaitsFor) {
  makeFiles(4);
  IndexBuilder builder("KEY", &sources);
  ASSERT_EQ(builder.makeFileList(files.listPath.c_str(), nullptr, nullptr, nullptr, nullptr), 6);
  ASSERT_FALSE(builder.createIndex(files.listPath.c_str(), nullptr, files.newIndexPath.c_str(), 1, nullptr, nullptr));
  const std::string broken = root + "/one/f3.txt";
  const TextSourceOpener front = textFrontOpener();
  // Throws for one path only and hands every other path to the usual front opener, so a single
  // file's text is lost.
  builder.setTextOpener([&](const std::string& path) {
    if (path == broken) throw std::runtime_error("unreadable");
    return front(path);
  });
  std::vector<WarningRequest> boxes;
  // Records each warning instead of showing it; IDOK is returned in case the caller waits for an
  // answer.
  installWarningBox([&](const WarningRequest& request, bool*) {
    boxes.push_back(request);
    return IDOK;
  });
  const bool failed = builder.fillIndex(files.listPath.c_str(), nullptr, files.newIndexPath.c_str(), false, 6, nullptr,
                                        nullptr);
  // Uninstalled before the assertions, so a failing ASSERT cannot leave a hook behind that still
  // refers to the local `boxes`.
  installWarningBox(nullptr);
  ASSERT_FALSE(failed) << builder.lastError();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].waitForAnswer);
  EXPECT_NE(boxes[0].secondLine.value_or("").find("unreadable: " + broken), std::string::npos);
  IndexDatabase db;
  ASSERT_TRUE(db.open(files.newIndexPath, true, nullptr, nullptr, nullptr, 30, true));
  EXPECT_TRUE(filesWith(db, "W3X7").empty());
  // The other files are still indexed after the throw.
  EXPECT_EQ(filesWith(db, "W1X7"), std::set<std::string>{root + "/one/f1.txt"});
}

TEST_F(FillTest, AFoldersOnlyWalkGivesAnIndexThatTakesFilesLater) {
  makeFolder("docs/empty");
  addSource("KEY", root, ".TXT");
  IndexBuilder builder("KEY", &sources);
  ASSERT_TRUE(buildIndexFile(builder, files).built());
  IndexDatabase db;
  ASSERT_TRUE(db.open(files.indexPath, false, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  // The compacted index has no spare room: the update grows it first.
  const std::string line = root + "/empty/late.txt\t1 5";
  GrowingIndexFile growing;
  growing.path = files.indexPath;
  // The growth needs its own work file beside the index.
  growing.workPath = base + ".bvd";
  // The update reports the file as added even though the index first had to be enlarged.
  EXPECT_EQ(addFileGrowing(db, growing, nullptr, nullptr, 1, line.c_str(), line.c_str(), nullptr, nullptr),
            AddOutcome::Added);
  EXPECT_GE(db.findFile(line.c_str()), 1);
}

TEST_F(FillTest, FilesOfAMediumAreKeptWithoutItsMountPointOnWholeComponents) {
  makeFolder("docs/Stick");
  makeFolder("docs/Stick2");
  put("docs/Stick/a.txt", "onstick");
  put("docs/Stick2/b.txt", "besidestick");
  addSource("KEY", root, ".TXT");
  // The volume list marks docs/Stick as a removable mount point; the environment variable makes
  // the build read that list.
  const std::string volumes = put("volumes.txt", root + "/Stick\tremovable\tSTICK\t1A2B-3C4D\tvfat\n");
  ::setenv("BRISVANE_VOLUMES", volumes.c_str(), 1);
  IndexBuilder builder("KEY", &sources);
  IndexBuildOptions options;
  options.pathMode = StoredPathMode::OnMedium;
  const IndexBuildResult result = buildIndexFile(builder, files, options);
  ::unsetenv("BRISVANE_VOLUMES");
  ASSERT_TRUE(result.built()) << result.error;
  IndexDatabase db;
  ASSERT_TRUE(db.open(files.indexPath, true, nullptr, nullptr, nullptr, 30, true));
  // Files on the medium are stored relative to its mount point.
  EXPECT_EQ(filesWith(db, "ONSTICK"), std::set<std::string>{"/a.txt"});
  // Stick2 starts with the same letters as the mount point but lies outside it, because only whole
  // path components match; its path is stored in full.
  EXPECT_EQ(filesWith(db, "BESIDESTICK"), std::set<std::string>{root + "/Stick2/b.txt"});
}

// With tracing on, a build keeps its work files and side file, writes the
// fill's lines to the trace file and the statistics file beside the index;
// a cancelled fill writes no statistics.
class TracedFillTest : public FillTest {
 protected:
  void SetUp() override {
    FillTest::SetUp();
    // The settings files live in a static folder that outlasts each test, so re-initialising finds
    // the same files.
    static ScratchFolder settingsFolder;
    theApp.settings.init(false, settingsFolder.path("FixedPars.xml"), settingsFolder.path("UserPars.xml"));
    traceFolder = makeFolder("trace");
    theApp.settings.textValue(Setting::DebugTraceDir).Set(traceFolder);
    // Makes later lookups read the trace folder set just above instead of paths cached earlier.
    forgetAppPaths();
  }
  void TearDown() override {
    // Tracing is switched off again so it cannot affect later tests in the same process.
    theApp.settings.textValue(Setting::DebugTraceDir).Set("");
    forgetAppPaths();
    FillTest::TearDown();
  }
  std::string traceFolder;
};

TEST_F(TracedFillTest, TraceLinesStatisticsAndKeptWorkFiles) {
  makeFiles(3);
  IndexBuilder builder("KEY", &sources);
  ASSERT_TRUE(buildIndexFile(builder, files).built());
  // With tracing on, the list, the word file and the .bvu side file survive a successful build.
  for (const std::string& kept : {files.listPath, files.wordPath, base + ".bvu"})
    EXPECT_EQ(::access(kept.c_str(), F_OK), 0) << kept;

  const std::string statistics = readText(base + ".bve");
  EXPECT_NE(statistics.find(".TXT. | 3 "), std::string::npos) << statistics;
  EXPECT_NE(statistics.find("TOTAL | 3 "), std::string::npos);
  EXPECT_NE(statistics.find(std::string(68, '-') + "\n"), std::string::npos);
  EXPECT_NE(statistics.find("File: " + files.newIndexPath), std::string::npos);

  const std::string trace = readText(traceFolder + "/TraceIndex.tmp");
  EXPECT_TRUE(trace.starts_with("open:  (")) << trace;
  EXPECT_NE(trace.find("================\n" + root + "/one/f1.txt\t"), std::string::npos);
  size_t groups = 0;
  // Counts the "==== " group headers in the trace; three are expected for this build.
  for (size_t at = trace.find("\n==== "); at != std::string::npos; at = trace.find("\n==== ", at + 1)) ++groups;
  EXPECT_EQ(groups, 3u);
  EXPECT_NE(trace.find("\nclose:  ("), std::string::npos);

  ::unlink((base + ".bve").c_str());
  IndexBuilder cancelled("KEY", &sources);
  const int32_t entries = cancelled.makeFileList(files.listPath.c_str(), files.wordPath.c_str(), nullptr, nullptr, nullptr);
  ASSERT_FALSE(cancelled.createIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), 0,
                                     nullptr, nullptr));
  // A cancel callback that always answers true stops the fill at its first question, and
  // `fillIndex` reports failure.
  EXPECT_TRUE(cancelled.fillIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), true,
                                  entries, [](void*) { return true; }, nullptr));
  EXPECT_EQ(cancelled.lastError(), "the build was cancelled");
  EXPECT_NE(::access((base + ".bve").c_str(), F_OK), 0);
  EXPECT_EQ(getStatusLine(2).find("Files indexed"), std::string::npos);
}

TEST_F(TracedFillTest, AGrowingIndexReportsEachEnlargedCopy) {
  // Only text written after this point is examined, because the report file is shared with earlier
  // tests.
  const size_t reported = readText(getTempPath("integrity.txt")).size();
  fillATooSmallIndex(6);
  const std::string integrity = readText(getTempPath("integrity.txt")).substr(reported);
  EXPECT_NE(integrity.find("--------------------AFTER RESIZE----"), std::string::npos) << integrity;
  EXPECT_NE(integrity.find("--------------------AFTER EXPAND----"), std::string::npos) << integrity;
  EXPECT_EQ(integrity.find("ERRORS DETECTED"), std::string::npos) << integrity;
  // The file names were entered anew in a larger hash: their listing.
  const std::string names = readText(traceFolder + "/dupFNindTable.txt");
  EXPECT_NE(names.find("     1 /\n"), std::string::npos) << names;
}

}  // namespace
