#include "index/live/update_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "core/app_paths.h"
#include "core/registered_messages.h"
#include "core/warning_box.h"
#include "platform/folder_watch.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/message_recorder.h"
#include "tests/real_volumes.h"

namespace fs = std::filesystem;

namespace {

using Records = std::vector<std::pair<std::string, int>>;

class Watcher : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    registerProgramMessages();
    ASSERT_TRUE(startInstalled());
    fs::create_directories(docs_ + "/Doc");
    fs::create_directories(docs_ + "/Docs");
  }
  void TearDown() override {
    watcher_.cancel(true);
    platform::FolderWatch::setWatchLimit(0);
    AppStart::TearDown();
  }

  // Writes the source list: each source is (selected, path, file types).
  void writeSources(const std::vector<std::tuple<bool, std::string, std::string>>& sources) {
    DataSourceList list;
    list.load(std::nullopt, std::nullopt, false);
    list.RemoveAll();
    for (const auto& [selected, path, types] : sources)
      list.Insert(nullptr, new DataSourceBase('L', selected, true, false, true, getLocalIndexBase(), "n", "", types,
                                              path, ""));
    ASSERT_TRUE(list.save());
  }

  Records pending() {
    PendingChangeList& list = watcher_.getPendingChanges();
    const WorkQueue::Hold hold(list, std::chrono::milliseconds(10), [] { return false; });
    Records all;
    for (ListNode* node = list.GetHead(); node; node = node->GetNext())
      all.emplace_back(static_cast<ChangedFile*>(node)->path, static_cast<ChangedFile*>(node)->action);
    return all;
  }
  bool isPending(const std::string& path) {
    for (const auto& record : pending())
      if (record.first == path) return true;
    return false;
  }
  // Waits until `path` is the last record queued (the watcher queues in the
  // order of the changes). It looks without holding the queue: records that
  // come while the queue is held are kept apart from those waiting, and a
  // test that held it would see what nobody sees when no one looks.
  bool waitForPending(const std::string& path) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
      const ListNode* tail = watcher_.getPendingChanges().getTail();
      if (tail && static_cast<const ChangedFile*>(tail)->path == path) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void write(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
  // Starts the watcher and waits until its thread watches the trees (or
  // has ended: nothing could be watched).
  void startWatching() {
    watcher_.init();
    while (watcher_.isRunning() && !watcher_.isWatching() && !watcher_.hasThreadEnded())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  const std::string docs_ = dir_ + "/docs";
  UpdateThread watcher_;
};

TEST_F(Watcher, QueuesTheFilesOfTheTypesTheirSourceTakes) {
  struct Case {
    const char* file;
    bool queued;
  };
  // The whole tree takes every type; "Doc" below it only documents; "Docs"
  // (whose name begins like "Doc") is the whole tree's.
  // "Chosen" takes the chooser's list ".TXT.", whose expansion ends in "..".
  writeSources({{true, docs_, ".*"}, {true, docs_ + "/Doc", ":DOCS"}, {true, docs_ + "/Chosen", ".TXT."}});
  fs::create_directories(docs_ + "/Chosen");
  startWatching();
  ASSERT_TRUE(watcher_.isRunning());
  const std::vector<Case> cases = {
      {"/Doc/report.txt", true}, {"/Doc/REPORT2.TXT", true}, {"/Doc/sheet.xls", false},
      {"/Doc/photo.jpg", false}, {"/Doc/README", false},     {"/Doc/dotted.dir/README", false},
      {"/Docs/photo.jpg", true}, {"/README", true},          {"/photo.jpg", true},
      {"/tab\tin name.txt", false}, {"/Chosen/notes.txt", true}, {"/Chosen/ends in a dot.", false},
      {"/Chosen/README", false}, {"/ends in a dot.", true},
  };
  for (const Case& c : cases) {
    if (std::string(c.file) == "/Doc/dotted.dir/README") fs::create_directories(docs_ + "/Doc/dotted.dir");
    write(docs_ + c.file);
  }
  write(docs_ + "/Doc/last.txt");
  ASSERT_TRUE(waitForPending(docs_ + "/Doc/last.txt"));
  for (const Case& c : cases) EXPECT_EQ(isPending(docs_ + c.file), c.queued) << c.file;
}

TEST_F(Watcher, AFileWrittenThreeTimesWaitsOnceWithTheLastAction) {
  write(docs_ + "/a.txt");
  writeSources({{true, docs_, ":DOCS"}});
  startWatching();
  for (int i = 0; i < 3; ++i) write(docs_ + "/a.txt", std::to_string(i));
  fs::rename(docs_ + "/a.txt", docs_ + "/b.txt");
  ASSERT_TRUE(waitForPending(docs_ + "/b.txt"));
  EXPECT_EQ(pending(), (Records{{docs_ + "/a.txt", 4}, {docs_ + "/b.txt", 5}}));
  fs::remove(docs_ + "/b.txt");
  write(docs_ + "/c.txt");
  ASSERT_TRUE(waitForPending(docs_ + "/c.txt"));
  EXPECT_EQ(pending()[1], (std::pair<std::string, int>{docs_ + "/b.txt", 2}));
}

TEST_F(Watcher, ASyncsCopyUnderWayIsNotTheUsersFileOnlyTheFileItBecomesIs) {
  writeSources({{true, docs_, ".*"}});
  startWatching();
  // Both forms of the copies' temporary names (a FAT stick may show the
  // short one in lower case), each written and renamed into place.
  for (const char* temporary : {".~bvsync-a1b2c3d4.tmp", "~BVK3J2A.TMP", "~bv0z9y8.tmp"}) {
    write(docs_ + "/" + temporary);
    fs::rename(docs_ + "/" + temporary, docs_ + "/copied " + temporary + ".txt");
  }
  // Names only like theirs are the user's.
  write(docs_ + "/.~bvsync-a1b2c3d4.tmp.txt");
  write(docs_ + "/~BVK3J2AB.TMP");
  ASSERT_TRUE(waitForPending(docs_ + "/~BVK3J2AB.TMP"));
  EXPECT_EQ(pending(), (Records{{docs_ + "/copied .~bvsync-a1b2c3d4.tmp.txt", 5},
                                {docs_ + "/copied ~BVK3J2A.TMP.txt", 5},
                                {docs_ + "/copied ~bv0z9y8.tmp.txt", 5},
                                {docs_ + "/.~bvsync-a1b2c3d4.tmp.txt", 3},
                                {docs_ + "/~BVK3J2AB.TMP", 3}}));
}

TEST_F(Watcher, AFileOnTheProgramsOwnDeviceIsQueuedInStoredForm) {
  ASSERT_TRUE(startPortable());
  fs::create_directories(stick_ + "/Docs");
  writeSources({{true, stick_ + "/Docs", ":DOCS"}});
  startWatching();
  write(stick_ + "/Docs/a.txt");
  EXPECT_TRUE(waitForPending("3:/Docs/a.txt"));
}

TEST_F(Watcher, ChangesInTheProgramsOwnFoldersAreNeverQueued) {
  // The home folder is watched whole; the data folder lies in it.
  const std::string home = dir_ + "/home";
  writeSources({{true, home, ".*"}});
  startWatching();
  write(getDataFolder() + "/notes.txt");
  write(home + "/NTUSER.DAT.txt");
  write(home + "/plain.txt");
  ASSERT_TRUE(waitForPending(home + "/plain.txt"));
  for (const auto& [path, action] : pending()) EXPECT_EQ(path, home + "/plain.txt");
}

TEST_F(Watcher, TellsTheMainWindowAfterEachBatch) {
  writeSources({{true, docs_, ":DOCS"}});
  for (const bool autoUpdate : {false, true}) {
    SCOPED_TRACE(autoUpdate);
    theApp.settings.boolValue(Setting::IsIndexBuiltAutoOnChangedFiles).Set(autoUpdate);
    MessageRecorder messages;
    startWatching();
    write(docs_ + "/skipped.xls");
    write(docs_ + "/a.txt");
    ASSERT_TRUE(messages.waitFor(UWM_UPDATE_FORCE_IDX_ICON, 1, std::chrono::seconds(2)));
    const auto icon = messages.of(UWM_UPDATE_FORCE_IDX_ICON).front();
    EXPECT_EQ(icon.window, platform::HWND_BROADCAST);
    EXPECT_EQ(icon.wParam, 0u);
    EXPECT_EQ(icon.lParam, 1);
    EXPECT_EQ(messages.countOf(UWM_HOLD_UPDATE_INDEX) > 0, autoUpdate);
    EXPECT_EQ(messages.countOf(UWM_UPDATE_INDEX) > 0, autoUpdate);
    watcher_.cancel(true);
    EXPECT_TRUE(pending().empty());  // a restart drops what was not applied
  }
}

TEST_F(Watcher, StartsNothingWithoutAWatchableLocalSource) {
  // Never started: returns at once.
  watcher_.cancel(true);
  for (const auto& sources : std::vector<std::vector<std::tuple<bool, std::string, std::string>>>{
           {{false, docs_, ".*"}},              // not selected
           {{true, docs_, ""}}})                // no file types
  {
    writeSources(sources);
    watcher_.init();
    EXPECT_FALSE(watcher_.isRunning());
    watcher_.cancel(true);
  }
}

// A root deleted and made again, and a root missing at the start, are
// watched from when they are folders: what they hold then is queued as
// added, and a root that went takes its files along.
TEST_F(Watcher, ARootMadeAgainOrMissingAtTheStartIsWatchedFromWhenItAppears) {
  const std::string late = dir_ + "/late";
  writeSources({{true, docs_, ".*"}, {true, late, ".*"}});
  startWatching();
  ASSERT_TRUE(watcher_.isRunning());

  fs::remove_all(docs_);
  ASSERT_TRUE(waitForPending(docs_));
  EXPECT_EQ(pending().back().second, kFileActionRenamedOldName);
  fs::create_directories(docs_ + "/sub");
  write(docs_ + "/sub/early.txt");  // there before the folder's new watch
  ASSERT_TRUE(testsupport::waitUntil([&] { return isPending(docs_ + "/sub/early.txt"); }));
  write(docs_ + "/again.txt");
  EXPECT_TRUE(waitForPending(docs_ + "/again.txt"));

  fs::create_directories(late);
  write(late + "/first.txt");
  ASSERT_TRUE(testsupport::waitUntil([&] { return isPending(late + "/first.txt"); }));
  write(late + "/second.txt");
  EXPECT_TRUE(waitForPending(late + "/second.txt"));
}

// A mount made later inside a watched tree (a share mounted on a folder
// already indexed) is followed: the files it covers leave with the folder's
// record, those on it are queued as added, and its changes come; once it
// goes, the folder it covered is back. A file system mounted inside that
// gives no change events puts the root on the schedule until it goes.
TEST_F(Watcher, AMountMadeLaterInsideAWatchedTreeIsFollowed) {
  if (const std::string why = realvolumes::ownMountTable(); !why.empty()) GTEST_SKIP() << why;
  const std::string share = docs_ + "/share", other = dir_ + "/other";
  fs::create_directories(share);
  write(share + "/covered.txt");
  fs::create_directories(other + "/sub");
  write(other + "/sub/present.txt");
  writeSources({{true, docs_, ".*"}});
  startWatching();
  ASSERT_TRUE(watcher_.isRunning());

  realvolumes::TestMount bind = realvolumes::TestMount::bind(other, share);
  ASSERT_TRUE(bind.ok());
  ASSERT_TRUE(testsupport::waitUntil([&] { return isPending(share + "/sub/present.txt"); }));
  const Records queued = pending();
  EXPECT_NE(std::find(queued.begin(), queued.end(), std::pair<std::string, int>(share, kFileActionRenamedOldName)),
            queued.end());
  write(share + "/sub/new.txt");
  EXPECT_TRUE(waitForPending(share + "/sub/new.txt"));

  bind.release();
  ASSERT_TRUE(testsupport::waitUntil([&] { return isPending(share + "/covered.txt"); }));
  write(share + "/after.txt");
  EXPECT_TRUE(waitForPending(share + "/after.txt"));
  EXPECT_TRUE(watcher_.eventlessRoots().empty());

  fs::create_directories(docs_ + "/stick");
  {
    realvolumes::FuseVolume stick(realvolumes::FuseVolume::Kind::Fat, dir_, docs_ + "/stick");
    if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
    EXPECT_TRUE(testsupport::waitUntil([&] { return watcher_.eventlessRoots() == std::set<std::string>{docs_}; }));
  }
  EXPECT_TRUE(testsupport::waitUntil([&] { return watcher_.eventlessRoots().empty(); }));
}

// A root moved away (to the trash) keeps no watch on the folder it took
// along: its files leave, and a folder made in its place is watched.
TEST_F(Watcher, ARootMovedAwayAndMadeAgainIsWatchedAgain) {
  writeSources({{true, docs_, ".*"}});
  startWatching();
  ASSERT_TRUE(watcher_.isRunning());
  fs::create_directories(dir_ + "/Trash");
  fs::rename(docs_, dir_ + "/Trash/docs");
  ASSERT_TRUE(waitForPending(docs_));
  EXPECT_EQ(pending().back().second, kFileActionRenamedOldName);
  fs::create_directories(docs_);
  write(docs_ + "/again.txt");
  ASSERT_TRUE(testsupport::waitUntil([&] { return isPending(docs_ + "/again.txt"); }));
  write(docs_ + "/later.txt");
  EXPECT_TRUE(waitForPending(docs_ + "/later.txt"));
}

// A cancel that does not wait leaves the watcher to a cancel already under
// way, which ends it once the changes are let go.
TEST_F(Watcher, ACancelThatDoesNotWaitLeavesTheWatcherToTheCancelUnderWay) {
  writeSources({{true, docs_, ".*"}});
  startWatching();
  ASSERT_TRUE(watcher_.isRunning());
  PendingChangeList& changes = watcher_.getPendingChanges();
  auto applying = std::make_unique<WorkQueue::Hold>(changes);  // as the index thread does
  ASSERT_TRUE(*applying);
  std::thread first([&] { watcher_.cancel(true); });
  ASSERT_TRUE(testsupport::waitUntil([&] { return changes.isReleaseAsked(); }));
  std::atomic<bool> returned{false};
  std::thread second([&] {
    watcher_.cancel(false);
    returned = true;
  });
  EXPECT_TRUE(testsupport::waitUntil([&] { return returned.load(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(watcher_.isRunning());
  applying.reset();
  first.join();
  second.join();
  EXPECT_FALSE(watcher_.isRunning());
}

TEST_F(Watcher, StartsAndCancelsFromTwoThreadsAtOnce) {
  writeSources({{true, docs_, ".*"}});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done; ++i) write(docs_ + "/f" + std::to_string(i % 20));
  });
  auto churn = [&] {
    for (int i = 0; i < 15; ++i) {
      watcher_.init();
      watcher_.cancel(i % 2 == 0);
    }
  };
  std::thread other(churn);
  churn();
  other.join();
  startWatching();
  done = true;
  writer.join();
  EXPECT_TRUE(watcher_.isRunning());
  write(docs_ + "/final.txt");
  EXPECT_TRUE(waitForPending(docs_ + "/final.txt"));
}

TEST_F(Watcher, TheSettingStartsAndCancelsTheProgramsWatcher) {
  writeSources({{true, docs_, ".*"}});
  installFolderWatcherControl();
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(false);
  EXPECT_FALSE(theUpdateThread.isRunning());
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(true);
  EXPECT_TRUE(theUpdateThread.isRunning());
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(false);
  EXPECT_FALSE(theUpdateThread.isRunning());
  BrisvaneSettings::setFolderWatcherControl({});
}

TEST_F(Watcher, LostChangesAskForARefresh) {
  fs::create_directories(docs_ + "/a/b");
  writeSources({{true, docs_, ".*"}});
  std::atomic<int> refreshes{0};
  watcher_.setChangesLostHandler([&] { ++refreshes; });

  // The watch limit reached at the start.
  platform::FolderWatch::setWatchLimit(2);
  startWatching();
  EXPECT_TRUE(watcher_.isRunning());
  EXPECT_EQ(refreshes, 1);
  watcher_.cancel(true);
  platform::FolderWatch::setWatchLimit(0);

  // A new folder beyond the limit while watching (an overflow of the
  // system's event queue is noted the same way, see FolderWatch).
  startWatching();
  platform::FolderWatch::setWatchLimit(5);  // docs, Doc, Docs, a, b
  fs::create_directories(docs_ + "/new");
  EXPECT_TRUE(testsupport::waitUntil([&] { return refreshes >= 2; }));
  EXPECT_EQ(refreshes, 2);
}

// The trees are watched on the watcher's thread, not on the thread that
// starts it (the main thread), and what it reports waits for nobody.
TEST_F(Watcher, TheTreesAreWatchedOnTheWatchersOwnThread) {
  fs::create_directories(docs_ + "/a/b");
  writeSources({{true, docs_, ".*"}});
  std::mutex seenMutex;
  std::thread::id lostOn;
  std::vector<bool> boxesWaited;
  watcher_.setChangesLostHandler([&] {
    std::lock_guard lock(seenMutex);
    lostOn = std::this_thread::get_id();
  });
  installWarningBox([&](const WarningRequest& request, bool*) {
    std::lock_guard lock(seenMutex);
    boxesWaited.push_back(request.waitForAnswer);
    return IDOK;
  });
  platform::FolderWatch::setWatchLimit(2);  // the limit is reached at the start
  startWatching();
  installWarningBox(nullptr);
  std::lock_guard lock(seenMutex);
  EXPECT_NE(lostOn, std::thread::id());
  EXPECT_NE(lostOn, std::this_thread::get_id());
  EXPECT_EQ(boxesWaited, std::vector<bool>{false});
}

// The index thread may hold the pending changes while it waits for the main
// window: a cancel (on the main thread) asks it to let go instead of waiting.
TEST_F(Watcher, ACancelAsksTheHolderOfThePendingChangesToLetGo) {
  writeSources({{true, docs_, ".*"}});
  startWatching();
  PendingChangeList& list = watcher_.getPendingChanges();
  ASSERT_TRUE(list.tryLock());
  // A holder that is never asked lets go only after a minute.
  std::thread holder([&] {
    testsupport::waitUntil([&] { return list.isReleaseAsked(); }, std::chrono::minutes(1));
    list.unlock();
  });
  const auto start = std::chrono::steady_clock::now();
  watcher_.cancel(true);
  const auto waited = std::chrono::steady_clock::now() - start;
  holder.join();
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_FALSE(watcher_.isRunning());
}

}  // namespace
