/*
 * Checks the sync engine in two layers. The first tests call the pure rules directly on tables:
 * syncTimesEqual, isSyncTypeTaken, SyncCopy::findRule and foldNameCase. The later tests use
 * SyncRunFixture. It writes files under a_ and b_ with chosen write times, adds pairs to pairs_
 * and runs a sync. The log is then read back by tag through lines(), summary() and logText(). Each
 * outcome is judged on the disk contents, the kept write times, the pair's last-sync stamp, the
 * saved pairs file and the log lines taken together.
 */
#include <gtest/gtest.h>

#include <regex>

#include "sync/sync_copy.h"
#include "sync/sync_log.h"
#include "sync/sync_pair_list.h"
#include "sync/sync_rules.h"
#include "sync/sync_runner.h"
#include "tests/sync/sync_run_fixture.h"
#include "tests/test_support.h"

namespace {

using synctest::readFile;
using synctest::secondsOf;
using synctest::snapshot;
using synctest::writeFile;
namespace fs = std::filesystem;

// Differences under three seconds count as equal, and so do those within three seconds of a
// one-hour shift, in either sign. For example, 3602 is 2 s from an hour and equal, while 3603 is 3
// s off and not. 3590 and 7200 apart are unequal.
TEST(SyncRules, WriteTimesWithinThreeSecondsOrOneHourAreEqual) {
  const struct {
    int64_t apart;
    bool equal;
  } cases[] = {{0, true},       {2, true},     {3, false},     {-3, false},   {3590, false}, {3597, false},
               {3598, true},    {3600, true},  {-3600, true},  {3602, true},  {3603, false}, {-3603, false},
               {7200, false}};
  for (const auto& c : cases) {
    // Both argument orders are checked so the rule must be symmetric.
    EXPECT_EQ(syncTimesEqual(synctest::fileTimeAt(1000), synctest::fileTimeAt(1000 + c.apart)), c.equal) << c.apart;
    EXPECT_EQ(syncTimesEqual(synctest::fileTimeAt(1000 + c.apart), synctest::fileTimeAt(1000)), c.equal) << c.apart;
  }
  // Just under three seconds, in FILETIME units.
  EXPECT_TRUE(syncTimesEqual(0, 29999999));
  // FILETIME counts 100-nanosecond units, so three seconds is 30,000,000, and the bound is
  // exclusive.
  EXPECT_FALSE(syncTimesEqual(0, 30000000));
}

// Types are dot-separated upper-case extensions, matched against the name's last extension
// regardless of its case. An empty list or .* takes any name, even one without an extension.
// a.tar.gz is taken by .GZ. but not by .TAR. A bare name DOC has no extension DOC.
TEST(SyncRules, FileTypeTest) {
  const struct {
    const char* types;
    const char* name;
    bool taken;
  } cases[] = {{"", "a.doc", true},          {"", "README", true},          {".*", "README", true},
               {".DOC.PDF.", "a.doc", true}, {".DOC.PDF.", "a.docx", false}, {".DOC.PDF.", "README", false},
               {".GZ.", "a.tar.gz", true},   {".TAR.", "a.tar.gz", false},  {".DOC.", "DOC", false}};
  for (const auto& c : cases) EXPECT_EQ(isSyncTypeTaken(c.types, c.name), c.taken) << c.types << " " << c.name;
}

// findRule picks among selected pairs whose folders contain both given folders on whole path
// components. The longest match is judged on the source side: sync1 when forward, sync2 otherwise.
// For /x/Data/Deep forward, twin's /x/Data beats longer2's /x; backward, longer2's /y/Data/Deep
// beats twin's /y/Data. Equal matches go to the pair inserted later.
TEST(SyncRules, RuleSearchGovernsByWholeFolderNames) {
  SyncFileListStore pairs;
  const auto add = [&](const char* sync1, const char* sync2, const char* type, bool selected = true) {
    SyncFileRecord::Texts texts;
    texts.sync1 = sync1;
    texts.sync2 = sync2;
    texts.syncType = type;
    // The raw pointers are kept only to compare identities with what findRule returns.
    auto* pair = new SyncFileRecord(texts);
    pair->setSelected(selected);
    pairs.Insert(nullptr, pair);
    return pair;
  };
  SyncFileRecord* top = add("/x", "/y", "Newest");
  SyncFileRecord* data = add("/x/Data", "/y/Data", "S1-S2");
  SyncFileRecord* twin = add("/x/Data", "/y/Data", "S2-S1");
  add("/x/Data/Sub", "/y/Data/Sub", "S1-S2", false);
  SyncFileRecord* longer2 = add("/x", "/y/Data/Deep", "S2-S1");
  // SyncCopy is given the roots, the pair store and a true flag, with null for the rest; that is
  // enough for findRule in these cases.
  SyncCopy copy(nullptr, "/x", "/y", &pairs, nullptr, true, nullptr, nullptr);
  const struct {
    const char* folder1;
    const char* folder2;
    bool forward;
    SyncFileRecord* rule;
  } cases[] = {
      {"/x", "/y", true, top},
      {"/x/Database", "/y/Database", true, top},  // not governed by /x/Data
      {"/x/Data", "/y/Data", true, twin},         // the later pair wins ties
      {"/x/Data/Sub", "/y/Data/Sub", true, twin},  // an unselected pair takes no part
      {"/x/Data/Deep", "/y/Data/Deep", false, longer2},
      {"/x/Data/Deep", "/y/Data/Deep", true, twin},
      {"/z", "/y", true, nullptr},
      {"/x", "/yy", true, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(copy.findRule(c.folder1, c.folder2, c.forward), c.rule) << c.folder1 << " " << c.forward;
  (void)data;
}

// Folding follows Unicode case rules beyond ASCII and folds final sigma like sigma, so both
// spellings meet. Bytes that are not UTF-8 are left as they are, while the ASCII letters around
// them still fold. Caseless characters come back unchanged.
TEST(SyncRules, NamesFoldAsFoldingVolumesCompareThem) {
  const struct {
    const char* name;
    const char* folded;
  } cases[] = {{"Report.TXT", "report.txt"}, {"\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},  // Été
               {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                       // ΣΑ
               {"\xD0\x94\xD0\xBE\xD0\xBA", "\xD0\xB4\xD0\xBE\xD0\xBA"},                    // Док
               {"\xCE\xB1\xCF\x82", "\xCE\xB1\xCF\x83"},  // ας folds as ασ: one name on exFAT
               {"\xFF\xC3 A\xC3", "\xFF\xC3 a\xC3"},  // bytes that are no UTF-8 stay
               {"\xE2\x82\xAC", "\xE2\x82\xAC"}};     // no case: as it is
  for (const auto& c : cases) EXPECT_EQ(foldNameCase(c.name), c.folded) << c.name;
}

using SyncEngine = synctest::SyncRunFixture;

// Each case rebuilds both roots and writes the 8-byte source at 1000 s, plus an optional
// destination. It runs one pair and checks whether b_ received the source's bytes and which single
// COP, SKI or DEL line names the file. One way overwrites even a newer destination, while Newest
// copies the newer b_ file back to a_. Freshen copies only over an existing older file. The
// summer-time case is 4600 = 1000 + 3600, so the times count as equal and the file is skipped.
TEST_F(SyncEngine, CopyDecisionPerDirectionAndFreshen) {
  // Source "f.txt" is 8 bytes at 1000 s.
  const struct {
    const char* name;
    const char* type;
    bool freshen;
    int destination;  // -1 none; else its write time
    int destinationSize;
    bool copied;
    const char* line;  // the line about the file, tag and start
  } cases[] = {
      {"new file one-way", "S1-S2", false, -1, 0, true, "COP:COPY FILE"},
      {"older destination", "S1-S2", false, 500, 8, true, "COP:COPY FILE"},
      {"newer destination one-way", "S1-S2", false, 2000, 8, true, "COP:COPY FILE"},
      {"newer destination newest (goes back)", "Newest", false, 2000, 8, false, "COP:COPY FILE: <b/"},
      {"same", "S1-S2", false, 1002, 8, false, "SKI:SKIPPED"},
      {"summer time", "S1-S2", false, 4600, 8, false, "SKI:SKIPPED"},
      {"equal time other size one-way", "S1-S2", false, 1000, 3, true, "COP:COPY FILE"},
      {"equal time other size newest", "Newest", false, 1000, 3, false, nullptr},
      {"freshen without destination", "S1-S2", true, -1, 0, false, "SKI:NOT COPIED"},
      {"freshen older destination", "S1-S2", true, 500, 8, true, "COP:COPY FILE"},
      {"never", "Never", false, 500, 8, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only b_ is recreated here; writeFile makes a_ again when it writes the source.
    fs::remove_all(a_);
    fs::remove_all(b_);
    fs::create_directories(b_);
    writeFile(a_ + "/f.txt", "new text", 1000);
    if (c.destination >= 0) writeFile(b_ + "/f.txt", std::string(c.destinationSize, 'o'), c.destination);
    pairs_.RemoveAll();
    addPair(a_, b_, c.type, c.freshen ? "F" : "");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    const bool copied = readFile(b_ + "/f.txt") == "new text";
    EXPECT_EQ(copied, c.copied);
    if (copied) {
      // The copy keeps the source's write time of 1000 s, which is what lets a later run see both
      // files as equal.
      EXPECT_EQ(secondsOf(b_ + "/f.txt"), 1000);
    }
    // Tags are passed as concatenated three-letter codes; only COP, SKI and DEL lines are
    // gathered.
    const std::vector<std::string> found = lines("COPSKIDEL");
    if (!c.line) {
      // The streamed found[0] is evaluated only when the expectation fails, and then found is not
      // empty.
      EXPECT_TRUE(found.empty()) << found[0];
    } else {
      ASSERT_EQ(found.size(), 1u);
      // The <b/ placeholder becomes < + b_ + /, so the Newest case checks that the copy came from
      // b_. Lines without the placeholder pass through unchanged.
      const std::string expected = std::regex_replace(c.line, std::regex("<b/"), "<" + b_ + "/");
      // rfind(expected, 0) searches only at position 0, so this is a starts-with test.
      EXPECT_EQ(found[0].rfind(expected, 0), 0u) << found[0];
    }
  }
}

// A Newest pair with subfolders (S) copies each newer file toward the older side and each
// one-sided tree across, so both roots end identical. The 4 copies are onlyA/x.txt,
// onlyB/deep/y.txt and the two newer files in both/.
TEST_F(SyncEngine, NewestPairWithOneSidedSubfoldersMeetsInTheMiddleAndThenRests) {
  writeFile(a_ + "/onlyA/x.txt", "x", 100);
  writeFile(a_ + "/both/new-on-a.txt", "A wins", 300);
  writeFile(b_ + "/both/new-on-a.txt", "old", 200);
  writeFile(b_ + "/both/new-on-b.txt", "B wins", 300);
  writeFile(a_ + "/both/new-on-b.txt", "old", 200);
  writeFile(b_ + "/onlyB/deep/y.txt", "y", 100);
  SyncFileRecord* pair = addPair(a_, b_, "Newest", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(a_), snapshot(b_));
  EXPECT_EQ(readFile(a_ + "/both/new-on-b.txt"), "B wins");
  EXPECT_EQ(readFile(b_ + "/both/new-on-a.txt"), "A wins");
  EXPECT_EQ(readFile(a_ + "/onlyB/deep/y.txt"), "y");
  EXPECT_EQ(summary(), "4 copied, 7 total, 0 deleted, 0 errors");
  EXPECT_FALSE(pair->getLastSync().empty());

  // The copies kept their times, so nothing goes back.
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(syncRunState().filesCopied, 0);
  // The second run logs no copy, deletion or error line at all, not just a zero count.
  EXPECT_TRUE(lines("COPDELERR").empty());
}

// Delete (D) and move (M) given to a Newest pair are each logged as a SYNC DIRS heading plus an
// ERR line naming the option, and both are dropped. The source file stays in a_. The pairs file is
// saved with delete, freshen and move all N.
TEST_F(SyncEngine, OptionsANewestPairCannotHaveAreDroppedAndSavedOff) {
  writeFile(a_ + "/f.txt", "a", 100);
  addPair(a_, b_, "Newest", "DMS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(lines("ERR"),
            (std::vector<std::string>{
                "ERR:SYNC DIRS: " + a_ + " - " + b_,
                "ERR:<DELETE FROM DEST FILES NOT FOUND> incompatible with bi-directional sync, option ignored",
                "ERR:SYNC DIRS: " + a_ + " - " + b_,
                "ERR:<DELETE AFTER COPYING> incompatible with bi-directional sync, option ignored"}));
  EXPECT_TRUE(fs::exists(a_ + "/f.txt"));
  const std::string saved = readFile(pairsFile_);
  EXPECT_NE(saved.find("PermitDelete=\"N\" Freshen=\"N\" MoveFiles=\"N\""), std::string::npos) << saved;
}

// One No answer with its to-all flag is queued, and the run asks only once. That No then covers
// the second overwrite, the deletion of orphan.txt and the new file of the second pair, each
// logged as a SKI line. DEL stays empty.
TEST_F(SyncEngine, NoToAllStandsForTheRestOfTheRun) {
  writeFile(a_ + "/1.txt", "new", 200);
  writeFile(b_ + "/1.txt", "old", 100);
  writeFile(a_ + "/2.txt", "new", 200);
  writeFile(b_ + "/2.txt", "old", 100);
  writeFile(b_ + "/orphan.txt", "keep", 100);
  writeFile(temp_ / "c/3.txt", "brand new", 200);
  fs::create_directories(temp_ / "d");
  addPair(a_, b_, "S1-S2", "AD");
  addPair(temp_ / "c", temp_ / "d", "S1-S2", "AD");
  boxes_.answers.push_back({IDNO, true});
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].titleId, kTextOverwriteFileTitle);
  EXPECT_EQ(readFile(b_ + "/1.txt"), "old");
  EXPECT_EQ(readFile(b_ + "/2.txt"), "old");
  EXPECT_EQ(readFile(b_ + "/orphan.txt"), "keep");
  EXPECT_FALSE(fs::exists(temp_ / "d/3.txt"));
  const std::vector<std::string> skipped = lines("SKI");
  ASSERT_EQ(skipped.size(), 4u);
  EXPECT_EQ(skipped[2].rfind("SKI:NOT DELETED: <" + b_ + "/orphan.txt - ", 0), 0u) << skipped[2];
  // The refusal reaches across pairs: the second pair's new file is not copied either, and its
  // line also contains NOT FOUND.
  EXPECT_EQ(skipped[3].rfind("SKI:NOT COPIED: <" + temp_ / "c/3.txt" + "> TO <", 0), 0u) << skipped[3];
  EXPECT_NE(skipped[3].find("NOT FOUND"), std::string::npos);
  EXPECT_EQ(lines("DEL").size(), 0u);
}

// runSync(true) runs a preview with ask, delete, move and subdirs all set. Neither tree, the saved
// pairs file nor the last-sync stamp changes, no box is shown, and syncLog.txt is not written. The
// counts still describe the run: 2 copies, and 2 deletions for the move's removal of new.txt and
// sub/changed.txt from a_, since the dropped delete leaves orphan.txt out.
TEST_F(SyncEngine, APreviewChangesNothingButItsOwnFile) {
  writeFile(a_ + "/new.txt", "n", 200);
  writeFile(a_ + "/sub/changed.txt", "new", 300);
  writeFile(b_ + "/sub/changed.txt", "old", 100);
  writeFile(b_ + "/orphan.txt", "o", 100);
  addPair(a_, b_, "S1-S2", "ADMS");
  ASSERT_TRUE(pairs_.save());
  const std::string pairsBefore = readFile(pairsFile_);
  const auto aBefore = snapshot(a_), bBefore = snapshot(b_);
  const SyncRunResult result = runSync(true);
  EXPECT_TRUE(result.showLog);
  EXPECT_EQ(snapshot(a_), aBefore);
  EXPECT_EQ(snapshot(b_), bBefore);
  EXPECT_EQ(readFile(pairsFile_), pairsBefore);
  EXPECT_TRUE(pairs_.pairAt(0)->getLastSync().empty());
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_FALSE(fs::exists(temp_ / "syncLog.txt"));
  // The Delete option that Move drops is an ERR line, and counted.
  EXPECT_EQ(summary(), "2 copied, 2 total, 2 deleted, 1 errors");
  // The preview's log words its summary as to be copied and to be deleted, and ends with END
  // PREVIEW.
  const std::string log = logText(true);
  EXPECT_NE(log.find("DEL:DELETE FILE: <" + a_ + "/new.txt>\n"), std::string::npos) << log;
  EXPECT_NE(log.find("SUM:Files to be copied: 2\nSUM:Total files: 2\nSUM:Files to be deleted: 2\nSUM:Errors: 1\n"
                     "***:**** END PREVIEW () ****\n"),
            std::string::npos)
      << log;
}

// The whole log of a one-way pair with delete, subdirs and types .doc. is compared line by line.
// The type list is logged in upper case, and skip.bin gets no line at all. old.doc is deleted from
// b_, and sub/b.doc, with equal times, is skipped. Entering sub logs its SYNC DIRS heading twice
// and repeats the governing rule as FND lines instead of RUL. Times of 100 s and 200 s show as
// 00:01:40.0 and 00:03:20.0.
TEST_F(SyncEngine, TheRunsLogComparedWhole) {
  writeFile(a_ + "/a.doc", "doc", 100);
  writeFile(a_ + "/skip.bin", "bin", 100);
  writeFile(a_ + "/sub/b.doc", "sub doc", 200);
  writeFile(b_ + "/sub/b.doc", "sub doc", 200);
  writeFile(b_ + "/old.doc", "old", 300);
  addPair(a_, b_, "S1-S2", "DS", ".doc.");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(logText(),
            "***:**** SYNC LOG () ****\n"
            "DIR:SYNC DIRS: " + a_ + " - " + b_ + "\n"
            "RUL:RULE: " + a_ + " ----> " + b_ + " <DELETE FROM DEST FILES NOT FOUND> <DO SUBDIRS> \n"
            "RUL:File types: .DOC.\n"
            "COP:COPY FILE: <" + a_ + "/a.doc - 2024.03.01 00:01:40.0 GMT -> " + b_ + "/a.doc>\n"
            "DEL:DELETE FILE: <" + b_ + "/old.doc>\n"
            "DIR:SYNC DIRS: " + a_ + "/sub - " + b_ + "/sub\n"
            "DIR:SYNC DIRS: " + a_ + "/sub - " + b_ + "/sub\n"
            "FND:RULE: " + a_ + " ----> " + b_ + " <DELETE FROM DEST FILES NOT FOUND> <DO SUBDIRS> \n"
            "FND:File types: .DOC.\n"
            "SKI:SKIPPED: <b.doc> <2024.03.01 00:03:20.0 GMT vs 2024.03.01 00:03:20.0 GMT>\n"
            "SUM:Files copied: 1\nSUM:Total files: 2\nSUM:Files deleted: 1\nSUM:Errors: 0\n"
            "***:**** END SYNC LOG () ****\n");
}

}  // namespace
