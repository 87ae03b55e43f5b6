// The fault matrix of a sync run: in every case no file's content is lost.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sync/sync_log.h"
#include "tests/sync/sync_run_fixture.h"

namespace {

using synctest::readFile;
using synctest::snapshot;
using synctest::writeFile;
namespace fs = std::filesystem;

using SyncFaults = synctest::SyncRunFixture;

bool hasLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::vector<std::string> temporaries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (isSyncTemporaryName(entry.path().filename().string())) names.push_back(entry.path().string());
  return names;
}

TEST_F(SyncFaults, APairWithAMissingRootIsNotRunNorStamped) {
  writeFile(b_ + "/precious.txt", "keep me", 100);
  writeFile(temp_ / "c/other.txt", "other", 100);
  fs::create_directories(temp_ / "d");
  SyncFileRecord* missing = addPair(a_ + "/unplugged", b_, "S1-S2", "DS");
  SyncFileRecord* fine = addPair(temp_ / "c", temp_ / "d", "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/precious.txt"), "keep me");
  EXPECT_EQ(lines("ERR"), (std::vector<std::string>{"ERR:SYNC DIRS: " + a_ + "/unplugged - " + b_,
                                                    "ERR:<" + a_ + "/unplugged> is missing, the pair is not "
                                                    "synchronised"}));
  EXPECT_TRUE(missing->getLastSync().empty());
  EXPECT_FALSE(fine->getLastSync().empty());
  EXPECT_EQ(readFile(temp_ / "d/other.txt"), "other");
}

TEST_F(SyncFaults, NothingIsDeletedOppositeAnEmptySourceRoot) {
  // a/ is the empty mount point of a medium that is not mounted.
  writeFile(b_ + "/precious.txt", "keep me", 100);
  writeFile(b_ + "/sub/deep.txt", "keep me too", 100);
  addPair(a_, b_, "S1-S2", "DMS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_).size(), 2u);
  EXPECT_TRUE(hasLine(lines("ERR"), "the folder is empty (a medium not mounted?), nothing deleted opposite it"));
  EXPECT_EQ(syncRunState().filesDeleted, 0);
}

TEST_F(SyncFaults, NothingIsDeletedOppositeAFolderThatCannotBeListed) {
  writeFile(a_ + "/top.txt", "top", 100);
  writeFile(a_ + "/sub/s.txt", "s", 100);
  writeFile(b_ + "/sub/s.txt", "old s", 50);
  writeFile(b_ + "/sub/only-b.txt", "keep", 50);
  files_.listFaults[a_ + "/sub"] = EACCES;
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/top.txt"), "top");
  EXPECT_EQ(readFile(b_ + "/sub/s.txt"), "old s");
  EXPECT_EQ(readFile(b_ + "/sub/only-b.txt"), "keep");
  EXPECT_TRUE(hasLine(lines("ERR"), "ERR:Error encountered: <" + a_ + "/sub> "));
  EXPECT_EQ(syncRunState().errors, 1);
}

TEST_F(SyncFaults, APairWhoseFoldersNestIsNotRun) {
  writeFile(a_ + "/f.txt", "f", 100);
  fs::create_directories(a_ + "/backup/inner");
  fs::create_symlink(a_, temp_ / "link-to-a");
  const struct {
    std::string sync1, sync2;
  } cases[] = {{a_, a_ + "/backup"}, {a_ + "/backup", a_}, {a_, a_ + "/"}, {temp_ / "link-to-a/backup/inner", a_}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sync1 + " " + c.sync2);
    pairs_.RemoveAll();
    const auto before = snapshot(a_);
    SyncFileRecord* pair = addPair(c.sync1, c.sync2, "Newest", "S");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(a_), before);
    EXPECT_TRUE(hasLine(lines("ERR"), "the two folders are the same or one lies inside the other"));
    EXPECT_TRUE(pair->getLastSync().empty());
  }
}

TEST_F(SyncFaults, APairInsideAnotherGovernsItsOwnFolders) {
  writeFile(a_ + "/top.txt", "top", 100);
  writeFile(b_ + "/work/w.txt", "from b", 100);
  fs::create_directories(a_ + "/work");
  addPair(a_, b_, "S1-S2", "S");
  addPair(a_ + "/work", b_ + "/work", "S2-S1", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/top.txt"), "top");
  EXPECT_EQ(readFile(a_ + "/work/w.txt"), "from b");
  EXPECT_TRUE(hasLine(lines("RUL"), "RUL:RULE: " + a_ + "/work <---- " + b_ + "/work"));
}

TEST_F(SyncFaults, CaseTwinsOnAVfatDestination) {
  testsupport::EnvironmentOverride environment;
  std::ofstream(temp_ / "volumes") << b_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
  environment.set("BRISVANE_VOLUMES", temp_ / "volumes");
  writeFile(a_ + "/Report.txt", "new report", 200);
  writeFile(b_ + "/REPORT.TXT", "old report", 100);
  writeFile(a_ + "/x.txt", "lower", 200);
  writeFile(a_ + "/X.TXT", "upper", 200);
  writeFile(b_ + "/gone.txt", "without source", 100);
  addPair(a_, b_, "S1-S2", "DM");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  // The stick keeps its name for the file; the copy is never taken for a
  // file without source.
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"REPORT.TXT", "new report"}}));
  // The twins stay where they are; the moved file is gone from the source.
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{"X.TXT", "upper"}, {"x.txt", "lower"}}));
  EXPECT_EQ(lines("ERR").size(), 2u);
  EXPECT_TRUE(hasLine(lines("ERR"), "another file's name differs only in letter case, not copied"));
}

TEST_F(SyncFaults, AFileChangedOrRemovedWhileCopiedIsNeitherTakenNorMoved) {
  writeFile(a_ + "/changed.txt", "version 1", 200);
  writeFile(b_ + "/changed.txt", "version 0", 100);
  writeFile(a_ + "/removed.txt", "soon gone", 200);
  writeFile(a_ + "/calm.txt", "calm", 200);
  files_.duringCopy = [&](const std::string& source) {
    if (source.ends_with("changed.txt")) writeFile(source, "version 2!", 300);
    if (source.ends_with("removed.txt")) fs::rename(source, temp_ / "removed-elsewhere.txt");
  };
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(a_ + "/changed.txt"), "version 2!");
  EXPECT_EQ(readFile(b_ + "/changed.txt"), "version 0");
  EXPECT_FALSE(fs::exists(b_ + "/removed.txt"));
  EXPECT_EQ(readFile(b_ + "/calm.txt"), "calm");
  EXPECT_FALSE(fs::exists(a_ + "/calm.txt"));
  EXPECT_TRUE(temporaries(b_).empty());
  EXPECT_EQ(syncRunState().filesCopied, 1);
  EXPECT_EQ(syncRunState().errors, 2);
}

TEST_F(SyncFaults, AMovedSourceThatChangesAfterItsCopyIsKept) {
  writeFile(a_ + "/1.txt", "one", 200);
  writeFile(a_ + "/2.txt", "two", 200);
  // Both are copied before either is deleted. While the first deletion is
  // asked about, the user edits the other source.
  std::string edited;
  boxes_.onBox = [&] {
    if (!edited.empty() || boxes_.boxes.back().titleId != kTextDeleteFileTitle) return;
    edited = boxes_.boxes.back().text.ends_with("1.txt") ? a_ + "/2.txt" : a_ + "/1.txt";
    writeFile(edited, "edited", 400);
  };
  boxes_.answers = {{IDYES, false}, {IDYES, false}};
  addPair(a_, b_, "S1-S2", "AM");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"1.txt", "one"}, {"2.txt", "two"}}));
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{fs::path(edited).filename().string(), "edited"}}));
  EXPECT_TRUE(hasLine(lines("ERR"), "changed since it was copied, not deleted"));
  EXPECT_EQ(syncRunState().filesDeleted, 1);
}

TEST_F(SyncFaults, AFullDiskOrUnwritableTargetLeavesTheOldFileAndTheSource) {
  writeFile(a_ + "/full.txt", "new full", 200);
  writeFile(b_ + "/full.txt", "old full", 100);
  writeFile(a_ + "/locked.txt", "new locked", 200);
  writeFile(b_ + "/locked.txt", "old locked", 100);
  writeFile(a_ + "/fine.txt", "fine", 200);
  files_.copyFaults[b_ + "/full.txt"] = ENOSPC;
  files_.copyFaults[b_ + "/locked.txt"] = EACCES;
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{
                              {"fine.txt", "fine"}, {"full.txt", "old full"}, {"locked.txt", "old locked"}}));
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{"full.txt", "new full"}, {"locked.txt", "new locked"}}));
  EXPECT_EQ(summary(), "1 copied, 3 total, 1 deleted, 2 errors");
  EXPECT_EQ(lines("ERR").size(), 2u);
}

TEST(SyncCopyFile, AWriteThatFailsMidwayLeavesTheOldFileAndNoTemporary) {
  testsupport::TempFolder folder;
  writeFile(folder / "big", std::string(3 << 20, 'n'), 200);
  writeFile(folder / "dest", "old content", 100);
  SyncFileFacts facts;
  PosixSyncFileSystem files;
  ASSERT_EQ(files.probe(folder / "big", &facts), 0);
  // The process may write no file beyond 1 MiB: the copy fails part way,
  // as on a full disk.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit limit {}, saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit.rlim_cur = 1 << 20;
  limit.rlim_max = saved.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
  const int error = files.copyFile(folder / "big", folder / "dest", facts, nullptr);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(readFile(folder / "dest"), "old content");
  EXPECT_TRUE(temporaries(folder.path()).empty());
}

TEST_F(SyncFaults, CancelAtEachCheckPointLosesNothing) {
  const std::map<std::string, std::string> originalA = {
      {"1.txt", "one"}, {"2.txt", "two"}, {"sub/3.txt", "three"}, {"sub/deeper/4.txt", "four"}};
  bool finished = false;
  for (int cancelAt = 1; !finished && cancelAt < 60; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    fs::remove_all(a_);
    fs::remove_all(b_);
    fs::remove(pairsFile_);
    for (const auto& [name, content] : originalA) writeFile(a_ + "/" + name, content, 200);
    writeFile(b_ + "/2.txt", "old two", 100);
    pairs_.RemoveAll();
    SyncFileRecord* pair = addPair(a_, b_, "S1-S2", "MS");
    synctest::ProgressFactory progress(cancelAt);
    const SyncRunResult result = runSync();
    finished = !result.cancelled;
    // Every file of a/ is in a/ or, whole, in b/.
    const auto nowA = snapshot(a_), nowB = snapshot(b_);
    for (const auto& [name, content] : originalA) {
      const bool inA = nowA.count(name) && nowA.at(name) == content;
      const bool inB = nowB.count(name) && nowB.at(name) == content;
      EXPECT_TRUE(inA || inB) << name;
    }
    const bool newTwo = nowB.count("2.txt") && nowB.at("2.txt") == "two";
    EXPECT_TRUE(newTwo || nowB.at("2.txt") == "old two");
    EXPECT_TRUE(temporaries(b_).empty());
    if (result.cancelled) {
      EXPECT_TRUE(pair->getLastSync().empty());
      EXPECT_FALSE(fs::exists(pairsFile_));
      EXPECT_NE(logText().find("***:***Cancelled by user***\n"), std::string::npos);
      EXPECT_NE(logText().find("SUM:Files copied: "), std::string::npos);
    }
  }
  EXPECT_TRUE(finished);
}

TEST_F(SyncFaults, CancelInAQuestionBoxEndsTheRun) {
  writeFile(a_ + "/1.txt", "new", 200);
  writeFile(b_ + "/1.txt", "old", 100);
  writeFile(a_ + "/2.txt", "two", 200);
  SyncFileRecord* pair = addPair(a_, b_, "S1-S2", "A");
  boxes_.answers.push_back({IDCANCEL, false});
  const SyncRunResult result = runSync();
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(readFile(b_ + "/1.txt"), "old");
  EXPECT_TRUE(hasLine(lines("***"), "***:CANCELLED BY USER"));
  EXPECT_TRUE(pair->getLastSync().empty());
}

TEST_F(SyncFaults, ARunKilledMidCopyLeavesTheOldFileWholeAndTheNextRunNoTemporary) {
  writeFile(a_ + "/big.bin", std::string(4 << 20, 'N'), 200);
  writeFile(b_ + "/big.bin", "the old file", 100);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixSyncFileSystem files;
    SyncFileFacts facts;
    files.probe(a_ + "/big.bin", &facts);
    files.copyFile(a_ + "/big.bin", b_ + "/big.bin", facts, [&] {
      const char byte = 1;
      (void)!write(ready[1], &byte, 1);
      for (;;) pause();  // killed here, in the middle of the copy
    });
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readFile(b_ + "/big.bin"), "the old file");
  EXPECT_EQ(temporaries(b_).size(), 1u);

  addPair(a_, b_, "Newest", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_TRUE(temporaries(b_).empty());
  EXPECT_EQ(readFile(b_ + "/big.bin"), std::string(4 << 20, 'N'));
  EXPECT_EQ(summary(), "1 copied, 2 total, 0 deleted, 0 errors");
}

TEST_F(SyncFaults, NamesWithALessThanOrALineFeedAreOnePathEach) {
  writeFile(a_ + "/a", "source a", 100);
  writeFile(b_ + "/a", "source a", 100);
  writeFile(b_ + "/a<b.txt", "no source", 100);
  writeFile(b_ + "/x\ny.txt", "no source either", 100);
  writeFile(b_ + "/c<<d", "no source", 100);
  writeFile(a_ + "/p<q.txt", "copied", 100);
  addPair(a_, b_, "S1-S2", "D");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"a", "source a"}, {"p<q.txt", "copied"}}));
  EXPECT_EQ(snapshot(a_).size(), 2u);
  EXPECT_TRUE(hasLine(lines("DEL"), "DEL:DELETE FILE: <" + b_ + "/x\\x0Ay.txt>"));
  // Every line of the log is one entry with its tag.
  std::istringstream log(logText());
  for (std::string line; std::getline(log, line);)
    EXPECT_TRUE(std::regex_match(line, std::regex("(\\*\\*\\*|SUM|DIR|RUL|FND|COP|DEL|SKI|ERR):.*"))) << line;
}

}  // namespace
