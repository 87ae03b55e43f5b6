// Sync runs on real volumes: FAT and exFAT sticks through their FUSE
// drivers, bind mounts, links and small full tmpfs volumes. In every case no
// file's content is lost, on either side or outside the pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "tests/sync/sync_real_volumes.h"
#include "tests/sync/sync_run_fixture.h"

namespace {

using synctest::readFile;
using synctest::snapshot;
using synctest::writeFile;
namespace fs = std::filesystem;

using synctest::hasLine;
using SyncRealVolumes = synctest::SyncRunFixture;

std::set<std::string> contents(const std::map<std::string, std::string>& files) {
  std::set<std::string> found;
  for (const auto& [name, content] : files) found.insert(content);
  return found;
}

TEST_F(SyncRealVolumes, FuseFatAndExfatSticksLoseNoFileToLetterCase) {
  const struct {
    const char* name;
    synctest::FuseVolume::Kind kind;
    const char* options;
    bool recognised;
  } cases[] = {{"FAT, delete", synctest::FuseVolume::Kind::Fat, "DS", true},
               {"FAT, move", synctest::FuseVolume::Kind::Fat, "MS", true},
               {"exFAT, delete", synctest::FuseVolume::Kind::ExFat, "DS", true},
               {"exFAT, move", synctest::FuseVolume::Kind::ExFat, "MS", true},
               // A volume whose folding is not found out: names it gives to
               // files the folder lists by others are not copied over.
               {"exFAT not recognised, move", synctest::FuseVolume::Kind::ExFat, "MS", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool exfat = c.kind == synctest::FuseVolume::Kind::ExFat;
    fs::remove_all(a_);
    fs::remove_all(b_);
    fs::create_directories(b_);
    pairs_.RemoveAll();
    synctest::FuseVolume stick(c.kind, temp_.path(), b_);
    if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
    // Its type's name ("fuseblk", "fuse.fusefat") says nothing: the volume
    // is asked, with a probe file while it is empty.
    EXPECT_FALSE(files_.tellsCaseApart(b_, true, nullptr));
    EXPECT_TRUE(snapshot(b_).empty());
    files_.unrecognisedVolumes.clear();
    if (!c.recognised) files_.unrecognisedVolumes.push_back(b_);

    writeFile(b_ + "/REPORT.TXT", "old report", 100);
    writeFile(a_ + "/report.txt", "new report", 200);
    writeFile(a_ + "/README.TXT", "upper readme", 200);
    writeFile(a_ + "/Readme.txt", "lower readme", 200);
    writeFile(a_ + "/Notes/one.txt", "note one", 200);
    writeFile(a_ + "/NOTES/two.txt", "note two", 200);
    writeFile(a_ + "/plain.txt", "plain", 200);
    if (exfat) {
      // One name on exFAT (σ and ς are both Σ there).
      writeFile(a_ + "/\xCE\xB1\xCF\x83.txt", "final sigma's twin", 200);  // ασ
      writeFile(a_ + "/\xCE\xB1\xCF\x82.txt", "final sigma", 200);         // ας
    }
    std::set<std::string> sourceContents = contents(snapshot(a_));
    addPair(a_, b_, "S1-S2", c.options);
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);

    const auto inA = snapshot(a_), inB = snapshot(b_);
    // Every source content is still somewhere, whole.
    std::set<std::string> now = contents(inA);
    now.merge(contents(inB));
    for (const std::string& content : sourceContents) EXPECT_TRUE(now.count(content)) << content;
    if (!c.recognised) continue;
    // The stick keeps its spelling; the fresh copy is not taken for a file
    // without source.
    const auto onStick = [&](const std::string& name) { return inB.count(name) ? inB.at(name) : "(missing)"; };
    EXPECT_EQ(onStick("REPORT.TXT"), "new report") << logText();
    EXPECT_EQ(onStick("plain.txt"), "plain");
    EXPECT_EQ(inB.size(), 2u);
    // The twins stay where they are, each told.
    EXPECT_EQ(inA.count("README.TXT") + inA.count("Readme.txt") + inA.count("Notes/one.txt") +
                  inA.count("NOTES/two.txt"),
              4u);
    EXPECT_EQ(lines("ERR").size(), exfat ? 6u : 4u) << logText();
  }
}

TEST_F(SyncRealVolumes, NothingIsDeletedThroughAFolderThatLeadsIntoTheSourceOrOutOfThePair) {
  const std::string reason = synctest::ownMountTable();
  const std::string outside = temp_ / "outside";
  struct Case {
    const char* name;
    bool mounts;                // needs a mount table of its own
    std::function<bool()> lay;  // false: the mount could not be made
    std::string sync2;
    const char* error;
  };
  std::vector<synctest::TestMount> mounts;
  const Case cases[] = {
      {"destination subfolder a link to another source folder", false,
       [&] {
         fs::create_symlink(a_ + "/y", b_ + "/x");
         return true;
       },
       b_, "the two folders are the same or one lies inside the other, the folders are not synchronised"},
      {"destination subfolder a link out of the pair", false,
       [&] {
         fs::create_symlink(outside, b_ + "/x");
         return true;
       },
       b_, "is a link that leads out of the pair, nothing deleted in it"},
      {"destination root a bind mount of a source subfolder", true,
       [&] {
         fs::create_directories(temp_ / "view");
         mounts.push_back(synctest::TestMount::bind(a_ + "/y", temp_ / "view"));
         return mounts.back().ok();
       },
       temp_ / "view", "the two folders are the same or one lies inside the other, the pair is not synchronised"},
      {"destination subfolder bound onto another source folder", true,
       [&] {
         fs::create_directories(b_ + "/x");
         mounts.push_back(synctest::TestMount::bind(a_ + "/y", b_ + "/x"));
         return mounts.back().ok();
       },
       b_, "the two folders are the same or one lies inside the other, the folders are not synchronised"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mounts.clear();
    for (const std::string& folder : {a_, b_, outside}) fs::remove_all(folder);
    fs::create_directories(b_);
    pairs_.RemoveAll();
    writeFile(a_ + "/x/new.txt", "new", 200);
    writeFile(a_ + "/y/precious1.txt", "precious 1", 100);
    writeFile(a_ + "/y/sub/precious2.txt", "precious 2", 100);
    writeFile(outside + "/keep.txt", "outside the pair", 100);
    if (c.mounts && !reason.empty()) GTEST_SKIP() << reason;
    ASSERT_TRUE(c.lay());
    addPair(a_, c.sync2, "S1-S2", "DS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    mounts.clear();
    EXPECT_EQ(readFile(a_ + "/y/precious1.txt"), "precious 1");
    EXPECT_EQ(readFile(a_ + "/y/sub/precious2.txt"), "precious 2");
    EXPECT_EQ(readFile(outside + "/keep.txt"), "outside the pair");
    EXPECT_TRUE(hasLine(lines("ERR"), c.error)) << logText();
  }
}

TEST_F(SyncRealVolumes, ASourceRewrittenInPlaceWithItsTimeKeptIsNotTakenNorMoved) {
  // A real writer rewrites the source in place while its copy is under way
  // and sets its write time back, as `touch -r` or `rsync --inplace -t` do.
  const std::string source = a_ + "/big.bin";
  const std::string first(4 << 20, 'A'), second(4 << 20, 'B');
  writeFile(source, first, 200);
  std::mutex mutex;
  std::condition_variable changed;
  bool copying = false, rewritten = false;
  std::thread writer([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return copying; });
    const int fd = ::open(source.c_str(), O_WRONLY);
    EXPECT_EQ(::pwrite(fd, second.data(), second.size(), 0), static_cast<ssize_t>(second.size()));
    const timespec times[2] = {{1709251200 + 200, 0}, {1709251200 + 200, 0}};
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    rewritten = true;
    changed.notify_all();
  });
  files_.duringCopy = [&](const std::string&) {
    std::unique_lock lock(mutex);
    copying = true;
    changed.notify_all();
    changed.wait(lock, [&] { return rewritten; });
  };
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  writer.join();
  EXPECT_EQ(readFile(source), second);  // the writer's content is kept
  EXPECT_FALSE(fs::exists(b_ + "/big.bin"));
  EXPECT_EQ(summary(), "0 copied, 1 total, 0 deleted, 1 errors");
}

TEST_F(SyncRealVolumes, AFullVolumeKeepsItsOldFileAndTheSourceAndAnUnwritableLogIsTold) {
  const std::string reason = synctest::ownMountTable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  const std::string logs = temp_ / "logs";
  fs::create_directories(logs);
  synctest::TestMount destination = synctest::TestMount::tmpfs(b_, "1m");
  synctest::TestMount logVolume = synctest::TestMount::tmpfs(logs, "64k");
  ASSERT_TRUE(destination.ok() && logVolume.ok());
  writeFile(a_ + "/big.bin", std::string(3 << 20, 'N'), 200);
  writeFile(b_ + "/big.bin", "the old file", 100);
  std::ofstream(logs + "/filler") << std::string(64 << 10, 'x');  // as much as fits

  addPair(a_, b_, "S1-S2", "M");
  const SyncRunResult result = runSync(false, logs + "/syncLog.txt");
  EXPECT_EQ(result.status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/big.bin"), "the old file");
  EXPECT_EQ(readFile(a_ + "/big.bin"), std::string(3 << 20, 'N'));
  EXPECT_EQ(syncRunState().errors, 1);
  EXPECT_TRUE(result.logIncomplete);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].titleId, kTextSyncTitle);
  EXPECT_EQ(boxes_.boxes[0].kind, 3);
}

}  // namespace
