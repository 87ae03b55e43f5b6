// A run where a stick goes away, holds fewer names or files than the
// computer, or entries can't be examined: every file stays whole on one
// side, and every file left behind is an ERR line, counted.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sync/sync_pair_list.h"
#include "tests/sync/sync_real_volumes.h"
#include "tests/sync/sync_run_fixture.h"

namespace {

using synctest::hasLine;
using synctest::readFile;
using synctest::snapshot;
using synctest::writeFile;
namespace fs = std::filesystem;

class SyncMedium : public synctest::SyncRunFixture {
 protected:
  // The ERR lines that tell one error each (a pair's heading line
  // "ERR:SYNC DIRS:" comes with the line that tells its error).
  std::vector<std::string> errorLines() {
    std::vector<std::string> found;
    for (const std::string& line : lines("ERR"))
      if (!line.starts_with("ERR:SYNC DIRS:")) found.push_back(line);
    return found;
  }
  void expectErrorsCounted() {
    EXPECT_EQ(static_cast<size_t>(syncRunState().errors), errorLines().size()) << logText();
  }
};

TEST_F(SyncMedium, AStickFileIsNotCopiedOntoOneOfTwoCaseTwinsOfTheComputer) {
  struct Case {
    const char* type;
    const char* options;
  };
  for (const Case& c : {Case{"S1-S2", "S"}, Case{"Newest", "S"}, Case{"S1-S2", "MS"}}) {
    SCOPED_TRACE(std::string(c.type) + " " + c.options);
    for (const std::string& folder : {a_, b_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    pairs_.RemoveAll();
    testsupport::EnvironmentOverride environment;
    synctest::playVfatStick(environment, temp_ / "volumes", a_);
    writeFile(a_ + "/NOTES.TXT", "from the stick", 300);
    writeFile(b_ + "/Notes.txt", "thesis outline", 100);
    writeFile(b_ + "/notes.txt", "shopping list", 100);
    addPair(a_, b_, c.type, c.options);
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(b_),
              (std::map<std::string, std::string>{{"Notes.txt", "thesis outline"}, {"notes.txt", "shopping list"}}));
    EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{"NOTES.TXT", "from the stick"}}));
    EXPECT_TRUE(hasLine(lines("ERR"), "<" + a_ +
                                          "/NOTES.TXT> several files opposite differ from it only in letter "
                                          "case, not copied"))
        << logText();
    EXPECT_EQ(syncRunState().filesCopied, 0);
    expectErrorsCounted();
  }
}

// The stick is taken out after the n-th copy: its mount is detached and the
// empty mount point stays, as a desktop does.
TEST_F(SyncMedium, AStickTakenOutDuringAMoveLeavesEveryFileOnOneSideAndStopsThePair) {
  struct Case {
    int copies;  // made before the stick goes
    bool ask;
  };
  for (const Case& c : {Case{2, false}, Case{5, true}, Case{7, false}}) {
    SCOPED_TRACE(std::to_string(c.copies) + (c.ask ? " with Ask" : ""));
    const std::string stick = temp_ / "stick";
    for (const std::string& folder : {a_, b_, stick}) fs::remove_all(folder);
    fs::create_directories(b_);
    pairs_.RemoveAll();
    boxes_.boxes.clear();
    std::map<std::string, std::string> photos;
    for (int i = 0; i < 10; ++i) {
      const std::string name = (i < 5 ? "" : "holiday/") + std::string("img") + std::to_string(i) + ".jpg";
      photos[name] = "photo " + std::to_string(i);
      writeFile(a_ + "/" + name, photos[name], 100 + i);
    }
    files_.copiesMade = 0;
    files_.afterCopy = [&](int copies) {
      if (copies != c.copies) return;
      fs::rename(b_, stick);
      fs::create_directory(b_);
    };
    addPair(a_, b_, "S1-S2", c.ask ? "AMS" : "MS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    files_.afterCopy = nullptr;
    // Nothing under the empty mount point; each photo on the computer or
    // on the stick, whole.
    EXPECT_TRUE(snapshot(b_).empty());
    auto onStick = snapshot(stick), onComputer = snapshot(a_);
    std::map<std::string, std::string> everywhere = onComputer;
    everywhere.insert(onStick.begin(), onStick.end());
    EXPECT_EQ(everywhere, photos);
    EXPECT_EQ(onStick.size(), static_cast<size_t>(c.copies));
    const std::string gone = "<" + b_ + "> the folder can no longer be reached";
    EXPECT_EQ(errorLines().size(), 1u) << logText();
    EXPECT_TRUE(hasLine(errorLines(), gone)) << logText();
    expectErrorsCounted();
    // With Ask, one box tells it, titled in words, and no box follows (no
    // question to delete a moved source whose copy went with the stick).
    std::vector<int> titles;
    for (const auto& box : boxes_.boxes)
      if (box.titleId == kTextSyncTitle || !titles.empty()) titles.push_back(box.titleId);
    EXPECT_EQ(titles, c.ask ? std::vector<int>{kTextSyncTitle} : std::vector<int>{});
  }
}

// The stick goes as a copy begins, after the engine last found its folder:
// the copy must not stay in the empty mount point, where it would be a file
// on the computer's own disk, and the stick could not be mounted there again.
TEST_F(SyncMedium, AStickTakenOutAsACopyBeginsLeavesNothingInItsMountPoint) {
  const std::string stick = temp_ / "stick";
  std::map<std::string, std::string> photos;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "img" + std::to_string(i) + ".jpg";
    photos[name] = "photo " + std::to_string(i);
    writeFile(a_ + "/" + name, photos[name], 100 + i);
  }
  int copies = 0;
  files_.beforeCopy = [&](const std::string&) {
    if (++copies != 2) return;
    fs::rename(b_, stick);
    fs::create_directory(b_);
  };
  addPair(a_, b_, "S1-S2", "MS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  files_.beforeCopy = nullptr;
  EXPECT_TRUE(snapshot(b_).empty()) << logText();
  std::map<std::string, std::string> everywhere = snapshot(a_);
  const auto onStick = snapshot(stick);
  everywhere.insert(onStick.begin(), onStick.end());
  EXPECT_EQ(everywhere, photos);
  EXPECT_TRUE(hasLine(errorLines(), "<" + b_ + "> the folder can no longer be reached")) << logText();
  expectErrorsCounted();
}

TEST_F(SyncMedium, AStickTakenOutAsAFolderIsMadeGetsNoFolderInItsMountPoint) {
  const std::string stick = temp_ / "stick";
  writeFile(a_ + "/holiday/img.jpg", "photo", 100);
  files_.beforeMakeFolders = [&](const std::string&) {
    fs::rename(b_, stick);
    fs::create_directory(b_);
  };
  addPair(a_, b_, "S1-S2", "MS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  files_.beforeMakeFolders = nullptr;
  EXPECT_TRUE(fs::is_empty(b_)) << logText();
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{"holiday/img.jpg", "photo"}}));
  EXPECT_TRUE(hasLine(errorLines(), "<" + b_ + "> the folder can no longer be reached")) << logText();
  expectErrorsCounted();
}

TEST_F(SyncMedium, AMovedSourceWhoseCopyIsGoneIsKept) {
  writeFile(a_ + "/one.txt", "one", 100);
  files_.afterCopy = [&](int) { fs::remove(b_ + "/one.txt"); };
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(a_ + "/one.txt"), "one");
  EXPECT_TRUE(hasLine(errorLines(), "<" + a_ + "/one.txt>: its copy is no longer on the destination")) << logText();
  expectErrorsCounted();
}

TEST_F(SyncMedium, EntriesThatCannotBeExaminedAreToldAndCounted) {
  writeFile(a_ + "/fine.txt", "fine", 100);
  writeFile(a_ + "/failing.txt", "on a failing stick", 100);
  writeFile(a_ + "/locked/report.doc", "in a folder read but not entered", 100);
  writeFile(b_ + "/unreadable.txt", "no source, not examined", 100);
  files_.examineFaults[a_ + "/failing.txt"] = EIO;
  files_.examineFaults[a_ + "/locked/report.doc"] = EACCES;
  files_.examineFaults[b_ + "/unreadable.txt"] = EIO;
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"fine.txt", "fine"},
                                                              {"unreadable.txt", "no source, not examined"}}));
  const std::vector<std::string> told = errorLines();
  EXPECT_TRUE(hasLine(told, "<" + a_ + "/failing.txt> cannot be examined (")) << logText();
  EXPECT_TRUE(hasLine(told, "<" + a_ + "/locked/report.doc> cannot be examined (")) << logText();
  EXPECT_TRUE(hasLine(told, "<" + b_ + "/unreadable.txt> cannot be examined (")) << logText();
  EXPECT_EQ(told.size(), 3u) << logText();
  expectErrorsCounted();
}

TEST_F(SyncMedium, WhatAStickRefusesIsToldByItsReason) {
  struct Case {
    const char* name;
    int fault;
    const char* told;
  };
  const Case cases[] = {
      {"a:b.txt", ENOENT, "its volume cannot hold this name"},  // exFAT's answer to ':'
      {"names-too-long.txt", kSyncNameRefused, "its volume cannot hold this name"},
      {"big.bin", ENOSPC, "its volume is full"},
      {"video.mkv", kSyncFileTooLarge, "the file is larger than its volume can hold (FAT32 holds files up to 4 GB)"},
  };
  for (const Case& c : cases) files_.copyFaults[b_ + "/" + c.name] = c.fault;
  for (const Case& c : cases) writeFile(a_ + "/" + c.name, c.name, 100);
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(a_).size(), std::size(cases));
  EXPECT_TRUE(snapshot(b_).empty());
  for (const Case& c : cases)
    EXPECT_TRUE(hasLine(errorLines(), "<" + b_ + "/" + c.name + "> " + c.told)) << c.name << "\n" << logText();
  EXPECT_FALSE(hasLine(lines("COP"), "MKDIR")) << logText();
  expectErrorsCounted();
}

// Sparse sources: what is refused is refused before a byte is written
// (writing 4 GiB onto a FAT stick takes minutes before its driver fails).
TEST_F(SyncMedium, AFileTheStickCannotHoldIsRefusedBeforeAnyByteIsWritten) {
  struct statvfs space {};
  ASSERT_EQ(::statvfs(b_.c_str(), &space), 0);
  struct Case {
    bool fatStick;
    uint64_t size;
    const char* told;
  };
  const Case cases[] = {
      {true, uint64_t{4} << 30, "the file is larger than its volume can hold (FAT32 holds files up to 4 GB)"},
      {false, static_cast<uint64_t>(space.f_bavail) * space.f_frsize + (uint64_t{1} << 30),
       "its volume is full (the file is larger than its free space)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    for (const std::string& folder : {a_, b_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    pairs_.RemoveAll();
    testsupport::EnvironmentOverride environment;
    if (c.fatStick) synctest::playVfatStick(environment, temp_ / "volumes", b_);
    const std::string big = a_ + "/video.mkv";
    writeFile(big, "", 100);
    if (::truncate(big.c_str(), static_cast<off_t>(c.size)) != 0)
      GTEST_SKIP() << "no sparse file of " << c.size << " bytes here";
    writeFile(a_ + "/small.txt", "small", 100);
    addPair(a_, b_, "S1-S2", "M");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"small.txt", "small"}}));
    EXPECT_EQ(fs::file_size(big), c.size);
    EXPECT_EQ(errorLines(),
              (std::vector<std::string>{"ERR:Error encountered: <" + b_ + "/video.mkv> " + c.told + ", not copied"}))
        << logText();
    expectErrorsCounted();
  }
}

TEST_F(SyncMedium, TheVolumeLabelAFatDriverShowsAsAFileIsLeftAlone) {
  testsupport::EnvironmentOverride environment;
  synctest::playVfatStick(environment, temp_ / "volumes", b_);  // labelled STICK
  writeFile(b_ + "/STICK", "", 100);
  writeFile(b_ + "/sub/STICK", "", 100);  // not in the root: a file like any other
  fs::create_directories(a_ + "/sub");
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"STICK", ""}}));
  pairs_.RemoveAll();
  addPair(a_, b_, "Newest", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_FALSE(fs::exists(a_ + "/STICK"));
}

TEST_F(SyncMedium, TheLabelOfARealFusefatStickIsLeftAlone) {
  // fusefat names only itself as its mount's source: the label is found
  // through what the driver serves.
  testsupport::EnvironmentOverride environment;
  environment.set("BRISVANE_VOLUMES", std::nullopt);
  synctest::FuseVolume stick(synctest::FuseVolume::Kind::Fat, temp_.path(), b_, "FATSTICK");
  if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
  ASSERT_TRUE(fs::exists(b_ + "/FATSTICK"));
  writeFile(b_ + "/old.txt", "old", 100);
  writeFile(a_ + "/new.txt", "new", 200);
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"FATSTICK", ""}, {"new.txt", "new"}})) << logText();
  EXPECT_EQ(summary(), "1 copied, 1 total, 1 deleted, 0 errors");
}

}  // namespace
