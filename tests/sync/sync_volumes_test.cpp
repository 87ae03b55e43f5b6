// Sync runs on real volumes: FAT and exFAT sticks through their FUSE
// drivers, bind mounts, links and small full tmpfs volumes. In every case no
// file's content is lost, on either side or outside the pair.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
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

// Bytes of no pattern, the same for the same seed.
std::string noise(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST_F(SyncRealVolumes, APairWhoseStickDoesNotAnswerIsPassedOverAsAnError) {
  synctest::FuseVolume stick(synctest::FuseVolume::Kind::Fat, temp_.path(), b_);
  if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
  writeFile(a_ + "/report.txt", "report", 200);
  const std::string other = temp_ / "other";
  fs::create_directories(other);
  addPair(a_, b_, "S1-S2", "S");
  addPair(a_, other, "S1-S2", "S");
  // The stick was shown a moment ago: the kernel still holds its root's
  // attributes and gives them without asking the driver.
  ASSERT_TRUE(fs::is_directory(b_));
  synctest::DriverResumer resumer;
  resumer.stop(stick.driverPid());
  ASSERT_TRUE(testsupport::waitUntil([&] { return synctest::isStopped(stick.driverPid()); }));
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  resumer.resume();
  EXPECT_EQ(lines("ERR"), (std::vector<std::string>{"ERR:SYNC DIRS: " + a_ + " - " + b_,
                                                    "ERR:a medium does not answer, the pair is passed over"}))
      << logText();
  // The other pair ran.
  EXPECT_EQ(summary(), "1 copied, 1 total, 0 deleted, 1 errors");
}

TEST_F(SyncRealVolumes, AMoveOfHundredsOfFilesOntoAStickKeepsEveryFileWholeWithItsTime) {
  // The FUSE FAT driver's rename of long names once gave a file bytes of no
  // source and left a stray entry, while the source was deleted.
  for (const auto kind : {synctest::FuseVolume::Kind::Fat, synctest::FuseVolume::Kind::ExFat}) {
    SCOPED_TRACE(kind == synctest::FuseVolume::Kind::Fat ? "FAT" : "exFAT");
    for (const std::string& folder : {a_, b_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    pairs_.RemoveAll();
    synctest::FuseVolume stick(kind, temp_.path(), b_);
    if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
    std::map<std::string, std::string> originals;
    std::map<std::string, int64_t> times;
    for (int folder = 0; folder < 4; ++folder) {
      for (int file = 0; file < 60; ++file) {
        const std::string name = 'd' + std::to_string(folder) + "/file" + std::to_string(file) + ".bin";
        originals[name] = noise(folder * 100 + file, 12000 + 97 * file);
        times[name] = 1000 + 7 * file + folder;  // odd seconds too: FAT keeps two-second steps
        writeFile(a_ + "/" + name, originals[name], times[name]);
      }
    }
    addPair(a_, b_, "S1-S2", "MS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(summary(), "240 copied, 240 total, 240 deleted, 0 errors") << logText();
    // Every file whole on the stick, nothing else there (no stray entry, no
    // temporary file), each with its source's time.
    EXPECT_TRUE(snapshot(a_).empty());
    const auto onStick = snapshot(b_);
    EXPECT_EQ(onStick.size(), originals.size());
    for (const auto& [name, content] : originals) {
      ASSERT_TRUE(onStick.count(name)) << name;
      EXPECT_TRUE(onStick.at(name) == content) << name;
      EXPECT_LE(std::abs(synctest::secondsOf(b_ + "/" + name) - times[name]), 2) << name;
    }
    // The same files back on the computer, with their times: a second run
    // both ways finds every pair of files the same.
    for (const auto& [name, content] : originals) writeFile(a_ + "/" + name, content, times[name]);
    pairs_.RemoveAll();
    addPair(a_, b_, "Newest", "S");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(summary(), "0 copied, 480 total, 0 deleted, 0 errors") << logText();
  }
}

// The files of an open folder with their contents, read through it (its
// mount may be gone from the mount table).
std::map<std::string, std::string> filesIn(int folder) {
  std::map<std::string, std::string> files;
  DIR* listing = ::fdopendir(::dup(folder));
  if (!listing) return files;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
    std::string content;
    char buffer[4096];
    for (ssize_t got; file >= 0 && (got = ::read(file, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
    if (file >= 0) ::close(file);
    files[name] = content;
  }
  ::closedir(listing);
  return files;
}

// An exFAT stick lazily unmounted during a Move (a desktop does so when the
// stick is pulled): after a copy is made, or as the next one begins. Every
// photo stays on the computer or on the stick (still read through a folder
// opened before it went), and nothing lands in the empty mount point.
TEST_F(SyncRealVolumes, AnExfatStickUnmountedDuringAMoveLeavesEveryFileOnOneSide) {
  for (const bool asACopyBegins : {false, true}) {
    SCOPED_TRACE(asACopyBegins ? "as the sixth copy begins" : "after the fifth copy");
    for (const std::string& folder : {a_, b_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    pairs_.RemoveAll();
    synctest::FuseVolume stick(synctest::FuseVolume::Kind::ExFat, temp_.path(), b_);
    if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
    const int stickRoot = ::open(b_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(stickRoot, 0);
    std::map<std::string, std::string> photos;
    for (int i = 0; i < 30; ++i) {
      const std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
      photos[name] = noise(i, 5000 + 31 * i);
      writeFile(a_ + "/" + name, photos[name], 1000 + 2 * i);
    }
    int begun = 0;
    files_.copiesMade = 0;
    files_.afterCopy = [&](int copies) {
      if (!asACopyBegins && copies == 5) ::umount2(b_.c_str(), MNT_DETACH);
    };
    files_.beforeCopy = [&](const std::string&) {
      if (asACopyBegins && ++begun == 6) ::umount2(b_.c_str(), MNT_DETACH);
    };
    addPair(a_, b_, "S1-S2", "MS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    files_.afterCopy = nullptr;
    files_.beforeCopy = nullptr;
    EXPECT_TRUE(snapshot(b_).empty()) << logText();
    std::map<std::string, std::string> everywhere = snapshot(a_);
    const auto onStick = filesIn(stickRoot);
    ::close(stickRoot);
    EXPECT_FALSE(onStick.empty());
    everywhere.insert(onStick.begin(), onStick.end());
    EXPECT_TRUE(everywhere == photos) << logText();
    EXPECT_TRUE(hasLine(lines("ERR"), "<" + b_ + "> the folder can no longer be reached")) << logText();
  }
}

TEST_F(SyncRealVolumes, NothingIsWrittenThroughAFolderThatLeadsIntoTheSourceOrOutOfThePair) {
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
       b_, "is a link that leads out of the pair, nothing copied into it nor deleted in it"},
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
    EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"keep.txt", "outside the pair"}}));
    EXPECT_TRUE(hasLine(lines("ERR"), c.error)) << logText();
  }
}

TEST_F(SyncRealVolumes, FoldersOfAStickSpelledInAnotherCaseAreCaughtAsNested) {
  // A stick takes "DOCS/INNER" for "docs/inner"; its FUSE driver gives each
  // spelling an inode number of its own.
  for (const auto kind : {synctest::FuseVolume::Kind::Fat, synctest::FuseVolume::Kind::ExFat}) {
    SCOPED_TRACE(kind == synctest::FuseVolume::Kind::Fat ? "FAT" : "exFAT");
    const std::string stickFolder = temp_ / "stick";
    fs::create_directories(stickFolder);
    pairs_.RemoveAll();
    synctest::FuseVolume stick(kind, temp_.path(), stickFolder);
    if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
    writeFile(stickFolder + "/docs/top.txt", "top", 200);
    writeFile(stickFolder + "/docs/inner/precious.txt", "precious", 100);
    const std::string inner = stickFolder + "/DOCS/INNER";
    EXPECT_TRUE(syncPairFoldersOverlap(stickFolder + "/docs", inner));
    addPair(stickFolder + "/docs", inner, "S1-S2", "DS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(stickFolder), (std::map<std::string, std::string>{{"docs/inner/precious.txt", "precious"},
                                                                         {"docs/top.txt", "top"}}));
    EXPECT_TRUE(hasLine(lines("ERR"), "the two folders are the same or one lies inside the other, the pair is not "
                                      "synchronised"))
        << logText();
  }
}

// Writes a file in place and sets its times back to those it had, as
// `touch -r` or `rsync --inplace -t` do.
void writeKeepingTimes(int fd, const std::string& content) {
  struct stat before {};
  ASSERT_EQ(::fstat(fd, &before), 0);
  EXPECT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  EXPECT_EQ(::futimens(fd, times), 0);
}

TEST_F(SyncRealVolumes, ASourceRewrittenInPlaceWithItsTimeKeptIsNotTakenNorMoved) {
  // A real writer rewrites a source while its copy is under way, or after
  // the copy and before the moved source is deleted; or it has opened the
  // source then, and writes only after the run. FAT and exFAT sticks keep no
  // change time of their own: it is their write time, set back too.
  enum class When { DuringTheCopy, BeforeTheDeletion };
  const struct {
    const char* name;
    std::optional<synctest::FuseVolume::Kind> stick;
    When when;
    bool writesLater;
  } cases[] = {
      {"this disk, during the copy", std::nullopt, When::DuringTheCopy, false},
      {"this disk, before the deletion", std::nullopt, When::BeforeTheDeletion, false},
      {"this disk, opened before the deletion", std::nullopt, When::BeforeTheDeletion, true},
      {"FAT stick, during the copy", synctest::FuseVolume::Kind::Fat, When::DuringTheCopy, false},
      {"FAT stick, before the deletion", synctest::FuseVolume::Kind::Fat, When::BeforeTheDeletion, false},
      {"FAT stick, opened during the copy", synctest::FuseVolume::Kind::Fat, When::DuringTheCopy, true},
      {"exFAT stick, during the copy", synctest::FuseVolume::Kind::ExFat, When::DuringTheCopy, false},
      {"exFAT stick, before the deletion", synctest::FuseVolume::Kind::ExFat, When::BeforeTheDeletion, false},
      {"exFAT stick, opened before the deletion", synctest::FuseVolume::Kind::ExFat, When::BeforeTheDeletion, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {a_, b_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    pairs_.RemoveAll();
    files_.duringCopy = nullptr;
    files_.afterRemove = nullptr;
    std::optional<synctest::FuseVolume> stick;
    if (c.stick) {
      stick.emplace(*c.stick, temp_.path(), a_);
      if (!stick->whyNot().empty()) GTEST_SKIP() << stick->whyNot();
    }
    const std::string big = a_ + "/big.bin", other = a_ + "/other.txt";
    const std::string first(4 << 20, 'A'), second(4 << 20, 'B');
    writeFile(big, first, 200);
    writeFile(other, "other", 200);
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, opened = false, runEnded = false;
    std::string path;
    std::thread writer([&] {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return asked; });
      const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY);
      opened = true;
      changed.notify_all();
      if (c.writesLater) changed.wait(lock, [&] { return runEnded; });
      if (fd >= 0) {
        writeKeepingTimes(fd, path == big ? second : std::string("OTHER"));
        ::close(fd);
      }
    });
    // Lets the writer open `path` and waits until it has (and, unless it
    // writes later, written); an empty path lets it go without writing.
    const auto letWriterAt = [&](const std::string& file) {
      std::unique_lock lock(mutex);
      if (asked) return;
      path = file;
      asked = true;
      changed.notify_all();
      changed.wait(lock, [&] { return opened; });
    };
    if (c.when == When::DuringTheCopy) {
      files_.duringCopy = [&](const std::string& source) {
        if (source == big) letWriterAt(big);
      };
    } else {
      // The first moved source's deletion comes after both copies.
      files_.afterRemove = [&](const std::string& removed) { letWriterAt(removed == big ? other : big); };
    }
    addPair(a_, b_, "S1-S2", "M");
    const SyncRunResult result = runSync();
    letWriterAt("");
    {
      std::lock_guard lock(mutex);
      runEnded = true;
    }
    changed.notify_all();
    writer.join();
    ASSERT_EQ(result.status, SyncRunResult::Status::Done);
    const auto inA = snapshot(a_), inB = snapshot(b_);
    ASSERT_EQ(inA.size(), 1u) << logText();
    const auto& [name, content] = *inA.begin();
    // The writer's content is kept; no copy holds a mix of both.
    EXPECT_EQ(content, name == "big.bin" ? second : std::string("OTHER")) << logText();
    if (c.when == When::DuringTheCopy) {
      EXPECT_EQ(inB, (std::map<std::string, std::string>{{"other.txt", "other"}}));
    } else {
      EXPECT_EQ(inB, (std::map<std::string, std::string>{{"big.bin", first}, {"other.txt", "other"}}));
      EXPECT_TRUE(hasLine(lines("ERR"), "changed since it was copied, not deleted")) << logText();
    }
    EXPECT_EQ(syncRunState().errors, 1) << logText();
  }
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
