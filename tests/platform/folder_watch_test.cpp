/*
 * Tests FolderWatch, which watches a folder tree and hands back changes as paths with action
 * numbers, along with the free functions that judge file system types and mount tables for it. A
 * watch is opened, given a tree with watchTree, then read with waitForChanges. The helpers here
 * loop on that call until the wanted change appears, while a second thread cancels the wait after
 * three seconds, so a missed change fails the test instead of hanging it. The watch limit is set
 * on the class, not on one watch, and the mount tests build their tables by hand.
 */
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;
using platform::FolderChange;
using platform::FolderWatch;

namespace {

// Paths are compared whole, so callers give them in full from the root.
bool contains(const std::vector<FolderChange>& changes, const std::string& path, int action) {
  for (const FolderChange& change : changes)
    if (change.path == path && change.action == action) return true;
  return false;
}

// Waits for changes until `arrived` says so, three seconds at most.
std::vector<FolderChange> waitUntil(FolderWatch& watch,
                                    const std::function<bool(const std::vector<FolderChange>&)>& arrived) {
  // The watchdog sleeps until `done` is set or three seconds pass. Only on timeout does it call
  // cancelWait, which makes waitForChanges return something other than Changes and so ends the
  // loop. Either way the caller gets what was gathered and checks it itself.
  std::vector<FolderChange> changes;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) watch.cancelWait();
  });
  while (!arrived(changes) && watch.waitForChanges(&changes) == FolderWatch::Wait::Changes) {
  }
  {
    // Setting `done` under the mutex means the watchdog's predicate cannot miss it. Once it is
    // seen, no cancel is sent after the loop has already finished.
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  return changes;
}

std::vector<FolderChange> waitFor(FolderWatch& watch, const std::string& path, int action) {
  return waitUntil(watch, [&](const std::vector<FolderChange>& changes) { return contains(changes, path, action); });
}

// The whole tree, two levels of subfolders with a file in each, exists before watchTree walks it.
class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "/sub/deep");
    std::ofstream(root_ + "/sub/deep/old.txt") << "old";
    std::ofstream(root_ + "/sub/kept.txt") << "kept";
    ASSERT_TRUE(watch_.open(nullptr));
    ASSERT_EQ(watch_.watchTree(root_), 0);
  }
  // Set back to 0, under which the limit test's full watch takes every folder. The limit belongs
  // to the class and would otherwise carry over into later tests.
  void TearDown() override { FolderWatch::setWatchLimit(0); }

  std::vector<FolderChange> waitFor(const std::string& path, int action) { return ::waitFor(watch_, path, action); }

  // Declared before root_ because members are built in declaration order and root_ reads temp_'s
  // path.
  testsupport::TempFolder temp_;
  const std::string root_ = temp_.path() + "/root";
  FolderWatch watch_;
};

struct Case {
  const char* name;
  std::function<void(const std::string& root)> act;
  // The last pair is the one waited for; the others must have arrived with it or before it.
  std::vector<std::pair<std::string, int>> expected;  // paths below the root
};

TEST_F(FolderWatchTest, ReportsEachKindOfChangeWithItsAction) {
  // The cases run in order on one tree and build on each other. "touched" needs new.txt from the
  // first case, and the last case writes into made/inner, which is reported only if the watch took
  // up that folder two cases earlier. A new file gives 1 then 3, a removal 2, and a rename gives 4
  // under the old name and 5 under the new.
  const std::vector<Case> cases = {
      {"new file", [](const std::string& r) { std::ofstream(r + "/new.txt") << "x"; },
       {{"/new.txt", 1}, {"/new.txt", 3}}},
      {"written deep down", [](const std::string& r) { std::ofstream(r + "/sub/deep/old.txt", std::ios::app) << "y"; },
       {{"/sub/deep/old.txt", 3}}},
      {"removed", [](const std::string& r) { fs::remove(r + "/sub/kept.txt"); }, {{"/sub/kept.txt", 2}}},
      {"renamed", [](const std::string& r) { fs::rename(r + "/sub/deep/old.txt", r + "/sub/deep/new name.txt"); },
       {{"/sub/deep/old.txt", 4}, {"/sub/deep/new name.txt", 5}}},
      {"touched", [](const std::string& r) { ::utimes((r + "/new.txt").c_str(), nullptr); }, {{"/new.txt", 3}}},
      {"new folder filled at once", [](const std::string& r) {
         fs::create_directories(r + "/made/inner");
         std::ofstream(r + "/made/inner/early.txt") << "z";
       }, {{"/made", 1}, {"/made/inner/early.txt", 1}}},
      {"file in the new folder later", [](const std::string& r) { std::ofstream(r + "/made/inner/late.txt") << "z"; },
       {{"/made/inner/late.txt", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act(root_);
    const auto& [lastPath, lastAction] = c.expected.back();
    // Waits for the last expected change only, then looks for every expected one among all the
    // changes gathered by then.
    const std::vector<FolderChange> changes = waitFor(root_ + lastPath, lastAction);
    for (const auto& [path, action] : c.expected) EXPECT_TRUE(contains(changes, root_ + path, action)) << path;
  }
}

TEST_F(FolderWatchTest, AFolderMovedAwayAndBackIsWatchedUnderItsNewName) {
  const std::string outside = temp_.path() + "/outside";
  fs::rename(root_ + "/sub", outside);
  std::vector<FolderChange> changes = waitFor(root_ + "/sub", 4);
  ASSERT_TRUE(contains(changes, root_ + "/sub", 4));
  // Changes out there are no longer reported.
  std::ofstream(outside + "/gone.txt") << "x";
  // Moving the folder back under a new name must report that name (5) and report the file made
  // while it was away as added (1). It must never name the outside path, and deep must stay
  // watched under the new name, as after.txt shows.
  fs::rename(outside, root_ + "/back");
  changes = waitFor(root_ + "/back", 5);
  EXPECT_TRUE(contains(changes, root_ + "/back", 5));
  EXPECT_TRUE(contains(changes, root_ + "/back/gone.txt", 1));  // its contents count as added
  for (const FolderChange& change : changes) EXPECT_EQ(change.path.find(outside), std::string::npos);
  std::ofstream(root_ + "/back/deep/after.txt") << "x";
  changes = waitFor(root_ + "/back/deep/after.txt", 3);
  EXPECT_TRUE(contains(changes, root_ + "/back/deep/after.txt", 3));
}

TEST_F(FolderWatchTest, CancelEndsAWaitFromAnotherThread) {
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    watch_.cancelWait();
  });
  std::vector<FolderChange> changes;
  // Nothing changes under the root, so only the other thread's cancel can end this wait, and a
  // cancel does not count as lost changes.
  EXPECT_EQ(watch_.waitForChanges(&changes), FolderWatch::Wait::Cancelled);
  canceller.join();
  EXPECT_FALSE(watch_.takeChangesLost());
}

TEST_F(FolderWatchTest, AFolderBeyondTheWatchLimitMarksChangesAsLost) {
  FolderWatch limited;
  ASSERT_TRUE(limited.open(nullptr));
  FolderWatch::setWatchLimit(2);
  // The tree holds root, sub and sub/deep. With room for two watches the call still succeeds, but
  // the loss is flagged, and the flag is cleared by the first take.
  EXPECT_EQ(limited.watchTree(root_), 0);  // root and one folder below it
  EXPECT_EQ(limited.watchCount(), 2u);
  EXPECT_TRUE(limited.takeChangesLost());
  EXPECT_FALSE(limited.takeChangesLost());

  FolderWatch full;
  ASSERT_TRUE(full.open(nullptr));
  FolderWatch::setWatchLimit(0);
  ASSERT_EQ(full.watchTree(root_), 0);
  // With the limit now equal to the watches already held, a folder made later gets no watch of its
  // own. Its creation still comes as a change, but changes are flagged as lost.
  FolderWatch::setWatchLimit(full.watchCount());
  fs::create_directories(root_ + "/fresh");
  EXPECT_TRUE(contains(::waitFor(full, root_ + "/fresh", 1), root_ + "/fresh", 1));
  EXPECT_TRUE(full.takeChangesLost());
}

TEST_F(FolderWatchTest, AnEventQueueOverflowMarksChangesAsLost) {
  // More events than the kernel queues (16384 by default) before anyone reads.
  int queued = 16384;
  if (std::ifstream limit("/proc/sys/fs/inotify/max_queued_events"); limit) limit >> queued;
  if (queued > 100000) GTEST_SKIP() << "the event queue of this system is too long to fill";
  // A new file gave two changes in the first case (1 and 3), so this many files push past the
  // queue length before any reading starts.
  for (int i = 0; i <= queued / 2 + 10; ++i) std::ofstream(root_ + "/f" + std::to_string(i));
  bool lost = false;
  // `lost` stays true once seen, because takeChangesLost clears the flag. The loop ends on it or
  // at the three-second cancel.
  waitUntil(watch_, [&](const std::vector<FolderChange>&) { return lost = lost || watch_.takeChangesLost(); });
  EXPECT_TRUE(lost);
}

TEST(FolderWatch, AFolderThatCannotBeWatchedGivesItsError) {
  testsupport::TempFolder temp;
  FolderWatch watch;
  ASSERT_TRUE(watch.open(nullptr));
  EXPECT_EQ(watch.watchTree(temp.path() + "/missing"), ENOENT);
  std::ofstream(temp.path() + "/file") << "x";
  EXPECT_EQ(watch.watchTree(temp.path() + "/file"), ENOTDIR);
  EXPECT_EQ(watch.watchCount(), 0u);
}

// A root that is a link the user chose is watched under its own name, as a
// build walks it; a link to a folder below it is not followed.
TEST(FolderWatch, ARootThatIsALinkIsWatchedAndNoLinkBelowIt) {
  testsupport::TempFolder temp;
  fs::create_directories(temp.path() + "/real/sub");
  fs::create_directories(temp.path() + "/elsewhere");
  fs::create_directory_symlink(temp.path() + "/real", temp.path() + "/root");
  fs::create_directory_symlink(temp.path() + "/elsewhere", temp.path() + "/real/linked");
  const std::string root = temp.path() + "/root";
  FolderWatch watch;
  ASSERT_TRUE(watch.open(nullptr));
  ASSERT_EQ(watch.watchTree(root), 0);
  // The root is followed although it is a link, and it is watched under the link's own name.
  EXPECT_TRUE(watch.isWatched(root));
  EXPECT_EQ(watch.watchCount(), 2u);  // the root and sub, not the link below
  std::ofstream(temp.path() + "/elsewhere/outside.txt") << "x";
  std::ofstream(temp.path() + "/real/sub/inside.txt") << "x";
  const std::vector<FolderChange> changes = waitFor(watch, root + "/sub/inside.txt", 3);
  EXPECT_TRUE(contains(changes, root + "/sub/inside.txt", 3));
  // outside.txt is reachable only through the link below the root, so no change may name it.
  for (const FolderChange& change : changes) EXPECT_EQ(change.path.find("outside"), std::string::npos) << change.path;
}

// Which file systems a watch cannot follow: those changed by other machines
// or under a user-space layer.
TEST(FolderWatch, NetworkAndUserSpaceFileSystemsGiveNoChangeEvents) {
  // Local disk types, tmpfs and fuseblk give events. Plain "fuse", any "fuse." subtype and the
  // network types do not, and an empty type counts as giving events.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"ext4", true},       {"btrfs", true},  {"tmpfs", true}, {"fuseblk", true}, {"fuse.sshfs", false},
      {"fuse.bindfs", false}, {"fuse", false}, {"nfs", false}, {"nfs4", false},   {"cifs", false},
      {"smb3", false},      {"9p", false},    {"", true}};
  for (const auto& [type, gives] : cases) EXPECT_EQ(platform::givesChangeEvents(type), gives) << type;
}

// Which folders of the watched trees a change of the mount table replaced:
// mounts are told by their numbers, so a mount made again on the same
// folder counts, a remount (same number) does not; a mount over a root or
// above it is left to the root's own look.
TEST(FolderWatch, AMountMadeOrRemovedInsideARootReplacesItsFolder) {
  using Table = std::vector<platform::MountEntry>;
  const auto mount = [](const char* id, const char* mountPoint, const char* type = "ext4") {
    platform::MountEntry entry;
    entry.id = id;
    entry.mountPoint = mountPoint;
    entry.fsType = type;
    return entry;
  };
  const Table base = {mount("1", "/"), mount("2", "/home")};
  struct Case {
    const char* name;
    Table after;
    std::vector<std::string> expected;
  };
  // Each case is compared with base. Only mount points strictly inside a root come back, and of
  // nested new mounts only the outer one, as a/b/c shows. A flag change under the same id, a mount
  // at or above a root, and a path that merely starts with a root's name give nothing.
  const std::vector<Case> cases = {
      {"nothing changed", base, {}},
      {"made inside", {mount("1", "/"), mount("2", "/home"), mount("7", "/home/ann/docs/share", "fuse.sshfs")},
       {"/home/ann/docs/share"}},
      {"made deep inside, with one inside it",
       {mount("1", "/"), mount("2", "/home"), mount("7", "/home/ann/docs/a/b"), mount("8", "/home/ann/docs/a/b/c"),
        mount("9", "/home/ann/docs/z")},
       {"/home/ann/docs/a/b", "/home/ann/docs/z"}},
      {"removed", {mount("1", "/")}, {}},
      {"remounted read-only", [&] {
         Table table = base;
         table[1].readOnly = true;
         return table;
       }(), {}},
      {"over the root", {mount("1", "/"), mount("2", "/home"), mount("7", "/home/ann/docs")}, {}},
      {"above the root", {mount("1", "/"), mount("2", "/home"), mount("7", "/home/ann")}, {}},
      {"a neighbour whose name starts alike", {mount("1", "/"), mount("2", "/home"), mount("7", "/home/ann/docs2")}, {}},
      {"elsewhere", {mount("1", "/"), mount("2", "/home"), mount("7", "/media/ann/STICK", "vfat")}, {}},
  };
  const std::vector<std::string> roots = {"/home/ann/docs", "/srv/music"};
  for (const Case& c : cases) EXPECT_EQ(platform::remountedFolders(base, c.after, roots), c.expected) << c.name;

  // Made again on the same folder: a new number.
  const Table inside = {mount("1", "/"), mount("7", "/srv/music/share")};
  const Table again = {mount("1", "/"), mount("9", "/srv/music/share")};
  // A new id at the same mount point counts as a replaced folder.
  EXPECT_EQ(platform::remountedFolders(inside, again, roots), std::vector<std::string>{"/srv/music/share"});
  // The kernel gives the number of a mount that went to the next one made.
  const auto withDevice = [](platform::MountEntry entry, const char* majorMinor, const char* device) {
    entry.majorMinor = majorMinor;
    entry.device = device;
    return entry;
  };
  // The same id with another device and major:minor also counts, since the id alone cannot tell
  // these mounts apart.
  const Table stick = {mount("1", "/"), withDevice(mount("7", "/srv/music/share", "vfat"), "8:17", "/dev/sdb1")};
  EXPECT_EQ(platform::remountedFolders(
                stick, {mount("1", "/"), withDevice(mount("7", "/srv/music/share", "vfat"), "8:33", "/dev/sdc1")}, roots),
            std::vector<std::string>{"/srv/music/share"});
  // A mount moved to another folder reports both its old folder and its new one.
  EXPECT_EQ(platform::remountedFolders(inside, {mount("1", "/"), mount("7", "/srv/music/other")}, roots),
            (std::vector<std::string>{"/srv/music/other", "/srv/music/share"}));
  // Unmounted: the folder it covered is back.
  EXPECT_EQ(platform::remountedFolders(inside, {mount("1", "/")}, roots), std::vector<std::string>{"/srv/music/share"});
  // The root "/" holds every other folder.
  EXPECT_EQ(platform::remountedFolders({mount("1", "/")}, inside, {"/"}), std::vector<std::string>{"/srv/music/share"});

  // True only for a mount strictly inside the folder whose type gives no events. The folder's own
  // mount and a neighbour whose name merely starts alike do not count.
  EXPECT_TRUE(platform::holdsMountWithoutEvents({mount("1", "/"), mount("7", "/srv/music/share", "nfs4")}, "/srv/music"));
  EXPECT_FALSE(platform::holdsMountWithoutEvents(inside, "/srv/music"));
  EXPECT_FALSE(platform::holdsMountWithoutEvents({mount("7", "/srv/music", "nfs4")}, "/srv/music"));
  EXPECT_FALSE(platform::holdsMountWithoutEvents({mount("7", "/srv/musicals/x", "nfs4")}, "/srv/music"));
}

TEST(FolderWatch, TheFileSystemTypeIsThatOfTheLongestMountOnThePath) {
  // /proc/self lies under both "/" and "/proc"; the longer mount point decides.
  EXPECT_EQ(platform::fileSystemType("/proc/self"), "proc");
  EXPECT_EQ(platform::fileSystemType("/proc"), "proc");
  testsupport::TempFolder temp;
  EXPECT_FALSE(platform::fileSystemType(temp.path()).empty());
}

}  // namespace
