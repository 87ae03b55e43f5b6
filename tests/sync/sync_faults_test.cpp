// The fault matrix of a sync run: in every case no file's content is lost.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sync/sync_log.h"
#include "sync/sync_medium_place.h"
#include "tests/sync/sync_run_fixture.h"

namespace {

using synctest::readFile;
using synctest::snapshot;
using synctest::writeFile;
namespace fs = std::filesystem;

using synctest::hasLine;
using SyncFaults = synctest::SyncRunFixture;

// Returns the full paths of entries directly inside folder whose names isSyncTemporaryName
// accepts. Subfolders are not searched, so callers check each folder where a copy was made.
std::vector<std::string> temporaries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (isSyncTemporaryName(entry.path().filename().string())) names.push_back(entry.path().string());
  return names;
}

// A pair whose source root does not exist is refused with a heading and one ERR line and gets no
// last-sync stamp, so its delete option never touches b_. The next pair in the list still runs and
// is stamped.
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

// An existing but empty source root makes a deleting pair delete nothing opposite it. This is
// logged as one ERR line, both b_ files survive, and filesDeleted stays 0.
TEST_F(SyncFaults, NothingIsDeletedOppositeAnEmptySourceRoot) {
  // a/ is the empty mount point of a medium that is not mounted.
  writeFile(b_ + "/precious.txt", "keep me", 100);
  writeFile(b_ + "/sub/deep.txt", "keep me too", 100);
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_).size(), 2u);
  EXPECT_TRUE(hasLine(lines("ERR"), "the folder is empty (a medium not mounted?), nothing deleted opposite it"));
  EXPECT_EQ(syncRunState().filesDeleted, 0);
}

// The written fstab marks a_/stick, b_/card and temp_/c as noauto mount points with nothing
// mounted. Folders at such places are not walked: b_/stick is not emptied opposite the empty
// a_/stick, and a_/card is not copied into b_/card. A pair whose destination root is temp_/c is
// refused and not stamped, while top.txt is still copied.
TEST_F(SyncFaults, AMountPointWithNothingMountedIsNoEmptyFolder) {
  // The mount table mounts volumes on a/stick, b/card and c/; none is
  // mounted.
  fs::create_directories(a_ + "/stick");
  writeFile(a_ + "/top.txt", "top", 100);
  writeFile(b_ + "/stick/photo.jpg", "keep me", 100);
  writeFile(b_ + "/stick/album/photo2.jpg", "keep me too", 100);
  writeFile(a_ + "/card/song.mp3", "song", 100);
  fs::create_directories(b_ + "/card");
  fs::create_directories(temp_ / "c");
  writeFile(temp_ / "d/x.txt", "x", 100);
  std::ofstream(temp_ / "fstab") << "# <file system> <mount point> <type>\nUUID=1 / ext4 defaults 0 1\n"
                                 << "/dev/sdb1 " << a_ << "/stick vfat noauto 0 0\n"
                                 << "/dev/sdd1 " << b_ << "/card vfat noauto 0 0\n"
                                 << "/dev/sdc1 " << temp_ / "c" << "/ exfat noauto 0 0\n";
  files_.setMountTableFile(temp_ / "fstab");
  addPair(a_, b_, "S1-S2", "DS");
  SyncFileRecord* unmounted = addPair(temp_ / "d", temp_ / "c", "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"stick/album/photo2.jpg", "keep me too"},
                                                               {"stick/photo.jpg", "keep me"},
                                                               {"top.txt", "top"}}));
  EXPECT_TRUE(snapshot(temp_ / "c").empty());
  EXPECT_TRUE(unmounted->getLastSync().empty());
  auto errors = lines("ERR");
  // The walk decides the order of these lines, so both lists are compared sorted; ERR:< sorts
  // before ERR:E and ERR:S.
  std::sort(errors.begin(), errors.end());
  const std::string found = "is where the system's mount table (" + temp_ / "fstab" + ") mounts a volume, with "
                            "nothing mounted";
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "ERR:<" + temp_ / "c" + "> " + found + ", the pair is not synchronised",
                        "ERR:Error encountered: <" + a_ + "/stick> " + found + ", the folders are not synchronised",
                        "ERR:Error encountered: <" + b_ + "/card> " + found + ", the folders are not synchronised",
                        "ERR:SYNC DIRS: " + temp_ / "d" + " - " + temp_ / "c"}));
}

// deviceOf replaces the real device lookup with a table. A folder is refused when it shares the
// device of a media top (/media, /run/media, /mnt) at a level where media are mounted. /media/usb1
// is on device 1 like /media, so it is refused, while /media/usb0 is on device 2, which shows
// something is mounted there. Under /run/media only the level below the user is such a place. A
// path missing from the table gives no verdict.
TEST(SyncMediumPlace, OnlyAnEmptyPlaceOfMediaOnTheVolumeOfItsTopIsRefused) {
  // Devices: 1 the system's disk, 2 a stick mounted at /media/usb0, 3 one
  // at /media/ann/STICK, 4 one at /mnt/card.
  const std::map<std::string, uint64_t> devices = {
      {"/media", 1},          {"/media/usb0", 2},       {"/media/usb0/backup", 2}, {"/media/usb1", 1},
      {"/media/ann", 1},      {"/media/ann/STICK", 3},  {"/media/ann/STICK/x", 3}, {"/media/ann/GONE", 1},
      {"/run/media", 1},      {"/run/media/ann", 1},    {"/run/media/ann/GONE", 1}, {"/mnt", 1},
      {"/mnt/backup", 1},     {"/mnt/backup/projects", 1}, {"/mnt/card", 4},     {"/home/ann/empty", 1},
      {"/home/ann", 1}};
  // Paths missing from the table give nullopt, as a failed lookup would.
  const SyncDeviceOf deviceOf = [&](const std::string& path) -> std::optional<uint64_t> {
    const auto it = devices.find(path);
    return it == devices.end() ? std::nullopt : std::optional<uint64_t>(it->second);
  };
  // The expected text names the media top, not the refused folder.
  const auto onTheVolumeOf = [](const std::string& top) {
    return "an empty folder on the volume of " + top + ", where media are mounted, with nothing mounted on it";
  };
  const struct {
    const char* folder;
    std::string found;  // empty: not refused
  } cases[] = {
      {"/media/usb0", ""},                     // a one-level mount, mounted
      {"/media/usb0/backup", ""},              // a folder on it
      {"/media/usb1", onTheVolumeOf("/media")},  // its stick out
      {"/media/ann/STICK", ""},
      {"/media/ann/STICK/x", ""},
      {"/media/ann/GONE", onTheVolumeOf("/media")},
      {"/run/media/ann/GONE", onTheVolumeOf("/run/media")},
      {"/run/media/ann", ""},                  // the user's level, no medium's
      {"/mnt/backup", onTheVolumeOf("/mnt")},  // may be a medium's place: told as what it is
      {"/mnt/backup/projects", ""},            // a plain folder below it
      {"/mnt/card", ""},
      {"/home/ann/empty", ""},
      {"/media/unknown", ""},                  // can't be told
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(unmountedMediumPlace(c.folder, deviceOf), c.found);
  }
}

// An EACCES listing error injected for a_/sub stops that one folder only. top.txt is still copied,
// nothing in b_/sub is replaced or deleted, and the run counts exactly one error.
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

// Each case pairs a_ with a folder inside it, with itself spelled with a final slash, or with a
// folder reached through a symlink into a_. Every case is refused before any file moves, and the
// pair is not stamped.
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

// The same nesting check runs on subfolders met during the walk. b_/docs is a link into
// a_/docs/inner, so that folder pair is refused with a heading and one ERR line. a_ stays
// unchanged, and top.txt is still copied.
TEST_F(SyncFaults, ASubfolderLinkedIntoTheOtherSideIsNotSynchronised) {
  // b/docs leads into a/docs: deleting in it what a/docs lacks would take
  // a/docs/inner's files before the walk got to copy them.
  writeFile(a_ + "/docs/f.txt", "f", 100);
  writeFile(a_ + "/docs/inner/g.txt", "g", 100);
  writeFile(a_ + "/top.txt", "top", 100);
  fs::create_symlink(a_ + "/docs/inner", b_ + "/docs");
  const auto before = snapshot(a_);
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(a_), before);
  EXPECT_EQ(readFile(b_ + "/top.txt"), "top");
  EXPECT_EQ(lines("ERR"), (std::vector<std::string>{"ERR:SYNC DIRS: " + a_ + "/docs - " + b_ + "/docs",
                                                    "ERR:the two folders are the same or one lies inside the other, "
                                                    "the folders are not synchronised"}));
}

// The test runs in a forked child so that the private mount namespace and the bind mount go away
// with it. The child reports by exit code: 0 for the expected refusal, 1 otherwise, and 77 when it
// may not make a mount table of its own, which the parent turns into a skip.
TEST_F(SyncFaults, AFolderShownTwiceByABindMountIsCaughtAsNested) {
  writeFile(a_ + "/f.txt", "f", 100);
  fs::create_directories(a_ + "/backup");
  fs::create_directories(temp_ / "view");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A mount table of the child's own: "view" shows a/ a second time.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(a_.c_str(), (temp_ / "view").c_str(), nullptr, MS_BIND, nullptr) != 0)
      _exit(77);
    SyncFileRecord* pair = addPair(temp_ / "view", a_ + "/backup", "S1-S2", "S");
    const bool done = runSync().status == SyncRunResult::Status::Done;
    const bool refused = hasLine(lines("ERR"), "the two folders are the same or one lies inside the other");
    // _exit ends the child without running atexit handlers or flushing stdio, leaving those to the
    // parent's own exit.
    _exit(done && refused && snapshot(a_ + "/backup").empty() && pair->getLastSync().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount table of its own for a test here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A pair nested inside another's folders governs there. The inner S2-S1 pair fills a_/work from
// b_/work while the outer pair copies top.txt, and the inner pair's RUL line shows the <----
// arrow.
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

// For as long as environment lives, playVfatStick makes b_ read as a case-folding vfat volume.
// Report.txt overwrites REPORT.TXT under the stick's spelling, and that file is not taken for one
// without a source. The twins x.txt and X.TXT are both refused, giving two ERR lines, and
// gone.txt, which has no source, is deleted.
TEST_F(SyncFaults, CaseTwinsOnAVfatDestination) {
  testsupport::EnvironmentOverride environment;
  synctest::playVfatStick(environment, temp_ / "volumes", b_);
  writeFile(a_ + "/Report.txt", "new report", 200);
  writeFile(b_ + "/REPORT.TXT", "old report", 100);
  writeFile(a_ + "/x.txt", "lower", 200);
  writeFile(a_ + "/X.TXT", "upper", 200);
  writeFile(b_ + "/gone.txt", "without source", 100);
  addPair(a_, b_, "S1-S2", "D");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  // The stick keeps its name for the file; the copy is never taken for a
  // file without source.
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"REPORT.TXT", "new report"}}));
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{
                              {"Report.txt", "new report"}, {"X.TXT", "upper"}, {"x.txt", "lower"}}));
  EXPECT_EQ(lines("ERR").size(), 2u);
  EXPECT_TRUE(hasLine(lines("ERR"), "another file's name differs only in letter case, not copied"));
}

// On the stick, the folder twins Docs and docs are refused whole, each with its own ERR line, and
// so are the two non-ASCII file twins, making four lines. With move on, only plain.txt is copied
// and leaves a_; everything refused stays in a_.
TEST_F(SyncFaults, CaseTwinFoldersAndNonAsciiTwinsOnAVfatDestination) {
  testsupport::EnvironmentOverride environment;
  synctest::playVfatStick(environment, temp_ / "volumes", b_);
  writeFile(a_ + "/Docs/1.txt", "one", 200);
  writeFile(a_ + "/docs/2.txt", "two", 200);
  writeFile(a_ + "/\xC3\x89t\xC3\xA9.txt", "upper", 200);  // Été
  writeFile(a_ + "/\xC3\xA9t\xC3\xA9.txt", "lower", 200);  // été
  writeFile(a_ + "/plain.txt", "plain", 200);
  const auto before = snapshot(a_);
  addPair(a_, b_, "S1-S2", "MS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"plain.txt", "plain"}}));
  auto left = before;
  left.erase("plain.txt");
  EXPECT_EQ(snapshot(a_), left);
  EXPECT_TRUE(hasLine(lines("ERR"), "ERR:Error encountered: <" + a_ +
                                        "/Docs> another name differs only in letter case, folder not copied"));
  EXPECT_TRUE(hasLine(lines("ERR"), "ERR:Error encountered: <" + a_ +
                                        "/docs> another name differs only in letter case, folder not copied"));
  EXPECT_EQ(lines("ERR").size(), 4u);
}

// Each case rebuilds both trees and makes either a_ or b_ the stick. In every case b_'s DOCS/INNER
// receives a_'s files without a second folder being made. Newest also brings b_'s files back into
// a_'s own spelling, docs/Inner, and no ERR line may appear.
TEST_F(SyncFaults, ASubfolderSpelledInAnotherCaseIsWalkedAsTheOtherSidesFolder) {
  // Where either side's volume doesn't tell case apart, a subfolder of the
  // other spelling is that side's folder: it is never made a second time,
  // whichever side folds and whichever way the pair goes.
  const struct {
    const char* name;
    bool stickIsA;
    const char* type;
  } cases[] = {{"vfat destination, Newest", false, "Newest"},
               {"vfat destination, one way", false, "S1-S2"},
               {"vfat source, one way", true, "S1-S2"},
               {"vfat source, Newest", true, "Newest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(a_);
    fs::remove_all(b_);
    pairs_.RemoveAll();
    testsupport::EnvironmentOverride environment;
    synctest::playVfatStick(environment, temp_ / "volumes", c.stickIsA ? a_ : b_);
    writeFile(a_ + "/docs/new-in-a.txt", "from a", 200);
    writeFile(a_ + "/docs/Inner/deep-a.txt", "deep a", 200);
    writeFile(b_ + "/DOCS/old-in-b.txt", "from b", 100);
    writeFile(b_ + "/DOCS/INNER/deep-b.txt", "deep b", 100);
    addPair(a_, b_, c.type, "S");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    std::map<std::string, std::string> inB = {{"DOCS/old-in-b.txt", "from b"},
                                              {"DOCS/new-in-a.txt", "from a"},
                                              {"DOCS/INNER/deep-b.txt", "deep b"},
                                              {"DOCS/INNER/deep-a.txt", "deep a"}};
    EXPECT_EQ(snapshot(b_), inB);
    std::map<std::string, std::string> inA = {{"docs/new-in-a.txt", "from a"}, {"docs/Inner/deep-a.txt", "deep a"}};
    if (std::string(c.type) == "Newest") {
      inA["docs/old-in-b.txt"] = "from b";
      inA["docs/Inner/deep-b.txt"] = "deep b";
    }
    EXPECT_EQ(snapshot(a_), inA);
    EXPECT_TRUE(lines("ERR").empty()) << logText();
  }
}

// a_ folds case and b_ does not, and both docs and Docs in b_ match DOCS. Because the walk cannot
// tell which one DOCS is, it skips the folder with one ERR line and, despite delete, removes
// nothing in b_.
TEST_F(SyncFaults, ASubfolderThatSeveralFoldersOppositeMatchIsNotWalked) {
  // a/ is a stick; b/ tells case apart and has two folders DOCS could be.
  testsupport::EnvironmentOverride environment;
  synctest::playVfatStick(environment, temp_ / "volumes", a_);
  writeFile(a_ + "/DOCS/x.txt", "x", 200);
  writeFile(b_ + "/docs/1.txt", "one", 100);
  writeFile(b_ + "/Docs/2.txt", "two", 100);
  addPair(a_, b_, "S1-S2", "DS");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"Docs/2.txt", "two"}, {"docs/1.txt", "one"}}));
  EXPECT_EQ(lines("ERR"), (std::vector<std::string>{"ERR:Error encountered: <" + a_ +
                                                    "/DOCS> several folders opposite differ from it only in letter "
                                                    "case, folder not copied"}));
}

// Only b_/stick folds case, so the twins R.txt and r.txt both reach disk/ but neither reaches
// stick/. Each twin gets its own ERR line naming the a_ source.
TEST_F(SyncFaults, CaseIsJudgedPerFolderByTheVolumeItLiesOn) {
  // b/stick plays a vfat stick mounted below b/, which tells case apart.
  files_.foldingVolumes = {b_ + "/stick"};
  fs::create_directories(b_ + "/stick");
  for (const char* folder : {"/stick", "/disk"}) {
    writeFile(a_ + folder + "/R.txt", "upper", 200);
    writeFile(a_ + folder + "/r.txt", "lower", 200);
  }
  addPair(a_, b_, "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"disk/R.txt", "upper"}, {"disk/r.txt", "lower"}}));
  EXPECT_EQ(lines("ERR").size(), 2u);
  EXPECT_TRUE(hasLine(lines("ERR"), "<" + a_ + "/stick/R.txt> another file's name differs only in letter case"));
}

// tellsCaseApart follows a symlink to the volume it leads to: link and link/sub are judged by the
// stick, while the temp folder itself tells case apart.
TEST(SyncVolumes, ALinkedFolderIsJudgedByTheVolumeItLeadsTo) {
  testsupport::TempFolder temp;
  fs::create_directories(temp / "stick/sub");
  fs::create_symlink(temp / "stick", temp / "link");
  testsupport::EnvironmentOverride environment;
  synctest::playVfatStick(environment, temp / "volumes", temp / "stick");
  PosixSyncFileSystem files;
  EXPECT_FALSE(files.tellsCaseApart(temp / "link", false, nullptr));
  EXPECT_FALSE(files.tellsCaseApart(temp / "link/sub", false, nullptr));
  EXPECT_TRUE(files.tellsCaseApart(temp.path(), false, nullptr));
}

TEST_F(SyncFaults, AVolumeThatMatchesNamesByRulesOfItsOwnLosesNoFile) {
  // On b/ "alias.txt" leads to the file listed as "ALIAS.TXT", and "two.txt"
  // to "one.txt" (rules the program doesn't know).
  writeFile(b_ + "/ALIAS.TXT", "old", 100);
  writeFile(a_ + "/alias.txt", "new", 200);
  writeFile(a_ + "/one.txt", "first", 200);
  writeFile(a_ + "/two.txt", "second", 200);
  files_.sameFile[b_ + "/alias.txt"] = b_ + "/ALIAS.TXT";
  files_.sameFile[b_ + "/two.txt"] = b_ + "/one.txt";
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  // Whichever of one.txt and two.txt came first is copied and moved; the
  // other stays in a/.
  const auto nowA = snapshot(a_), nowB = snapshot(b_);
  ASSERT_EQ(nowA.size(), 1u);
  ASSERT_EQ(nowB.size(), 2u);
  EXPECT_EQ(nowB.at("ALIAS.TXT"), "new");
  EXPECT_EQ((std::set<std::string>{nowA.begin()->second, nowB.at("one.txt")}),
            (std::set<std::string>{"first", "second"}));
  // The name left in a_ is the refused one, and it appears on both sides of the expected ERR line.
  const std::string second = nowA.begin()->first;
  EXPECT_EQ(lines("ERR"), (std::vector<std::string>{"ERR:Error encountered: <" + b_ + "/" + second +
                                                    "> written by this run under another name (<" + a_ + "/" +
                                                    second + "> not copied)"}));
}

// The hooks act as the user at the worst moments: each copy finds its destination written
// meanwhile, and orphan.txt is edited while its deletion is being asked. Although both answers are
// Yes, the run notices every change and keeps the user's version. No copy lands and nothing is
// deleted, giving three ERR lines.
TEST_F(SyncFaults, ADestinationTheUserChangesMeanwhileIsLeftAsItIs) {
  writeFile(a_ + "/edited.txt", "new", 200);
  writeFile(b_ + "/edited.txt", "old", 100);
  writeFile(a_ + "/made.txt", "new", 200);
  writeFile(b_ + "/orphan.txt", "no source", 100);
  // While a copy is made the user edits its destination, or makes one.
  files_.duringCopy = [&](const std::string& source) {
    // The same write hits each copy made, so edited.txt and made.txt both end as the user's text
    // at 300 s.
    writeFile(b_ + "/" + fs::path(source).filename().string(), "the user's", 300);
  };
  // While the deletion is asked about, the user edits the file.
  boxes_.onBox = [&] {
    if (boxes_.boxes.back().titleId == kTextDeleteFileTitle) writeFile(b_ + "/orphan.txt", "edited", 300);
  };
  boxes_.answers = {{IDYES, false}, {IDYES, false}};  // overwrite edited.txt, delete orphan.txt
  addPair(a_, b_, "S1-S2", "AD");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{
                              {"edited.txt", "the user's"}, {"made.txt", "the user's"}, {"orphan.txt", "edited"}}));
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{"edited.txt", "new"}, {"made.txt", "new"}}));
  auto errors = lines("ERR");
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors,
            (std::vector<std::string>{
                "ERR:Error encountered: <" + b_ + "/edited.txt> changed while the copy was made, not overwritten",
                "ERR:Error encountered: <" + b_ + "/made.txt> changed while the copy was made, not overwritten",
                "ERR:Error encountered<" + b_ + "/orphan.txt>: changed since its folder was listed, not deleted"}));
  // Total 2 is the two source files; neither counts as copied, since each copy was held back.
  EXPECT_EQ(summary(), "0 copied, 2 total, 0 deleted, 3 errors");
}

// Delete together with move is refused at the first run only. The pair's delete flag is turned off
// and saved, so the second run neither reports it again nor deletes photo.jpg and keep/inner.txt,
// which by then exist in b_ only.
TEST_F(SyncFaults, MoveWithDeleteLosesNoMovedFileOverTwoRuns) {
  // A pairs file may hold both ticks: each moved file is in b/ only, and a
  // deleting pass would take it from there at the next run.
  writeFile(a_ + "/photo.jpg", "photo", 200);
  writeFile(a_ + "/keep/inner.txt", "inner", 200);
  writeFile(b_ + "/only-b.txt", "only in b", 100);
  SyncFileRecord* pair = addPair(a_, b_, "S1-S2", "DMS");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{
                                {"keep/inner.txt", "inner"}, {"only-b.txt", "only in b"}, {"photo.jpg", "photo"}}));
    EXPECT_TRUE(snapshot(a_).empty());
    // Dropped in the pair at the first run, and saved so.
    EXPECT_EQ(hasLine(lines("ERR"), "ERR:<DELETE FROM DEST FILES NOT FOUND> incompatible with move option, "
                                    "delete option ignored"),
              run == 1)
        << logText();
  }
  EXPECT_FALSE(pair->isPermitDelete());
  EXPECT_TRUE(pair->isMoveFiles());
  // A fresh store loaded from the pairs file shows the dropped option was written to disk, not
  // just changed in memory.
  SyncFileListStore stored;
  stored.load(pairsFile_);
  ASSERT_NE(stored.pairAt(0), nullptr);
  EXPECT_FALSE(stored.pairAt(0)->isPermitDelete());
}

// Each order is tried over two runs: mover listed first, deleting pair listed first, and mover
// unticked before run 2. In every run the server-to-pc pair deletes stale.txt but nothing in
// pc/inbox, with one ERR line naming that folder. The photo moved there therefore survives both
// runs.
TEST_F(SyncFaults, NothingIsDeletedWhereAnotherPairMovesFilesTo) {
  // One pair moves the camera's photos into pc/inbox; another mirrors the
  // server into pc, deleting what the server lacks. A moved photo is in
  // pc/inbox only: deleted there at the next run, it would be gone.
  const std::string camera = temp_ / "camera", server = temp_ / "server", pc = temp_ / "pc";
  // The moving pair protects its folder also on the days it is unticked:
  // the photos it moved before are there only.
  const struct {
    const char* name;
    bool moverFirst;
    bool moverUntickedLater;
  } cases[] = {{"the moving pair first", true, false},
               {"the deleting pair first", false, false},
               {"the moving pair unticked at the second run", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {camera, server, pc}) fs::remove_all(folder);
    pairs_.RemoveAll();
    writeFile(camera + "/photo.jpg", "photo", 200);
    writeFile(server + "/plan.txt", "plan", 200);
    writeFile(server + "/inbox/sorted.jpg", "sorted", 200);
    writeFile(pc + "/stale.txt", "stale", 100);
    fs::create_directories(pc + "/inbox");
    SyncFileRecord* mover = nullptr;
    const auto addMover = [&] { mover = addPair(camera, pc + "/inbox", "S1-S2", "MS"); };
    if (c.moverFirst) addMover();
    addPair(server, pc, "S1-S2", "DS");
    if (!c.moverFirst) addMover();
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      // Unticking the mover must not lift the protection of the folder it moves files into.
      if (run == 2 && c.moverUntickedLater) mover->setSelected(false);
      ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
      // Deleted where no pair moves to; kept where one does.
      EXPECT_EQ(snapshot(pc), (std::map<std::string, std::string>{
                                  {"inbox/photo.jpg", "photo"}, {"inbox/sorted.jpg", "sorted"}, {"plan.txt", "plan"}}))
          << logText();
      EXPECT_TRUE(snapshot(camera).empty());
      EXPECT_TRUE(hasLine(lines("ERR"), "<" + pc + "/inbox> another pair moves files into it, nothing deleted in it"))
          << logText();
    }
  }
}

// The two deleting pairs both target b_, and each would delete the other's copies. The run detects
// the overlap, copies both files and deletes nothing in b_, logging the same ERR line once per
// pair on every run.
TEST_F(SyncFaults, TwoDeletingPairsIntoOneFolderAreToldTheyOverlap) {
  // Each would delete what the other copied, every other run.
  const std::string reports = temp_ / "reports", notes = temp_ / "notes";
  writeFile(reports + "/report.txt", "report", 200);
  writeFile(notes + "/note.txt", "note", 200);
  addPair(reports, b_, "S1-S2", "DS");
  addPair(notes, b_, "S1-S2", "DS");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"note.txt", "note"}, {"report.txt", "report"}}))
        << logText();
    EXPECT_EQ(lines("ERR"), std::vector<std::string>(2, "ERR:Error encountered: <" + b_ +
                                                            "> another pair copies files into it from another "
                                                            "folder (the pairs overlap), nothing deleted in it"))
        << logText();
    EXPECT_EQ(syncRunState().filesDeleted, 0);
  }
}

// Overlap is judged by file types. .TXT. and .MD. share none, so each pair deletes its own old
// file. .MD.TXT. or .*. meets .TXT., so nothing is deleted, both old files stay, and each pair
// logs one ERR line.
TEST_F(SyncFaults, PairsIntoOneFolderOverlapOnlyWhereTheirFileTypesMeet) {
  // Each pair deletes only files of its own types: pairs of types apart
  // share a folder without touching each other's files.
  const std::string reports = temp_ / "reports", notes = temp_ / "notes";
  const struct {
    const char* reportTypes;
    const char* noteTypes;
    bool overlap;
  } cases[] = {{".TXT.", ".MD.", false}, {".TXT.", ".MD.TXT.", true}, {".TXT.", ".*.", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reportTypes) + " " + c.noteTypes);
    for (const std::string& folder : {reports, notes, b_}) fs::remove_all(folder);
    pairs_.RemoveAll();
    writeFile(reports + "/report.txt", "report", 200);
    writeFile(notes + "/note.md", "note", 200);
    writeFile(b_ + "/old.txt", "old", 100);
    writeFile(b_ + "/old.md", "old", 100);
    addPair(reports, b_, "S1-S2", "DS", c.reportTypes);
    addPair(notes, b_, "S1-S2", "DS", c.noteTypes);
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    std::map<std::string, std::string> expected = {{"note.md", "note"}, {"report.txt", "report"}};
    if (c.overlap) expected.insert({{"old.md", "old"}, {"old.txt", "old"}});
    EXPECT_EQ(snapshot(b_), expected) << logText();
    EXPECT_EQ(lines("ERR").size(), c.overlap ? 2u : 0u) << logText();
  }
}

// A destination that already holds the moved file is judged by content, not by size and time
// alone. If it holds the source's bytes, the move finishes by deleting the source; otherwise the
// source stays, with one ERR line. new.jpg moves in both cases, so the summary shows 2 or 1
// deletions.
TEST_F(SyncFaults, AMoveCutShortCompletesAtTheNextRun) {
  // The copy is on the destination, the source still there: the stick was
  // pulled before the move's deletions.
  const struct {
    const char* name;
    const char* onDestination;
    bool sourceGoes;
  } cases[] = {{"the copy holds the source's bytes", "photo", true},
               {"same size and time, other bytes", "PHOTO", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {a_, b_}) fs::remove_all(folder);
    pairs_.RemoveAll();
    writeFile(a_ + "/photo.jpg", "photo", 200);
    writeFile(b_ + "/photo.jpg", c.onDestination, 200);
    writeFile(a_ + "/new.jpg", "new", 200);
    addPair(a_, b_, "S1-S2", "MS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"new.jpg", "new"}, {"photo.jpg", c.onDestination}}));
    using Files = std::map<std::string, std::string>;
    const Files sourceLeft = c.sourceGoes ? Files() : Files{{"photo.jpg", "photo"}};
    EXPECT_EQ(snapshot(a_), sourceLeft);
    EXPECT_EQ(lines("ERR"), c.sourceGoes ? std::vector<std::string>{}
                                         : std::vector<std::string>{"ERR:Error encountered<" + a_ +
                                                                    "/photo.jpg>: <" + b_ +
                                                                    "/photo.jpg> has its size and time but other "
                                                                    "content, not moved"})
        << logText();
    EXPECT_EQ(summary(),
              c.sourceGoes ? "1 copied, 2 total, 2 deleted, 0 errors" : "1 copied, 2 total, 1 deleted, 1 errors");
  }
}

// afterCopy runs after each copy with the running count, and after the first copy it swaps b_/docs
// for a link to outside. The later writes under docs must notice the link and put nothing into
// outside, neither copy, temporary nor folder. docs.kept holds the one earlier copy, and the two
// refused files give two ERR lines.
TEST_F(SyncFaults, AFolderSwappedForALinkDuringAPassLeadsNoWriteOutOfThePair) {
  // Another user of a shared destination swaps its folder for a link to a
  // folder of his own between two copies of one pass.
  const std::string outside = temp_ / "outside";
  fs::create_directories(outside);
  writeFile(a_ + "/docs/one.txt", "one", 200);
  writeFile(a_ + "/docs/two.txt", "two", 200);
  writeFile(a_ + "/docs/new/three.txt", "three", 200);
  fs::create_directories(b_ + "/docs");
  files_.afterCopy = [&](int copies) {
    if (copies != 1) return;
    fs::rename(b_ + "/docs", b_ + "/docs.kept");
    fs::create_symlink(outside, b_ + "/docs");
  };
  addPair(a_, b_, "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  // The hook is cleared before the locals it captures by reference go out of scope.
  files_.afterCopy = nullptr;
  // Neither a copy, nor a temporary, nor a folder made through the link.
  EXPECT_TRUE(fs::is_empty(outside)) << logText();
  EXPECT_EQ(snapshot(b_ + "/docs.kept").size(), 1u);
  int told = 0;
  for (const std::string& line : lines("ERR"))
    told += line.find("a folder on its way is now a link") != std::string::npos;
  EXPECT_EQ(told, 2) << logText();
  EXPECT_EQ(summary(), "1 copied, 3 total, 0 deleted, 2 errors");
}

// The 300-level tree is copied with the open-file limit set to the descriptors open now plus 64,
// far fewer than one per level. The limit is restored right after runSync, before any assertion
// can leave the test body.
TEST_F(SyncFaults, ADeepTreeIsCopiedWithAFewDescriptors) {
  // Many desktops give a program 1024 descriptors; a tree may be deeper
  // than that many levels.
  constexpr int kLevels = 300;
  std::string below;
  for (int level = 0; level < kLevels; ++level) below += "/d";
  writeFile(a_ + below + "/deep.txt", "deep", 200);
  addPair(a_, b_, "S1-S2", "S");
  int open = 0;
  // The count includes the descriptor this directory iteration itself holds.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++open;
  rlimit saved {};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(open + 64);
  setrlimit(RLIMIT_NOFILE, &limit);
  const SyncRunResult result = runSync();
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(result.status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + below + "/deep.txt"), "deep") << logText();
  EXPECT_TRUE(lines("ERR").empty()) << logText();
}

// A destination written with a final slash, through a symlink, or both, must neither trip the
// nesting check nor misplace files. The move fills the real folder the link leads to and removes
// moved.txt from a_, with no ERR line.
TEST_F(SyncFaults, APairWhoseFoldersAreWrittenWithAFinalSlashOrThroughALinkIsRun) {
  // As typed in, or taken from a list made elsewhere: "/media/ann/STICK/".
  const std::string real = temp_ / "real", link = temp_ / "link";
  fs::create_directories(real);
  fs::create_symlink(real, link);
  const struct {
    const char* name;
    std::string destination;
  } cases[] = {{"a final slash", b_ + "/"}, {"a link", link}, {"a link and a final slash", link + "/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {a_, b_, real}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    pairs_.RemoveAll();
    writeFile(a_ + "/moved.txt", "moved", 200);
    writeFile(a_ + "/sub/deeper/two.txt", "two", 200);
    addPair(a_ + "/", c.destination, "S1-S2", "MS");
    ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
    EXPECT_EQ(snapshot(c.destination),
              (std::map<std::string, std::string>{{"moved.txt", "moved"}, {"sub/deeper/two.txt", "two"}}))
        << logText();
    EXPECT_FALSE(fs::exists(a_ + "/moved.txt"));
    EXPECT_TRUE(lines("ERR").empty()) << logText();
  }
}

// The hook reads syncLog.txt after the second copy, mid-run, and the first copy's COP line must
// already be in the file.
TEST_F(SyncFaults, TheLogHoldsEachLineAsSoonAsItIsWritten) {
  // A run killed after its second copy leaves the log as the file has it
  // then: the first copy must be told there.
  writeFile(a_ + "/one.txt", "one", 200);
  writeFile(a_ + "/two.txt", "two", 200);
  std::string logThen;
  files_.afterCopy = [&](int copies) {
    if (copies == 2) logThen = readFile(temp_ / "syncLog.txt");
  };
  addPair(a_, b_, "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  files_.afterCopy = nullptr;
  EXPECT_NE(logThen.find("***:**** SYNC LOG ("), std::string::npos) << logThen;
  EXPECT_NE(logThen.find("COP:COPY FILE: <" + a_ + "/"), std::string::npos) << logThen;
}

// Symlinks to a file or a folder and a named pipe in the source are neither copied nor followed.
// Each gets an ERR line and counts as an error, and the total of 1 counts plain.txt alone.
TEST_F(SyncFaults, LinksAndOtherSpecialEntriesOfASourceAreToldAndCounted) {
  writeFile(a_ + "/plain.txt", "plain", 200);
  writeFile(temp_ / "elsewhere/inner.txt", "inner", 200);
  fs::create_symlink(a_ + "/plain.txt", a_ + "/plain-link.txt");
  fs::create_symlink(temp_ / "elsewhere", a_ + "/folder-link");
  ASSERT_EQ(::mkfifo((a_ + "/pipe").c_str(), 0600), 0);
  addPair(a_, b_, "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"plain.txt", "plain"}}));
  auto errors = lines("ERR");
  std::sort(errors.begin(), errors.end());
  const std::string why = "> is a link or another special entry (no file nor folder), not copied";
  EXPECT_EQ(errors, (std::vector<std::string>{"ERR:Error encountered: <" + a_ + "/folder-link" + why,
                                              "ERR:Error encountered: <" + a_ + "/pipe" + why,
                                              "ERR:Error encountered: <" + a_ + "/plain-link.txt" + why}));
  EXPECT_EQ(summary(), "1 copied, 1 total, 0 deleted, 3 errors");
}

// Files in b_ made owner-read-only are neither overwritten nor deleted, while fine.txt still
// copies. Both ERR lines carry the text of EACCES, in the two layouts used for a copy and for a
// deletion.
TEST_F(SyncFaults, ReadOnlyDestinationFilesAreNeitherReplacedNorDeleted) {
  writeFile(a_ + "/report.txt", "new report", 200);
  writeFile(b_ + "/report.txt", "old report", 100);
  writeFile(b_ + "/orphan.txt", "no source", 100);
  writeFile(a_ + "/fine.txt", "fine", 200);
  for (const char* name : {"/report.txt", "/orphan.txt"}) fs::permissions(b_ + name, fs::perms::owner_read);
  addPair(a_, b_, "S1-S2", "D");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{
                              {"fine.txt", "fine"}, {"orphan.txt", "no source"}, {"report.txt", "old report"}}));
  const std::string denied = platform::errnoText(EACCES);
  auto errors = lines("ERR");
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{"ERR:Error encountered: <" + a_ + "/report.txt> <" + denied + ">",
                                              "ERR:Error encountered<" + b_ + "/orphan.txt>: " + denied}));
  EXPECT_EQ(summary(), "1 copied, 2 total, 0 deleted, 2 errors");
}

// When the destination name is a folder, the one ERR line names that b_ path.
TEST_F(SyncFaults, AFolderWhereAFileIsExpectedIsNamedInItsErrorLine) {
  writeFile(a_ + "/x.txt", "file", 200);
  fs::create_directories(b_ + "/x.txt");
  addPair(a_, b_, "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  ASSERT_EQ(lines("ERR").size(), 1u);
  EXPECT_TRUE(lines("ERR")[0].starts_with("ERR:Error encountered: <" + b_ + "/x.txt> ")) << lines("ERR")[0];
}

// afterRemove cancels through the progress object after the first deletion, so exactly one of the
// four orphans goes.
TEST_F(SyncFaults, CancelDuringTheDeletionsStopsThem) {
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) writeFile(b_ + "/" + name, "no source", 100);
  writeFile(a_ + "/keep.txt", "source", 100);
  synctest::ProgressFactory progress;
  files_.afterRemove = [&](const std::string&) { progress.cancelNow = true; };
  addPair(a_, b_, "S1-S2", "D");
  EXPECT_TRUE(runSync().cancelled);
  EXPECT_EQ(snapshot(b_).size(), 4u);  // keep.txt copied, one of four deleted
  EXPECT_EQ(syncRunState().filesDeleted, 1);
}

// Only names of exactly these two shapes pass. The long form needs the .~bvsync- prefix, eight
// lower-case characters and .tmp with nothing after it. The short form needs ~BV, five letters or
// digits and .TMP, in either case. Each near miss in the table breaks one of these by case,
// length, a dot, a dash or the prefix.
TEST(SyncCopyFile, OnlyItsOwnTemporaryFilesAreTakenForLeftovers) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {{".~bvsync-a1b2c3d4.tmp", true}, {".~bvsync-A1B2C3D4.tmp", false}, {".~bvsync-a1b2.3d4.tmp", false},
               {".~bvsync-a1b2c3d.tmp", false}, {"~bvsync-a1b2c3d4.tmp", false},  {".~bvsync-a1b2c3d4.tmp~", false},
               // The short form, as a FAT volume may show it in either case.
               {"~BVA1B2C.TMP", true},          {"~bva1b2c.tmp", true},            {"~BVA1B2.TMP", false},
               {"~BVA1B2CD.TMP", false},        {"~BVA1-2C.TMP", false},           {"BVA1B2C.TMP", false}};
  for (const auto& c : cases) EXPECT_EQ(isSyncTemporaryName(c.name), c.temporary) << c.name;
  // The fixed generator value 12345 makes the generated names repeatable, and both forms must pass
  // the same test.
  for (const bool shortForm : {false, true})
    EXPECT_TRUE(isSyncTemporaryName(makeSyncTemporaryName(shortForm, [] { return 12345u; })));
  // A file of the pattern that has another name too is the user's.
  testsupport::TempFolder folder;
  writeFile(folder / "mine", "user data", 100);
  // The hard link gives the pattern-named file a second link, so only the single-linked leftover
  // is removed and the count is 1.
  fs::create_hard_link(folder / "mine", folder / ".~bvsync-a1b2c3d4.tmp");
  writeFile(folder / ".~bvsync-zzzzzzzz.tmp", "left by a killed run", 100);
  PosixSyncFileSystem files;
  EXPECT_EQ(files.removeLeftTemporaries(folder.path()), 1);
  EXPECT_TRUE(fs::exists(folder / ".~bvsync-a1b2c3d4.tmp"));
  EXPECT_FALSE(fs::exists(folder / ".~bvsync-zzzzzzzz.tmp"));
}

// During the copies the hook rewrites changed.txt and renames removed.txt away. The run keeps b_'s
// old changed.txt, writes no removed.txt, leaves no temporary and does not move the changed
// source. Only calm.txt is copied and moved, giving 1 copy and 2 errors.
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

// With ask and move, both copies happen before the first deletion box. The hook edits whichever
// source that box is not about, so that source's later deletion finds it changed and keeps it: 1
// deletion and one ERR line.
TEST_F(SyncFaults, AMovedSourceThatChangesAfterItsCopyIsKept) {
  writeFile(a_ + "/1.txt", "one", 200);
  writeFile(a_ + "/2.txt", "two", 200);
  // Both are copied before either is deleted. While the first deletion is
  // asked about, the user edits the other source.
  std::string edited;
  boxes_.onBox = [&] {
    if (!edited.empty() || boxes_.boxes.back().titleId != kTextDeleteFileTitle) return;
    // The box text ends with the file it asks about; the edited string, once set, stops any second
    // edit.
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

// ENOSPC and EACCES are injected at the copies into b_. The old files stay whole, and with move on
// their sources are kept. fine.txt moves normally, giving 1 copied, 1 deleted and 2 errors.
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

// A 3 MiB copy under a 1 MiB file-size limit fails part way with EFBIG. SIGXFSZ is ignored so the
// write returns the error instead of ending the process. The old destination must stay whole, with
// no temporary left.
TEST(SyncCopyFile, AWriteThatFailsMidwayLeavesTheOldFileAndNoTemporary) {
  testsupport::TempFolder folder;
  writeFile(folder / "big", std::string(3 << 20, 'n'), 200);
  writeFile(folder / "dest", "old content", 100);
  SyncFileFacts facts;
  PosixSyncFileSystem files;
  SyncFileFacts destinationFacts;
  ASSERT_EQ(files.probe(folder / "big", &facts, nullptr), 0);
  ASSERT_EQ(files.probe(folder / "dest", &destinationFacts, nullptr), 0);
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
  // The limit and the handler are restored before any assertion can leave the test.
  const int error = files.copyFile(folder / "big", folder / "dest", facts, &destinationFacts, false, nullptr, nullptr);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(readFile(folder / "dest"), "old content");
  EXPECT_TRUE(temporaries(folder.path()).empty());
}

// renamed runs once the copy is under its final name and overwrites its first bytes. The run reads
// the copy back, finds a difference and removes it, keeping the 3 MiB source despite move. b_ ends
// with fine.txt only, which was moved normally.
TEST_F(SyncFaults, ACopyTheVolumeDoesNotHoldAsWrittenIsRemovedAndItsSourceKept) {
  // The driver damages what lands under the name (as a FUSE FAT driver's
  // rename did): the copy read back differs.
  writeFile(a_ + "/moved.bin", std::string(3 << 20, 'M'), 200);
  writeFile(a_ + "/fine.txt", "fine", 200);
  writeFile(b_ + "/moved.bin", "the old file", 100);
  files_.renamed = [&](const std::string& destination) {
    // Opening with in | out writes over the start of the file without truncating it.
    if (destination.ends_with("/moved.bin")) std::ofstream(destination, std::ios::in | std::ios::out) << "garbage";
  };
  addPair(a_, b_, "S1-S2", "M");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(snapshot(a_), (std::map<std::string, std::string>{{"moved.bin", std::string(3 << 20, 'M')}}));
  EXPECT_EQ(snapshot(b_), (std::map<std::string, std::string>{{"fine.txt", "fine"}}));
  EXPECT_TRUE(hasLine(lines("ERR"), "<" + b_ + "/moved.bin> the copy read back from the destination differs from "
                                          "the source, removed (the source is kept)"))
      << logText();
  EXPECT_EQ(summary(), "1 copied, 2 total, 1 deleted, 1 errors");
  EXPECT_TRUE(temporaries(b_).empty());
}

// b_ is marked as not keeping write times, so Newest takes neither file of a pair as newer.
// edited.txt stays as it is on both sides, while sub/new.txt, absent from b_, is still copied. The
// volume is reported in exactly one ERR line.
TEST_F(SyncFaults, WhereAVolumeKeepsNoTimesFilesAreJudgedBySizeAndNoneIsNewer) {
  // b/ keeps no write times: its files carry the time of their copy, later
  // than the edits made meanwhile on the other side.
  files_.timelessVolumes = {b_};
  writeFile(a_ + "/edited.txt", "edited on this computer", 200);
  writeFile(b_ + "/edited.txt", "older copy", 300);
  writeFile(a_ + "/same.txt", "same", 200);
  writeFile(b_ + "/same.txt", "same", 300);
  writeFile(a_ + "/sub/new.txt", "new", 200);
  addPair(a_, b_, "Newest", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  // Neither side of a pair of files counts as newer: nothing overwritten.
  EXPECT_EQ(readFile(a_ + "/edited.txt"), "edited on this computer");
  EXPECT_EQ(readFile(b_ + "/edited.txt"), "older copy");
  EXPECT_EQ(readFile(b_ + "/sub/new.txt"), "new");
  EXPECT_EQ(syncRunState().filesCopied, 1);
  // Said once in the run, for the volume, not per folder or file.
  const std::string told = "<" + b_ + "> its volume does not keep the write times given to files";
  const std::vector<std::string> errors = lines("ERR");
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [&](const std::string& line) { return line.find(told) != std::string::npos; }),
            1)
      << logText();

  // One way, a file of the same size is the same; another size is copied.
  pairs_.RemoveAll();
  addPair(a_, b_, "S1-S2", "S");
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/edited.txt"), "edited on this computer");
  // The run says again, and counts, that the volume keeps no times.
  EXPECT_EQ(summary(), "1 copied, 3 total, 0 deleted, 1 errors");
  EXPECT_EQ(lines("ERR").size(), 1u);
}

// The run cancels at check point 1, 2 and so on, until a run finishes or 60 tries pass. After
// every run, each source file must be whole in a_ or in b_, and 2.txt in b_ must hold either the
// old or the new text. No temporary may remain.
TEST_F(SyncFaults, CancelAtEachCheckPointLosesNothing) {
  const std::map<std::string, std::string> originalA = {
      {"1.txt", "one"}, {"2.txt", "two"}, {"sub/3.txt", "three"}, {"sub/deeper/4.txt", "four"}};
  bool finished = false;
  for (int cancelAt = 1; !finished && cancelAt < 60; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    fs::remove_all(a_);
    fs::remove_all(b_);
    // The pairs file is removed so a cancelled run can be shown to write none.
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
    // nowB.at is reached only when the new text is absent, and it throws if 2.txt is missing
    // altogether.
    EXPECT_TRUE(newTwo || nowB.at("2.txt") == "old two");
    EXPECT_TRUE(temporaries(b_).empty());
    // A cancelled run stamps nothing and saves no pairs file, yet its log still gets the cancel
    // line and the summary.
    if (result.cancelled) {
      EXPECT_TRUE(pair->getLastSync().empty());
      EXPECT_FALSE(fs::exists(pairsFile_));
      EXPECT_NE(logText().find("***:***Cancelled by user***\n"), std::string::npos);
      EXPECT_NE(logText().find("SUM:Files copied: "), std::string::npos);
    }
  }
  EXPECT_TRUE(finished);
}

// The hook empties the list while the first box is open. The answered overwrite of 1.txt still
// completes, but the second pair, now gone from the list, is not run.
TEST_F(SyncFaults, PairsTakenOutOfTheListDuringTheRunAreLeftAlone) {
  writeFile(a_ + "/1.txt", "new", 200);
  writeFile(b_ + "/1.txt", "old", 100);
  writeFile(a_ + "/sub/2.txt", "two", 200);
  writeFile(temp_ / "c/3.txt", "three", 200);
  fs::create_directories(temp_ / "d");
  addPair(a_, b_, "Newest", "AS");
  addPair(temp_ / "c", temp_ / "d", "S1-S2", "S");
  // While the first box is open the list is emptied (read anew, say).
  boxes_.onBox = [&] { pairs_.RemoveAll(); };
  boxes_.answers = {{IDYES, false}};
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/1.txt"), "new");
  EXPECT_FALSE(fs::exists(temp_ / "d/3.txt"));
}

// Cancel in a box ends the run at once: 1.txt stays old, a CANCELLED BY USER line is logged, and
// the pair is not stamped.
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

// A forked child copies 4 MiB onto big.bin, and its progress hook signals the parent through a
// pipe and then waits. The parent kills it mid-copy. b_ must then hold the old file and exactly
// one temporary, and the next run must remove the temporary and make the copy.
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
    files.probe(a_ + "/big.bin", &facts, nullptr);
    SyncFileFacts old;
    files.probe(b_ + "/big.bin", &old, nullptr);
    files.copyFile(
        a_ + "/big.bin", b_ + "/big.bin", facts, &old, false,
        [&] {
          const char byte = 1;
          (void)!write(ready[1], &byte, 1);
          for (;;) pause();  // killed here, in the middle of the copy
        },
        nullptr);
    _exit(0);
  }
  // With the parent's write end closed, read returns 0 instead of blocking if the child ends
  // without writing.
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

// Names holding < or a line feed are each handled as one entry. a<b.txt, c<<d and x\ny.txt are
// deleted, and p<q.txt is copied. The line feed is logged as \x0A.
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
  // Every log line must begin with one of the known tags and a colon; a raw line feed from a name
  // would start a line with no tag.
  for (std::string line; std::getline(log, line);)
    EXPECT_TRUE(std::regex_match(line, std::regex("(\\*\\*\\*|SUM|DIR|RUL|FND|COP|DEL|SKI|ERR):.*"))) << line;
}

}  // namespace
