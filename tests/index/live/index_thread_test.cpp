// The index thread, the refresh thread, their starters and the damaged-index
// check, on a real folder: a full build, changes seen by the folder change
// watcher and applied once the user is idle, changes made while nothing
// watched found by the refresh, and a corrupted index set aside.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <thread>

#include "core/restart_request.h"
#include "core/status_line.h"
#include "core/warning_box.h"
#include "index/live/changed_file.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "index/live/index_update_state.h"
#include "index/live/pending_change_list.h"
#include "index/live/refresh_thread.h"
#include "index/live/update_thread.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/search_request.h"
#include "index/store/file_bytes.h"
#include "index/store/index_error.h"
#include "index/store/rollback_journal.h"
#include "index/text/text_front_source.h"
#include "platform/files.h"
#include "tests/index/live_index_fixture.h"
#include "tests/index/main_thread_calls.h"
#include "wlib/langstring.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

using testsupport::waitUntil;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The paths a queue holds, with their actions.
std::map<std::string, int32_t> queuedChanges(WorkQueue& queue) {
  std::map<std::string, int32_t> changes;
  const WorkQueue::Hold hold(queue, milliseconds(10), [] { return false; });
  for (ListNode* node = queue.GetHead(); node; node = node->GetNext()) {
    auto* record = static_cast<ChangedFile*>(node);
    changes[record->path] = record->action;
  }
  return changes;
}

// A folder or a file this program may read but not write, as a user meets
// it: a read-only bind mount where the test may mount (root, who writes past
// any mode bits), else its write rights taken away. Made writable again by
// restore() or at its end.
class ReadOnlyPlace {
 public:
  explicit ReadOnlyPlace(std::string path) : path_(std::move(path)) {
    if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      mounted_ = true;
      error_ = EROFS;
      if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) restore();
      return;
    }
    struct stat status;
    if (::stat(path_.c_str(), &status) != 0) return;
    mode_ = status.st_mode & 07777;
    error_ = EACCES;
    if (::chmod(path_.c_str(), *mode_ & ~0222) != 0 || ::access(path_.c_str(), W_OK) == 0) restore();
  }
  ~ReadOnlyPlace() { restore(); }
  ReadOnlyPlace(const ReadOnlyPlace&) = delete;
  ReadOnlyPlace& operator=(const ReadOnlyPlace&) = delete;

  // Whether the place is read-only now.
  bool made() const { return mounted_ || mode_.has_value(); }
  // The error a write meets there.
  int error() const { return error_; }
  void restore() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    mounted_ = false;
    if (mode_) ::chmod(path_.c_str(), *mode_);
    mode_.reset();
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::optional<mode_t> mode_;
  int error_ = 0;
};

// The first lines of the boxes shown to the user, none of them waited for.
class ToldBoxes {
 public:
  ToldBoxes() {
    installWarningBox([this](const WarningRequest& request, bool*) {
      const std::lock_guard lock(mutex_);
      lines_.push_back(request.firstLine.value_or(""));
      return IDOK;
    });
  }
  ~ToldBoxes() { installWarningBox(nullptr); }
  ToldBoxes(const ToldBoxes&) = delete;
  ToldBoxes& operator=(const ToldBoxes&) = delete;

  std::vector<std::string> told() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A file that this program may not read, as one left by another user's
// "sudo brisvane" (owned by root, mode 0600) meets it. As root, who reads
// any file, the whole process acts as the user "nobody" (every thread; the
// test's folder given to that user) and the file stays root's; otherwise
// its read right is taken away. mend() gives it back to this user.
class FileOfAnotherUser {
 public:
  FileOfAnotherUser(const std::string& folder, std::string file) : file_(std::move(file)) {
    if (::geteuid() == 0) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return;
      if (::chown(folder.c_str(), kNobody, kNobody) != 0 || ::chown(file_.c_str(), 0, 0) != 0 ||
          ::chmod(file_.c_str(), 0600) != 0 || ::setegid(kNobody) != 0)
        return;
      if (::seteuid(kNobody) != 0) {
        if (::setegid(0) != 0) {}
        return;
      }
      actingAsNobody_ = true;
    } else if (::chmod(file_.c_str(), 0) != 0) {
      return;
    }
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    made_ = fd < 0 && errno == EACCES;
    if (fd >= 0) ::close(fd);
  }
  ~FileOfAnotherUser() {
    if (actingAsNobody_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  }
  FileOfAnotherUser(const FileOfAnotherUser&) = delete;
  FileOfAnotherUser& operator=(const FileOfAnotherUser&) = delete;

  bool made() const { return made_; }
  // "sudo chown user file": this user's own file again.
  void mend() {
    if (!actingAsNobody_) {
      ::chmod(file_.c_str(), 0600);
      return;
    }
    if (::seteuid(0) != 0) std::abort();
    const bool given = ::chown(file_.c_str(), kNobody, kNobody) == 0;
    if (::seteuid(kNobody) != 0) std::abort();
    EXPECT_TRUE(given);
  }

 private:
  static constexpr uid_t kNobody = 65534;
  std::string file_;
  bool actingAsNobody_ = false;
  bool made_ = false;
};

class IndexThreadTest : public LiveIndexTest {
 protected:
  void SetUp() override {
    LiveIndexTest::SetUp();
    a_ = put("a.txt", "alpha common\n");
    b_ = put("b.txt", "bravo common\n");
    c_ = put("c.txt", "charlie common\n");
    installIndexWindowHooks({nullptr, [this] { ++stops_; }, kMainWindow, nullptr, nullptr, nullptr});
    ASSERT_NE(theIndexThread.start(getSourceListPath(), getLocalIndexBase()), std::thread::id());
  }
  void TearDown() override {
    // A build still waiting for work to pause is no test's after this one.
    if (isIndexBuildPending()) cancelIndexThread(false);
    theRefreshThread.control.stop(true);
    theIndexThread.control.stop(true);
    theUpdateThread.cancel(true);
    theIndexThread.lastUpdatePass.reset();
    theIndexThread.textOpener = {};
    restartRequested = false;
    clearLocalIndexRefused();
    LiveIndexTest::TearDown();
  }
  // Runs one pass of the index thread and waits for its end.
  void runIndexThread(const std::vector<WorkQueue*>* queues) {
    // The 3-second gap between update passes is not waited for here.
    theIndexThread.lastUpdatePass.reset();
    ASSERT_TRUE(startIndexThread(queues));
    ASSERT_TRUE(waitUntil([] { return !theIndexThread.control.isBusy(); }));
  }
  // Closes the local index and changes it as an update killed half-way
  // leaves it: the file grown and its word hash overwritten, the pages it
  // held saved in the journal beside it.
  void leaveUnfinishedUpdate() {
    std::array<FilePos, kIndexTableCount> positions;
    const uint64_t size = mainIndex().sectionSizes(nullptr, &positions);
    theApp.theMainIndex.reset();
    index_.reset();
    const int fd = ::open(indexPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
      RollbackJournal uncommitted(fd, indexPath());
      const std::vector<unsigned char> junk(48, 0xEE);
      ASSERT_TRUE(filebytes::extendTo(fd, size + 50000));
      ASSERT_TRUE(filebytes::writeAt(fd, positions[int(IndexTable::bvWord)].U64() + 16, junk.data(), junk.size()));
    }
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(RollbackJournal::pathFor(indexPath())));
  }
  // Builds the index, then starts an update of `a_` (changed) that is held
  // by `gate`, for `bound` at most, as it reads the file's text (a medium
  // that stops answering); returns once it is held there. Its queues are
  // heldQueues_.
  void startUpdateHeldInText(const std::shared_ptr<testsupport::WorkerGate>& gate, std::chrono::milliseconds bound) {
    runIndexThread(nullptr);
    std::ofstream(a_) << "alpha foxtrot\n";
    WorkQueue& changes = theRefreshThread.params.changes;
    changes.insertSorted(new ChangedFile(a_, kFileActionModified));
    heldQueues_ = {&changes};
    theIndexThread.textOpener = [gate, bound, front = textFrontOpener()](const std::string& path) {
      gate->holdHere(bound);
      return front(path);
    };
    theIndexThread.lastUpdatePass.reset();
    ASSERT_TRUE(startIndexThread(&heldQueues_));
    ASSERT_TRUE(waitUntil([&] { return gate->reached(); }));
  }
  IndexDatabase& mainIndex() {
    index_ = theApp.theMainIndex.get();
    EXPECT_TRUE(index_);
    return *index_;
  }

  static constexpr platform::WindowHandle kMainWindow = 0x4242;
  std::string a_, b_, c_;
  std::shared_ptr<IndexDatabase> index_;
  std::vector<WorkQueue*> heldQueues_;
  std::atomic<int> stops_{0};
};

TEST_F(IndexThreadTest, WatchedChangesReachTheQueriesOnceTheUserIsIdle) {
  runIndexThread(nullptr);
  EXPECT_EQ(filesWith(mainIndex(), "COMMON"), (std::set<std::string>{a_, b_, c_}));
  // Line 2 says what is so once the pass is over: the index is ready.
  EXPECT_EQ(getStatusLine(2), LangString().Get(1056));
  EXPECT_EQ(theApp.progress.filesIndexed, 3);
  EXPECT_TRUE(messages_.waitFor(UWM_HOLD_UPDATE_INDEX, 1, std::chrono::minutes(1)));
  EXPECT_EQ(messages_.of(UWM_UPDATE_INDEX).at(0).lParam, 0);
  const auto finished = messages_.of(platform::WM_COMMAND);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].window, kMainWindow);
  EXPECT_EQ(finished[0].wParam, kIndexingFinishedCommand);
  ASSERT_TRUE(theUpdateThread.isRunning());
  ASSERT_TRUE(waitUntil([] { return theUpdateThread.isWatching(); }));

  const std::string d = put("d.txt", "delta\n");
  std::ofstream(a_) << "alpha echo\n";
  const std::string renamed = docs_ + "/b2.txt";
  std::filesystem::rename(b_, renamed);
  ::unlink(c_.c_str());
  PendingChangeList& pending = theUpdateThread.getPendingChanges();
  ASSERT_TRUE(waitUntil([&] {
    const auto changes = queuedChanges(pending);
    return changes.count(d) && changes.count(a_) && changes.count(renamed) && changes.count(b_) && changes.count(c_);
  }));
  std::vector<WorkQueue*> queues{&pending, &theRefreshThread.params.changes};

  idleMs_ = 1000;  // the user is active: nothing is applied
  runIndexThread(&queues);
  EXPECT_TRUE(filesWith(mainIndex(), "DELTA").empty());
  EXPECT_TRUE(theIndexThread.params.changesRemain);
  EXPECT_TRUE(messages_.waitFor(UWM_UPDATE_FORCE_IDX_ICON, 1, std::chrono::minutes(1)));

  idleMs_ = 60000;
  setStatusLine("Applying changes: 5+0", 2);
  runIndexThread(&queues);
  // The changes applied, neither their count nor the last file stays told.
  EXPECT_EQ(getStatusLine(2), "");
  EXPECT_EQ(getStatusLine(3), "");
  IndexDatabase& index = mainIndex();
  EXPECT_EQ(filesWith(index, "DELTA"), std::set<std::string>{d});
  EXPECT_EQ(filesWith(index, "ECHO"), std::set<std::string>{a_});
  EXPECT_EQ(filesWith(index, "BRAVO"), std::set<std::string>{renamed});
  EXPECT_TRUE(filesWith(index, "CHARLIE").empty());
  EXPECT_EQ(filesWith(index, "COMMON"), std::set<std::string>{renamed});
  EXPECT_FALSE(theIndexThread.params.changesRemain);
  EXPECT_FALSE(isForceIndexUpdate());
}

// The user's idle time is a round trip to the display server, and a build
// checks for a stop every few words: without an idle wait (the default) the
// build never asks it, with one at most about four times a second.
TEST_F(IndexThreadTest, ABuildAsksTheUserIdleTimeOnlyByTheClock) {
  std::string words;
  for (int i = 0; i < 4000; ++i) words += "word" + std::to_string(i % 500) + (i % 10 == 9 ? "\n" : " ");
  for (int file = 0; file < 10; ++file) put("many" + std::to_string(file) + ".txt", words);
  const std::thread::id indexThread = theIndexThread.control.getThreadId();
  std::atomic<int> asks{0};
  installPumpThrottle({nullptr, nullptr, [&] {
                         if (std::this_thread::get_id() == indexThread) ++asks;
                         return idleMs_.load();
                       }});
  theApp.settings.setIndexBuildIdleTime(1000);
  for (const bool whenIdle : {false, true}) {
    SCOPED_TRACE(whenIdle ? "with an idle wait" : "without an idle wait");
    theApp.settings.setIsIndexBuiltWhenIdle(whenIdle);
    asks = 0;
    const auto start = steady_clock::now();
    runIndexThread(nullptr);
    const double seconds = std::chrono::duration<double>(steady_clock::now() - start).count();
    EXPECT_EQ(filesWith(mainIndex(), "WORD499").size(), 10u);
    if (!whenIdle) {
      EXPECT_EQ(asks, 0);
    } else {
      EXPECT_GE(asks, 1);
      EXPECT_LE(asks, static_cast<int>(seconds * 4) + 2) << seconds << " s";
    }
  }
  theApp.settings.setIsIndexBuiltWhenIdle(false);
}

// Folders moved as a file manager moves them (the `mv` program): the files
// below a folder renamed, moved into another indexed folder or out of the
// indexed tree leave their old place with the next update, and those of a
// folder moved in arrive, as files do. A folder moved away and back before
// the update keeps its files.
TEST_F(IndexThreadTest, TheFilesOfAMovedFolderGoWithIt) {
  const std::string outside = dir_ + "/home/outside";
  for (const char* folder : {"/old/sub", "/other", "/leaving", "/back"})
    std::filesystem::create_directories(docs_ + folder);
  std::filesystem::create_directories(outside + "/incoming");
  put("old/sub/w1.txt", "wombat\n");
  put("old/w2.txt", "wombat\n");
  put("leaving/e.txt", "echidna\n");
  put("back/k.txt", "kiwi\n");
  std::ofstream(outside + "/incoming/i.txt", std::ios::binary) << std::string("ibis\0nulword\n", 13);
  runIndexThread(nullptr);
  EXPECT_EQ(filesWith(mainIndex(), "WOMBAT"),
            (std::set<std::string>{docs_ + "/old/sub/w1.txt", docs_ + "/old/w2.txt"}));
  ASSERT_TRUE(waitUntil([] { return theUpdateThread.isWatching(); }));

  const auto move = [](const std::string& from, const std::string& to) {
    const std::string command = "mv '" + from + "' '" + to + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  move(docs_ + "/old", docs_ + "/renamed");
  move(docs_ + "/renamed", docs_ + "/other/moved");
  move(docs_ + "/leaving", outside + "/leaving");
  move(outside + "/incoming", docs_ + "/incoming");
  move(docs_ + "/back", outside + "/back");
  move(outside + "/back", docs_ + "/back");
  PendingChangeList& pending = theUpdateThread.getPendingChanges();
  ASSERT_TRUE(waitUntil([&] {
    const auto changes = queuedChanges(pending);
    return changes.count(docs_ + "/other/moved/sub/w1.txt") && changes.count(docs_ + "/leaving") &&
           changes.count(docs_ + "/incoming/i.txt") && changes.count(docs_ + "/back/k.txt");
  }));
  std::vector<WorkQueue*> queues{&pending, &theRefreshThread.params.changes};
  runIndexThread(&queues);

  IndexDatabase& index = mainIndex();
  EXPECT_EQ(filesWith(index, "WOMBAT"),
            (std::set<std::string>{docs_ + "/other/moved/sub/w1.txt", docs_ + "/other/moved/w2.txt"}));
  EXPECT_TRUE(filesWith(index, "ECHIDNA").empty());
  EXPECT_EQ(filesWith(index, "KIWI"), std::set<std::string>{docs_ + "/back/k.txt"});
  // A NUL byte in a line is a blank: the word after it is indexed too.
  EXPECT_EQ(filesWith(index, "NULWORD"), std::set<std::string>{docs_ + "/incoming/i.txt"});
  EXPECT_FALSE(theIndexThread.params.changesRemain);
}

TEST_F(IndexThreadTest, TheRefreshFindsChangesMadeWhileNothingWatched) {
  buildLocalIndex();
  theUpdateThread.cancel(true);
  std::ofstream(a_) << "alpha foxtrot, longer than before\n";
  const std::string d = put("d.txt", "delta\n");
  ::unlink(c_.c_str());

  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  // The looking is over: line 2 no longer says it goes on.
  EXPECT_EQ(getStatusLine(2), "");
  const auto changes = queuedChanges(theRefreshThread.params.changes);
  EXPECT_EQ(changes, (std::map<std::string, int32_t>{{a_, kFileActionModified}, {d, kFileActionAdded}}));
  EXPECT_EQ(mainIndex().findFile(c_.c_str()), -1);
  EXPECT_TRUE(messages_.waitFor(UWM_UPDATE_FORCE_IDX_ICON, 1, std::chrono::minutes(1)));

  std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
  runIndexThread(&queues);
  EXPECT_EQ(filesWith(mainIndex(), "FOXTROT"), std::set<std::string>{a_});
  EXPECT_EQ(filesWith(mainIndex(), "DELTA"), std::set<std::string>{d});
  EXPECT_EQ(filesWith(mainIndex(), "COMMON"), std::set<std::string>{b_});

  // Nothing changed since: the next refresh queues nothing.
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_TRUE(queuedChanges(theRefreshThread.params.changes).empty());
}

// A refresh and an update read the file names and the word tables whole;
// once their pass is over memory holds again what it held before it: the
// tables a search opened stay, the others go until they are needed.
TEST_F(IndexThreadTest, RefreshAndUpdatePassesLetGoOfTheTablesTheyRead) {
  for (const bool searched : {false, true}) {
    SCOPED_TRACE(searched ? "a search's tables held" : "nothing held");
    std::ofstream(a_) << "alpha common\n";
    buildLocalIndex();
    theUpdateThread.cancel(true);
    IndexDatabase& index = mainIndex();
    if (searched) {
      auto lock = index.writeLock();
      ASSERT_TRUE(index.openQueryTables());
    }
    const auto held = [&index] {
      auto lock = index.writeLock();
      return index.tablesInMemory();
    };
    const auto before = held();
    std::ofstream(a_) << "alpha foxtrot\n";

    startIndexRefresh(false);
    ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
    ASSERT_EQ(queuedChanges(theRefreshThread.params.changes), (std::map<std::string, int32_t>{{a_, kFileActionModified}}));
    EXPECT_EQ(held(), before) << "after the refresh";

    std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
    runIndexThread(&queues);
    EXPECT_EQ(held(), before) << "after the update";
    EXPECT_EQ(index.queryTablesOpen(), searched);
    EXPECT_EQ(filesWith(index, "FOXTROT"), std::set<std::string>{a_});
    theApp.theMainIndex.reset();
    index_.reset();
  }
}

TEST_F(IndexThreadTest, TheRefreshRemovesWhatNoSourceTakesAnyMore) {
  // Sources /docs (".*") and /docs/Doc (".TXT"): a PDF under /docs/Docs is
  // decided by /docs, whole folder names compared.
  const std::string docs2 = docs_ + "/Docs";
  std::filesystem::create_directories(docs2);
  std::filesystem::create_directories(docs_ + "/Doc");
  const std::string pdf = docs2 + "/report.pdf";
  std::ofstream(pdf) << "golf\n";
  const std::string noDot = docs2 + "/README";
  std::ofstream(noDot) << "hotel\n";
  DataSourceList list;
  list.load(getSourceListPath());
  static_cast<DataSourceBase*>(list.GetHead())->setFileTypes(".*");
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, getLocalIndexBase(), "doc", "", ".TXT",
                                          docs_ + "/Doc", ""));
  ASSERT_TRUE(list.save());
  buildLocalIndex();
  ASSERT_GE(mainIndex().findFile(pdf.c_str()), 0);

  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_GE(mainIndex().findFile(pdf.c_str()), 0);
  EXPECT_TRUE(queuedChanges(theRefreshThread.params.changes).empty());

  // Now only text files: the PDF and the file without extension go.
  list.load(getSourceListPath());
  static_cast<DataSourceBase*>(list.GetHead())->setFileTypes(".TXT");
  ASSERT_TRUE(list.save());
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_EQ(mainIndex().findFile(pdf.c_str()), -1);
  EXPECT_EQ(mainIndex().findFile(noDot.c_str()), -1);
  EXPECT_GE(mainIndex().findFile(a_.c_str()), 0);
}

// The scheduled look at the trees that give no change events (a share)
// compares only them: changes in the other sources, which their watch
// follows, are neither queued nor removed by it.
TEST_F(IndexThreadTest, AFolderRefreshComparesOnlyTheFoldersItIsGiven) {
  const std::string share = dir_ + "/share";
  std::filesystem::create_directories(share);
  const std::string s = share + "/s.txt";
  std::ofstream(s) << "sierra common\n";
  DataSourceList list;
  list.load(getSourceListPath());
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, getLocalIndexBase(), "share", "", ".TXT",
                                          share, ""));
  ASSERT_TRUE(list.save());
  buildLocalIndex();
  theUpdateThread.cancel(true);
  ASSERT_GE(mainIndex().findFile(s.c_str()), 0);

  const std::string d = put("d.txt", "delta\n");
  ::unlink(c_.c_str());
  const std::string t = share + "/t.txt";
  std::ofstream(t) << "tango\n";
  ::unlink(s.c_str());

  startFolderRefresh({share});
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_EQ(queuedChanges(theRefreshThread.params.changes), (std::map<std::string, int32_t>{{t, kFileActionAdded}}));
  EXPECT_EQ(mainIndex().findFile(s.c_str()), -1);
  EXPECT_GE(mainIndex().findFile(c_.c_str()), 0);

  // The whole refresh still compares every source.
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_EQ(queuedChanges(theRefreshThread.params.changes),
            (std::map<std::string, int32_t>{{d, kFileActionAdded}, {t, kFileActionAdded}}));
  EXPECT_EQ(mainIndex().findFile(c_.c_str()), -1);

  // Its findings wait for the update: the next look at the share, which
  // would find only the share's again, does not throw them away.
  startFolderRefresh({share});
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_EQ(queuedChanges(theRefreshThread.params.changes),
            (std::map<std::string, int32_t>{{d, kFileActionAdded}, {t, kFileActionAdded}}));
}

// What the index holds after changes made while the program runs and while
// it is stopped, then a start and its refresh, is what a fresh build of the
// same tree holds, word by word: the indexed folder deleted and made again,
// a file with too much text to index, a file that became a folder and a
// folder that became a file.
TEST_F(IndexThreadTest, AfterTheRefreshEveryWordFindsWhatAFreshBuildFinds) {
  std::set<std::string> words = {"ALPHA", "BRAVO", "CHARLIE", "COMMON"};
  const auto write = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(docs_ + "/" + name).parent_path());
    std::istringstream split(text);
    for (std::string word; split >> word;) {
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      words.insert(word);
    }
    return put(name, text);
  };
  write("xslt/README.txt", "pricacy readme\n");
  write("dbus/inside/one.txt", "seward insideword\n");
  write("dbus/inside/two.txt", "seward bzip\n");
  write("stays/kept.txt", "keptword common\n");
  runIndexThread(nullptr);
  ASSERT_EQ(filesWith(mainIndex(), "SEWARD").size(), 2u);
  ASSERT_TRUE(waitUntil([] { return theUpdateThread.isWatching(); }));
  PendingChangeList& pending = theUpdateThread.getPendingChanges();
  std::vector<WorkQueue*> queues{&pending, &theRefreshThread.params.changes};

  // While it runs: the indexed folder deleted and made again with new
  // files, then a file of more text than is indexed. A file of such length
  // with nothing written in it (sparse) is never read through.
  std::filesystem::remove_all(docs_);
  ASSERT_TRUE(waitUntil([&] { return queuedChanges(pending).count(docs_); }));
  runIndexThread(&queues);
  EXPECT_TRUE(filesWith(mainIndex(), "KEPTWORD").empty());
  std::filesystem::create_directories(docs_);
  const std::vector<std::string> madeAgain = {
      write("again/recreatedword.txt", "recreatedword common\n"), write("xslt/README.txt", "pricacy readme\n"),
      write("dbus/inside/one.txt", "seward insideword\n"), write("dbus/inside/two.txt", "seward bzip\n"),
      write("stays/kept.txt", "keptword common\n")};
  const std::string& again = madeAgain[0];
  ASSERT_TRUE(waitUntil([&] {
    const auto changes = queuedChanges(pending);
    for (const std::string& path : madeAgain)
      if (!changes.count(path)) return false;
    return true;
  }));
  runIndexThread(&queues);
  EXPECT_EQ(filesWith(mainIndex(), "RECREATEDWORD"), std::set<std::string>{again});
  EXPECT_EQ(filesWith(mainIndex(), "KEPTWORD"), std::set<std::string>{docs_ + "/stays/kept.txt"});

  std::string big = "vexillumzed\n";
  while (big.size() < 12000000) big += "quokkalith marmotspire ridgeline\n";
  const std::string bigPath = write("big.txt", big);
  const std::string sparsePath = docs_ + "/sparse.txt";
  {
    std::ofstream(sparsePath) << "sparsefirst\n";
    std::error_code error;
    std::filesystem::resize_file(sparsePath, uint64_t(64) << 30, error);
    if (error) std::filesystem::resize_file(sparsePath, uint64_t(1) << 30);
    words.insert("SPARSEFIRST");
  }
  ASSERT_TRUE(waitUntil([&] {
    const auto changes = queuedChanges(pending);
    return changes.count(bigPath) && changes.count(sparsePath);
  }));
  runIndexThread(&queues);
  EXPECT_GE(mainIndex().findFile(bigPath.c_str()), 0);
  EXPECT_TRUE(filesWith(mainIndex(), "VEXILLUMZED").empty());

  // While it is stopped: a file replaced by a folder, a folder by a file.
  theUpdateThread.cancel(true);
  std::filesystem::remove(docs_ + "/xslt/README.txt");
  const std::string inFolder = write("xslt/README.txt/inner.txt", "innerword\n");
  std::filesystem::remove_all(docs_ + "/dbus/inside");
  write("dbus/inside", "flatword\n");

  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  runIndexThread(&queues);
  EXPECT_TRUE(filesWith(mainIndex(), "SEWARD").empty());
  EXPECT_TRUE(filesWith(mainIndex(), "PRICACY").empty());
  EXPECT_EQ(filesWith(mainIndex(), "INNERWORD"), std::set<std::string>{inFolder});

  std::map<std::string, std::set<std::string>> updated;
  for (const std::string& word : words) updated[word] = filesWith(mainIndex(), word.c_str());
  index_.reset();
  theApp.theMainIndex.reset();
  buildLocalIndex();
  for (const std::string& word : words) EXPECT_EQ(updated[word], filesWith(mainIndex(), word.c_str())) << word;
}

// The files the index holds, by their lines (a folder's entry stays as the
// parent of the paths below it and is left out).
std::set<std::string> indexedFileLines(IndexDatabase& index) {
  auto lock = index.writeLock();
  std::set<std::string> lines;
  char buffer[4096];
  for (int entry = 1; entry < index.fileEntryCount(); ++entry) {
    const char* line = index.getFilePath(entry, buffer, sizeof buffer);
    if (!line || !*line) continue;
    const std::string text(line);
    const std::string path = text.substr(0, text.find('\t'));
    if (!path.empty() && path.back() != '/' && index.findFile(path.c_str()) == entry) lines.insert(text);
  }
  return lines;
}

// A file or a folder replaced in one step by a symbolic link or by a file,
// and a link made where there was nothing, while the program runs (the
// watcher's road) and while it is stopped (the refresh's road): afterwards
// the index holds what a fresh build holds, file by file and word by word.
// A build never goes through a link below a source's root.
TEST_F(IndexThreadTest, SwapsForLinksAndFilesLeaveWhatAFreshBuildLeaves) {
  const std::string outside = dir_ + "/home/outside";
  std::filesystem::create_directories(outside + "/folder");
  std::ofstream(outside + "/target.txt") << "targetword\n";
  std::ofstream(outside + "/folder/one.txt") << "throughlinkword\n";
  struct Swap {
    const char* what;
    const char* name;     // below the road's folder
    bool wasFolder;       // a folder of two files stood there, else a file
    const char* oldWord;  // in what stood there before
    std::function<void(const std::string& path)> make;  // what stands there after
  };
  const auto linkTo = [](const std::string& target) {
    return [target](const std::string& path) {
      std::filesystem::remove_all(path);
      std::filesystem::create_symlink(target, path);
    };
  };
  const std::vector<Swap> swaps = {
      {"a file replaced by a link to a file outside", "file-to-link.txt", false, "filelinkword",
       linkTo(outside + "/target.txt")},
      {"a folder replaced by a link to a folder outside", "folder-to-link", true, "folderlinkword",
       linkTo(outside + "/folder")},
      {"a folder replaced by a file", "folder-to-file.txt", true, "folderfileword",
       [](const std::string& path) {
         std::filesystem::remove_all(path);
         std::ofstream(path) << "flatword\n";
       }},
      {"a link made to a file of the tree", "new-link.txt", false, nullptr, linkTo("kept.txt")},
  };
  const auto upper = [](std::string word) {
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
  };
  std::set<std::string> words = {"TARGETWORD", "THROUGHLINKWORD", "FLATWORD", "KEPTWORD"};
  const std::vector<std::string> roads = {"running", "stopped"};
  for (const std::string& road : roads) {
    std::filesystem::create_directories(docs_ + "/" + road);
    put(road + "/kept.txt", "keptword\n");
    for (const Swap& swap : swaps) {
      if (!swap.oldWord) continue;
      words.insert(upper(swap.oldWord));
      const std::string name = road + "/" + swap.name;
      if (!swap.wasFolder) {
        put(name, std::string(swap.oldWord) + "\n");
        continue;
      }
      std::filesystem::create_directories(docs_ + "/" + name);
      put(name + "/one.txt", std::string(swap.oldWord) + "\n");
      put(name + "/two.txt", std::string(swap.oldWord) + " second\n");
    }
  }
  runIndexThread(nullptr);
  ASSERT_EQ(filesWith(mainIndex(), "FOLDERLINKWORD").size(), 4u);
  ASSERT_TRUE(waitUntil([] { return theUpdateThread.isWatching(); }));
  PendingChangeList& pending = theUpdateThread.getPendingChanges();
  std::vector<WorkQueue*> queues{&pending, &theRefreshThread.params.changes};

  // While it runs: each swap is told by the watcher.
  for (const Swap& swap : swaps) swap.make(docs_ + "/running/" + swap.name);
  ASSERT_TRUE(waitUntil([&] {
    const auto changes = queuedChanges(pending);
    for (const Swap& swap : swaps)
      if (!changes.count(docs_ + "/running/" + swap.name)) return false;
    return changes.count(docs_ + "/running/folder-to-file.txt/one.txt") &&
           changes.count(docs_ + "/running/folder-to-link/one.txt");
  }));
  runIndexThread(&queues);

  // While it is stopped: the next start's refresh finds them.
  theUpdateThread.cancel(true);
  for (const Swap& swap : swaps) swap.make(docs_ + "/stopped/" + swap.name);
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  runIndexThread(&queues);

  for (const Swap& swap : swaps) {
    if (!swap.oldWord) continue;
    EXPECT_TRUE(filesWith(mainIndex(), upper(swap.oldWord).c_str()).empty()) << swap.what;
  }
  EXPECT_EQ(filesWith(mainIndex(), "FLATWORD"),
            (std::set<std::string>{docs_ + "/running/folder-to-file.txt", docs_ + "/stopped/folder-to-file.txt"}));
  const std::set<std::string> updatedFiles = indexedFileLines(mainIndex());
  std::map<std::string, std::set<std::string>> updated;
  for (const std::string& word : words) updated[word] = filesWith(mainIndex(), word.c_str());
  index_.reset();
  theApp.theMainIndex.reset();
  buildLocalIndex();
  EXPECT_EQ(updatedFiles, indexedFileLines(mainIndex()));
  for (const std::string& word : words) EXPECT_EQ(updated[word], filesWith(mainIndex(), word.c_str())) << word;
}

// A file that cannot be read is in the index by its name only, by the build
// and by an update; once it can be read again (its rights given back while
// nothing watched), the next refresh reads it.
TEST_F(IndexThreadTest, AFileThatCouldNotBeReadIsReadAgainAtTheRefresh) {
  const std::string locked = put("locked.txt", "lockedword\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  if (::access(locked.c_str(), R_OK) == 0) {
    ::chmod(locked.c_str(), 0644);
    GTEST_SKIP() << "this user may read any file";
  }
  buildLocalIndex();
  theUpdateThread.cancel(true);
  std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
  const auto refresh = [&] {
    startIndexRefresh(false);
    EXPECT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
    return queuedChanges(theRefreshThread.params.changes);
  };
  for (const char* road : {"build", "update"}) {
    EXPECT_GE(mainIndex().findFile(locked.c_str()), 0) << road;
    EXPECT_TRUE(filesWith(mainIndex(), "LOCKEDWORD").empty()) << road;
    ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);
    EXPECT_EQ(refresh(), (std::map<std::string, int32_t>{{locked, kFileActionModified}})) << road;
    runIndexThread(&queues);
    EXPECT_EQ(filesWith(mainIndex(), "LOCKEDWORD"), std::set<std::string>{locked}) << road;
    EXPECT_TRUE(refresh().empty()) << road;
    // Made unreadable again while the program runs: the update that its
    // change of rights brings enters it by name.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    theRefreshThread.params.changes.insertSorted(new ChangedFile(locked, kFileActionModified));
    runIndexThread(&queues);
  }
  ::chmod(locked.c_str(), 0644);
}

TEST_F(IndexThreadTest, AWalkThatFindsNothingLeavesNoWorkFilesAndSaysSo) {
  for (const std::string& path : {a_, b_, c_}) ::unlink(path.c_str());
  runIndexThread(nullptr);
  const IndexBuildFiles files = indexBuildFiles(getLocalIndexBase());
  for (const std::string& path : {files.listPath, files.wordPath, files.newIndexPath, files.indexPath})
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(getStatusLine(2), LangString().Get(kTextNothingToIndex));
  EXPECT_FALSE(theApp.theMainIndex);
}

TEST_F(IndexThreadTest, ASearchKeepsTheReplacedIndexUntilItLetsGo) {
  buildLocalIndex();
  const std::shared_ptr<IndexDatabase> held = theApp.theMainIndex.get();
  std::ofstream(a_) << "alpha india\n";
  runIndexThread(nullptr);
  EXPECT_NE(theApp.theMainIndex.get(), held);
  EXPECT_TRUE(held->isOpen());
  EXPECT_EQ(filesWith(*held, "ALPHA"), std::set<std::string>{a_});
  EXPECT_TRUE(filesWith(*held, "INDIA").empty());
  EXPECT_EQ(filesWith(mainIndex(), "INDIA"), std::set<std::string>{a_});
}

TEST_F(IndexThreadTest, AReplacedIndexIsLetGoOnceNobodyUsesIt) {
  buildLocalIndex();
  std::weak_ptr<IndexDatabase> first = theApp.theMainIndex.get();
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  runIndexThread(nullptr);
  ASSERT_NE(theApp.theMainIndex.get(), first.lock());
  EXPECT_TRUE(first.expired());
}

// "Index now" over an index that updates wrote into: a search still holds
// the old index when the new file takes its place. It reads on, and letting
// go of it writes nothing and reports nothing; the new index opens whole,
// with no journal of the old one beside it.
TEST_F(IndexThreadTest, AnUpdatedIndexReplacedUnderASearchIsLetGoWithoutWriting) {
  buildLocalIndex();
  const std::string d = put("d.txt", "aardvark common\n");
  PendingChangeList changes;
  changes.addOrReplace(new ChangedFile(d, kFileActionAdded));
  std::vector<WorkQueue*> queues{&changes};
  runIndexThread(&queues);
  std::shared_ptr<IndexDatabase> held = theApp.theMainIndex.get();
  ASSERT_EQ(filesWith(*held, "AARDVARK"), std::set<std::string>{d});
  ASSERT_TRUE(held->isJournaled());

  static std::atomic<int> reports{0};
  reports = 0;
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) { ++reports; });
  const std::string e = put("e.txt", "echo\n");
  runIndexThread(nullptr);
  ASSERT_NE(theApp.theMainIndex.get(), held);
  EXPECT_EQ(filesWith(*held, "AARDVARK"), std::set<std::string>{d});
  EXPECT_TRUE(filesWith(*held, "ECHO").empty());
  held.reset();
  setIndexErrorHandler(previous);
  EXPECT_EQ(reports.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(RollbackJournal::pathFor(indexPath())));

  theApp.theMainIndex.reset();
  std::string error;
  const std::shared_ptr<IndexDatabase> opened = openLocalIndex(indexPath(), &error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(opened->checkIntegrity(nullptr), 0);
  EXPECT_EQ(filesWith(*opened, "ECHO"), std::set<std::string>{e});
  EXPECT_EQ(filesWith(*opened, "COMMON"), (std::set<std::string>{a_, b_, c_, d}));
}

// A medium that stops answering while the update reads the text of a
// changed file holds that update only: a search asks it to pause and
// neither waits for it nor finds the index changed under it. Back from the
// read, the update leaves the index as it was and the change queued; a
// later pass applies it.
TEST_F(IndexThreadTest, ASearchNeitherWaitsForNorMeetsAnUpdateHeldInAFilesText) {
  auto gate = std::make_shared<testsupport::WorkerGate>();
  ASSERT_NO_FATAL_FAILURE(startUpdateHeldInText(gate, std::chrono::minutes(1)));
  WorkQueue& changes = theRefreshThread.params.changes;
  std::vector<WorkQueue*>& queues = heldQueues_;
  // What a search does as it starts.
  pauseIndexWorkForSearch();
  EXPECT_FALSE(isIndexWorkInSearchWay()) << "the search waits for the held read";
  EXPECT_EQ(filesWith(mainIndex(), "BRAVO"), std::set<std::string>{b_});
  gate->release();
  ASSERT_TRUE(waitUntil([] { return !theIndexThread.control.isBusy(); }));
  EXPECT_EQ(filesWith(mainIndex(), "FOXTROT"), std::set<std::string>{});
  EXPECT_EQ(filesWith(mainIndex(), "ALPHA"), std::set<std::string>{a_});
  EXPECT_EQ(queuedChanges(changes), (std::map<std::string, int32_t>{{a_, kFileActionModified}}));
  EXPECT_EQ(mainIndex().checkIntegrity(nullptr), 0);

  theIndexThread.textOpener = {};
  runIndexThread(&queues);
  EXPECT_EQ(filesWith(mainIndex(), "FOXTROT"), std::set<std::string>{a_});
  EXPECT_TRUE(queuedChanges(changes).empty());
}

// "Index now" asked while an update is held reading a file's text (a
// medium that does not answer): the call returns at once, nothing starts
// while the hold lasts, and the build runs once the update has let go, as
// the window looks again on its timer.
TEST_F(IndexThreadTest, IndexNowNeitherWaitsForNorOvertakesAnUpdateHeldInAFilesText) {
  auto gate = std::make_shared<testsupport::WorkerGate>();
  // Held longer than a wait for the update could pass unseen.
  ASSERT_NO_FATAL_FAILURE(startUpdateHeldInText(gate, std::chrono::seconds(20)));
  std::vector<WorkQueue*>& queues = heldQueues_;

  EXPECT_TRUE(startIndexRebuild());
  EXPECT_TRUE(isReadingSources(IndexWorker::Update)) << "the call waited for the held update";
  EXPECT_TRUE(isIndexBuildPending());
  EXPECT_FALSE(continuePendingIndexBuild());
  EXPECT_TRUE(theIndexThread.params.updateMode);
  EXPECT_FALSE(startIndexThread(&queues)) << "an update went before the build asked";

  gate->release();
  ASSERT_TRUE(waitUntil([] { return continuePendingIndexBuild(); }));
  EXPECT_FALSE(isIndexBuildPending());
  ASSERT_TRUE(waitUntil([] { return !theIndexThread.control.isBusy(); }));
  EXPECT_FALSE(theIndexThread.params.updateMode);
  EXPECT_EQ(filesWith(mainIndex(), "FOXTROT"), std::set<std::string>{a_});
  theIndexThread.textOpener = {};
}

// The refresh's walk of the source folders only reads the index: a search
// does not wait for it (a share that stops answering may hold it there),
// and the walk ends at the pause the search asked for.
TEST_F(IndexThreadTest, ASearchDoesNotWaitForTheWalkOfARefresh) {
  for (int i = 0; i < 20; ++i) put("many/m" + std::to_string(i) + ".txt", "mike\n");
  runIndexThread(nullptr);
  theUpdateThread.cancel(true);
  const std::shared_ptr<IndexDatabase> index = theApp.theMainIndex.get();
  ASSERT_TRUE(index);
  // The walk is held at a file, as a medium that stops answering holds it.
  auto gate = std::make_shared<testsupport::WorkerGate>();
  theRefreshThread.params.beforeLook = [gate](const std::string&) { gate->holdHere(std::chrono::minutes(1)); };
  theRefreshThread.start(getSourceListPath(), getLocalIndexBase(), index);
  theRefreshThread.control.resume(true);
  ASSERT_TRUE(waitUntil([&] { return gate->reached(); }));
  EXPECT_TRUE(isReadingSources(IndexWorker::Refresh));
  pauseIndexWorkForSearch();
  EXPECT_FALSE(isIndexWorkInSearchWay()) << "the search waits for the walk";
  gate->release();
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  theRefreshThread.params.beforeLook = {};
}

TEST_F(IndexThreadTest, AnUpdateAsksNothingOfABusyThreadOrDuringAWizardsIndexing) {
  std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
  theApp.extSourceIndexRunning = true;
  EXPECT_FALSE(startIndexThread(nullptr));
  EXPECT_FALSE(startIndexThread(&queues));
  theApp.extSourceIndexRunning = false;
  EXPECT_FALSE(theIndexThread.control.isBusy());
  EXPECT_FALSE(theIndexThread.params.updateMode);

  // A pass that cannot run (an update without a local index) pauses the
  // thread instead of trying again in a loop.
  runIndexThread(&queues);
  EXPECT_TRUE(theIndexThread.control.isInterrupted());
  EXPECT_FALSE(isIndexWorkRunning());
}

TEST_F(IndexThreadTest, AnUnreadableSourceListEndsThePassPausedInsteadOfSpinning) {
  std::ofstream(getSourceListPath()) << "<not a source list";
  setStatusLine("", 2);
  runIndexThread(nullptr);
  EXPECT_TRUE(theIndexThread.control.isInterrupted());
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(theIndexThread.control.isBusy());
  EXPECT_EQ(getStatusLine(2), "");
  EXPECT_FALSE(std::filesystem::exists(indexPath()));
}

TEST_F(IndexThreadTest, AnUpdateWaitsForTheGapAfterThePreviousPass) {
  buildLocalIndex();
  std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
  // When the pass, its wait over, reads its first file.
  std::atomic<steady_clock::rep> read{0};
  theIndexThread.textOpener = [&read, front = textFrontOpener()](const std::string& path) {
    if (read == 0) read = steady_clock::now().time_since_epoch().count();
    return front(path);
  };
  // The pass waits for what is left of the 3-second gap, never a whole gap
  // from the request.
  const struct {
    milliseconds ago, atLeast, below;
  } cases[] = {
      {milliseconds(1000), milliseconds(1800), milliseconds(60000)},
      {milliseconds(2500), milliseconds(450), milliseconds(3000)},
  };
  for (const auto& c : cases) {
    theRefreshThread.params.changes.insertSorted(new ChangedFile(a_, kFileActionModified));
    read = 0;
    theIndexThread.lastUpdatePass = steady_clock::now() - c.ago;
    const auto start = steady_clock::now();
    ASSERT_TRUE(startIndexThread(&queues));
    ASSERT_TRUE(waitUntil([] { return !theIndexThread.control.isBusy(); }));
    ASSERT_NE(read, 0) << c.ago.count();
    const auto waited = steady_clock::time_point(steady_clock::duration(read.load())) - start;
    EXPECT_GE(waited, c.atLeast) << c.ago.count();
    EXPECT_LT(waited, c.below) << c.ago.count();
  }
  // Both queues empty: the icon is updated, the force cleared, nothing
  // asked again.
  EXPECT_TRUE(messages_.waitFor(UWM_UPDATE_FORCE_IDX_ICON, 1, std::chrono::minutes(1)));
  EXPECT_EQ(messages_.of(UWM_UPDATE_FORCE_IDX_ICON).at(0).lParam, 1);
  EXPECT_FALSE(theIndexThread.params.changesRemain);
}

// A sound index that cannot be written (its folder on a file system mounted
// read-only, or the file itself read-only) is searched as it is and never
// set aside or built again. The user is told once, at the start, why its
// changes cannot be saved; what the refresh finds waits, and is applied once
// the index can be written again. An update killed half-way left its
// journal: the index is read as the journal's rollback leaves it, the file
// and the journal untouched, and rolled back once it can be written.
TEST_F(IndexThreadTest, AnIndexThatCannotBeWrittenIsSearchedAndItsChangesWait) {
  struct Case {
    const char* what;
    bool folder;   // the data folder, else the index file
    bool journal;  // an update that did not finish left its journal
  };
  ToldBoxes boxes;
  const auto told = [&] { return boxes.told(); };
  std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
  const std::string journal = RollbackJournal::pathFor(indexPath());
  for (const Case& test :
       {Case{"the data folder read-only", true, false}, Case{"the index file read-only", false, false},
        Case{"the data folder read-only, a journal left", true, true},
        Case{"the index file read-only, a journal left", false, true}}) {
    SCOPED_TRACE(test.what);
    boxes.clear();
    std::ofstream(a_) << "alpha common\n";
    std::ofstream(c_) << "charlie common\n";
    buildLocalIndex();
    theUpdateThread.cancel(true);
    if (test.journal) {
      ASSERT_NO_FATAL_FAILURE(leaveUnfinishedUpdate());
    } else {
      theApp.theMainIndex.reset();
      index_.reset();
    }
    const std::string bytesLeft = readText(indexPath());
    const std::string place = test.folder ? std::filesystem::path(indexPath()).parent_path().string() : indexPath();
    ReadOnlyPlace readOnly(place);
    if (!readOnly.made()) GTEST_SKIP() << "no way to make " << place << " read-only here";
    // Changes made while the program was stopped.
    std::ofstream(a_) << "alpha edited\n";
    ::unlink(c_.c_str());

    // The start: the index opens, searches find what it holds.
    theApp.theMainIndex.reset(openLocalIndex(indexPath()));
    ASSERT_TRUE(theApp.theMainIndex);
    EXPECT_TRUE(mainIndex().isReadOnly());
    EXPECT_EQ(filesWith(mainIndex(), "COMMON"), (std::set<std::string>{a_, b_, c_}));
    startIndexRefresh(false);
    ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
    EXPECT_FALSE(restartRequested);
    EXPECT_FALSE(std::filesystem::exists(getOldIndexPath()));
    ASSERT_EQ(told().size(), 1u);
    EXPECT_NE(told()[0].find(place), std::string::npos) << told()[0];
    EXPECT_NE(told()[0].find(platform::errnoText(readOnly.error())), std::string::npos) << told()[0];
    EXPECT_EQ(queuedChanges(theRefreshThread.params.changes),
              (std::map<std::string, int32_t>{{a_, kFileActionModified}, {c_, kFileActionRemoved}}));

    // The update waits, and says nothing more.
    runIndexThread(&queues);
    EXPECT_EQ(queuedChanges(theRefreshThread.params.changes).size(), 2u);
    EXPECT_TRUE(filesWith(mainIndex(), "EDITED").empty());
    EXPECT_EQ(told().size(), 1u);
    EXPECT_EQ(readText(indexPath()), bytesLeft);
    EXPECT_EQ(std::filesystem::exists(journal), test.journal);

    // Writable again: the next update rolls back and applies them.
    readOnly.restore();
    runIndexThread(&queues);
    EXPECT_FALSE(mainIndex().isReadOnly());
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(mainIndex().checkIntegrity(nullptr), 0);
    EXPECT_TRUE(queuedChanges(theRefreshThread.params.changes).empty());
    EXPECT_EQ(filesWith(mainIndex(), "EDITED"), std::set<std::string>{a_});
    EXPECT_EQ(filesWith(mainIndex(), "COMMON"), std::set<std::string>{b_});
    EXPECT_EQ(told().size(), 1u);
    theApp.theMainIndex.reset();
    index_.reset();
  }
}

// An update run by another user ("sudo brisvane") and killed half-way left
// its journal beside the index, and this user may not read it. That is no
// damage: the index is neither set aside nor built again, the user is told
// once which file's rights keep it out, no search reads it, and it is
// opened (the update undone) as soon as the journal can be read.
TEST_F(IndexThreadTest, AJournalThisUserCannotReadKeepsTheIndexOutUntilItCanBeRead) {
  ToldBoxes boxes;
  buildLocalIndex();
  theUpdateThread.cancel(true);
  ASSERT_NO_FATAL_FAILURE(leaveUnfinishedUpdate());
  const std::string journal = RollbackJournal::pathFor(indexPath());
  const std::string bytesLeft = readText(indexPath());
  FileOfAnotherUser otherUsers(dir_, journal);
  if (!otherUsers.made()) GTEST_SKIP() << "no way to keep " << journal << " from this user here";

  // The start.
  theApp.theMainIndex.reset(openLocalIndex(indexPath()));
  EXPECT_FALSE(theApp.theMainIndex.get());
  EXPECT_TRUE(isLocalIndexWaitingForJournal());
  startIndexRefresh(false);
  IndexScheduleThread schedule;
  schedule.step();
  EXPECT_FALSE(theApp.theMainIndex.get());
  EXPECT_FALSE(theRefreshThread.control.isBusy());
  ASSERT_EQ(boxes.told().size(), 1u);
  EXPECT_NE(boxes.told()[0].find(journal), std::string::npos) << boxes.told()[0];
  EXPECT_NE(boxes.told()[0].find(platform::errnoText(EACCES)), std::string::npos) << boxes.told()[0];
  EXPECT_EQ(boxes.told()[0].find("%s"), std::string::npos) << boxes.told()[0];
  EXPECT_FALSE(restartRequested);
  EXPECT_FALSE(rebuildRequested);
  EXPECT_EQ(stops_, 0);
  EXPECT_FALSE(std::filesystem::exists(getOldIndexPath()));
  EXPECT_EQ(readText(indexPath()), bytesLeft);
  EXPECT_TRUE(std::filesystem::exists(journal));

  // The rights mended: the next look opens the index, undoing the update,
  // and the refresh compares it with the folders.
  otherUsers.mend();
  schedule.step();
  ASSERT_TRUE(theApp.theMainIndex.get());
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  EXPECT_FALSE(isLocalIndexWaitingForJournal());
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(mainIndex().checkIntegrity(nullptr), 0);
  EXPECT_EQ(filesWith(mainIndex(), "COMMON"), (std::set<std::string>{a_, b_, c_}));
  EXPECT_EQ(boxes.told().size(), 1u);
  EXPECT_FALSE(restartRequested);
  EXPECT_FALSE(std::filesystem::exists(getOldIndexPath()));
  theApp.theMainIndex.reset();
  index_.reset();
}

class DamagedIndexTest : public IndexThreadTest {
 protected:
  void corruptWordHash() {
    std::array<uint64_t, kIndexTableCount> sizes;
    std::array<FilePos, kIndexTableCount> positions;
    mainIndex().sectionSizes(&sizes, &positions);
    theApp.theMainIndex.reset();
    index_.reset();
    const int fd = ::open(indexPath().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> junk(48, 0xEE);
    ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), positions[int(IndexTable::bvWord)].U64() + 16), 48);
    ::close(fd);
    theApp.theMainIndex.reset(openLocalIndex(indexPath()));
    ASSERT_TRUE(theApp.theMainIndex);
  }
};

TEST_F(DamagedIndexTest, ADamagedIndexIsMovedToTheDataFolderAndTheWindowBuiltAgain) {
  buildLocalIndex();
  corruptWordHash();
  std::ofstream(getOldIndexPath()) << "an older one";
  const std::string integrity = getTempPath("integrity.txt");
  ::unlink(integrity.c_str());

  startIndexRefresh(false);
  EXPECT_EQ(getStatusLine(2), LangString().Get(kTextIndexDamaged));
  EXPECT_EQ(stops_, 1);
  EXPECT_FALSE(std::filesystem::exists(indexPath()));
  EXPECT_GT(std::filesystem::file_size(getOldIndexPath()), 1000u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "index.old"));
  EXPECT_TRUE(restartRequested);
  EXPECT_FALSE(theApp.theMainIndex);
  const auto closes = messages_.of(platform::WM_COMMAND);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].window, kMainWindow);
  EXPECT_EQ(closes[0].wParam, uint64_t(IDCANCEL));
  EXPECT_FALSE(readText(integrity).empty()) << integrity;
  EXPECT_FALSE(theRefreshThread.control.isRunning());
}

// The user is told, in the interface language, that the index was damaged,
// set aside and will be built again, with the reason on a line of its own
// (what the integrity check found, or why the file could not be opened);
// the window made again builds it, and the copy set aside goes once the new
// index is built.
TEST_F(DamagedIndexTest, TheUserIsToldInTheirLanguageAndTheIndexIsBuiltAgain) {
  struct Case {
    const char* language;
    const char* told;
    bool opens;  // the damage is found by the check, else by the open
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"EN", "The index was damaged and has been set aside. It will be built again.", true, "integrity check"},
      {"ES", "El \xC3\xADndice estaba da\xC3\xB1" "ado y se ha apartado. Se crear\xC3\xA1 de nuevo.", false,
       "cannot be used"},
      {"FR", "L'index \xC3\xA9tait endommag\xC3\xA9 et a \xC3\xA9t\xC3\xA9 mis de c\xC3\xB4t\xC3\xA9. Il va \xC3\xAAtre reconstruit.",
       true, "integrity check"},
  };
  std::vector<WarningRequest> boxes;
  installWarningBox([&](const WarningRequest& request, bool*) {
    boxes.push_back(request);
    return IDOK;
  });
  static std::atomic<int> engineReports{0};
  engineReports = 0;
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) { ++engineReports; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_EQ(setUILanguage(c.language), c.language);
    boxes.clear();
    restartRequested = false;
    rebuildRequested = false;
    buildLocalIndex();
    if (c.opens) {
      corruptWordHash();
    } else {
      theApp.theMainIndex.reset();
      index_.reset();
      std::ofstream(indexPath()) << std::string(4096, 'x');
      EXPECT_FALSE(openLocalIndex(indexPath()));
    }
    startIndexRefresh(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].firstLine.value_or(""), c.told);
    EXPECT_NE(boxes[0].secondLine.value_or("").find(c.reason), std::string::npos) << boxes[0].secondLine.value_or("");
    EXPECT_EQ(boxes[0].kind, 3);
    EXPECT_TRUE(std::filesystem::exists(getOldIndexPath()));
    EXPECT_TRUE(restartRequested);
    EXPECT_TRUE(rebuildRequested);
  }
  setUILanguage("EN");
  EXPECT_EQ(engineReports, 0) << "the damage was told in engine words";
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);

  // The window made again builds the index; the copy set aside goes.
  runIndexThread(nullptr);
  EXPECT_EQ(filesWith(mainIndex(), "COMMON"), (std::set<std::string>{a_, b_, c_}));
  EXPECT_FALSE(std::filesystem::exists(getOldIndexPath()));
  rebuildRequested = false;
}

// Damage an update meets in a word's list (a head whose last id is far
// below 0) is refused as damage, not written over, and takes the
// damaged-index path.
TEST_F(DamagedIndexTest, DamageMetByAnUpdateSetsTheIndexAside) {
  buildLocalIndex();
  {
    IndexDatabase& db = mainIndex();
    auto lock = db.writeLock();
    const uint32_t word = db.findWord("COMMON");
    ASSERT_NE(word, 0u);
    WordHead head;
    ASSERT_TRUE(WordHeadList(db.bvHead()).readHead(word, &head));
    head.lastId = INT32_MIN;
    ASSERT_TRUE(WordHeadList(db.bvHead()).writeHead(word, head));
  }
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) {});
  std::ofstream(a_) << "alpha common more\n";
  WorkQueue queue;
  queue.insertSorted(new ChangedFile(a_, kFileActionModified));
  setForceIndexUpdate(true);
  const std::vector<WorkQueue*> queues{&queue};
  runIndexThread(&queues);
  setIndexErrorHandler(previous);
  EXPECT_TRUE(mainIndex().isDamaged());
  EXPECT_EQ(queue.GetCount(), 1);  // the change waits for the new index
  ASSERT_EQ(handedOver.count(), 1u);
  handedOver.run(0);
  EXPECT_EQ(stops_, 1);
  EXPECT_TRUE(std::filesystem::exists(getOldIndexPath()));
  EXPECT_TRUE(restartRequested);
  EXPECT_TRUE(rebuildRequested.exchange(false));
}

TEST_F(DamagedIndexTest, AFailedMoveIsReportedAndTheProgramStartsWithoutTheIndex) {
  buildLocalIndex();
  corruptWordHash();
  // "index.old" is a folder with content: neither deleted nor replaced.
  std::filesystem::create_directories(getOldIndexPath() + "/inside");

  startIndexRefresh(false);
  EXPECT_TRUE(std::filesystem::exists(indexPath()));
  EXPECT_TRUE(restartRequested);
  EXPECT_TRUE(isLocalIndexRefused());
  std::string error;
  EXPECT_FALSE(openLocalIndex(indexPath(), &error));
  EXPECT_FALSE(error.empty());

  // The new main window finds the file and refreshes: the refused index is
  // not reported again, and the window is not built again (no endless loop).
  restartRequested = false;
  setStatusLine("", 2);
  startIndexRefresh(false);
  EXPECT_FALSE(restartRequested);
  EXPECT_EQ(stops_, 1);
  EXPECT_EQ(messages_.of(platform::WM_COMMAND).size(), 1u);
  EXPECT_EQ(getStatusLine(2), "");

  // A full build puts a new index in place, which is opened again.
  runIndexThread(nullptr);
  EXPECT_FALSE(isLocalIndexRefused());
  EXPECT_EQ(filesWith(mainIndex(), "COMMON"), (std::set<std::string>{a_, b_, c_}));
}

// Before the first build there is no local index: a refresh (the nightly
// one, say) finds nothing damaged, moves nothing and restarts nothing.
TEST_F(DamagedIndexTest, NoLocalIndexYetIsNoDamage) {
  ASSERT_FALSE(std::filesystem::exists(indexPath()));
  ASSERT_FALSE(theApp.theMainIndex);
  startIndexRefresh(false);
  EXPECT_FALSE(restartRequested);
  EXPECT_EQ(stops_, 0);
  EXPECT_TRUE(messages_.of(platform::WM_COMMAND).empty());
  EXPECT_NE(getStatusLine(2), LangString().Get(kTextIndexDamaged));
  EXPECT_FALSE(isLocalIndexRefused());
  EXPECT_FALSE(std::filesystem::exists(getOldIndexPath()));
}

TEST_F(DamagedIndexTest, TheScheduleThreadLeavesTheSettingAsideToTheMainThread) {
  buildLocalIndex();
  corruptWordHash();
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  std::thread schedule([] { startIndexRefresh(false); });
  schedule.join();
  // The check is the refresh thread's: its finding reaches the main thread.
  ASSERT_TRUE(waitUntil([&] { return handedOver.count() > 0; }));
  EXPECT_EQ(stops_, 0);
  EXPECT_TRUE(std::filesystem::exists(indexPath()));
  ASSERT_EQ(handedOver.count(), 1u);
  handedOver.run(0);
  EXPECT_EQ(stops_, 1);
  EXPECT_TRUE(std::filesystem::exists(getOldIndexPath()));
}

// A second refresh (the user's, or one after lost change events) may check
// the damaged index again before the main thread has taken the first
// finding: the index is set aside once, and the copy set aside stays.
TEST_F(DamagedIndexTest, TwoChecksOfOneDamagedIndexSetItAsideOnce) {
  buildLocalIndex();
  corruptWordHash();
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 2; }));
  handedOver.run(0);
  handedOver.run(1);
  EXPECT_EQ(stops_, 1);
  EXPECT_FALSE(std::filesystem::exists(indexPath()));
  EXPECT_GT(std::filesystem::file_size(getOldIndexPath()), 1000u);
  EXPECT_FALSE(isLocalIndexRefused());
  EXPECT_TRUE(restartRequested);
  EXPECT_TRUE(rebuildRequested.exchange(false));
}

// With a window to hand the outcome to, the window's thread starts the
// refresh and goes on: the integrity check runs on the refresh thread, here
// held up by a writer that holds the index, and only its outcome comes back
// (a damaged index set aside, a sound one compared with the folders).
TEST_F(DamagedIndexTest, TheStartDoesNotWaitForTheIntegrityCheck) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    stops_ = 0;
    restartRequested = false;
    rebuildRequested = false;
    buildLocalIndex();
    if (damaged) corruptWordHash();
    const std::string integrity = getTempPath("integrity.txt");
    ::unlink(integrity.c_str());
    MainThreadCalls handedOver;
    handedOver.install([this] { ++stops_; }, kMainWindow);
    // The writer lets go once the start has returned; a start that waited
    // for the check would wait for it, and it gives up after a minute.
    std::atomic<bool> held{false}, returned{false}, gaveUp{false};
    std::thread writer([&, index = theApp.theMainIndex.get()] {
      auto lock = index->writeLock();
      held = true;
      gaveUp = !waitUntil([&] { return returned.load(); }, std::chrono::minutes(1));
    });
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));

    startIndexRefresh(false);
    returned = true;
    EXPECT_EQ(handedOver.count(), 0u);
    writer.join();
    EXPECT_FALSE(gaveUp) << "the start waited for the check";

    if (damaged) {
      ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
      EXPECT_TRUE(std::filesystem::exists(indexPath()));
      handedOver.run(0);
      EXPECT_EQ(stops_, 1);
      EXPECT_FALSE(std::filesystem::exists(indexPath()));
      EXPECT_TRUE(std::filesystem::exists(getOldIndexPath()));
      EXPECT_TRUE(restartRequested);
      EXPECT_TRUE(rebuildRequested.exchange(false));
    } else {
      ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
      EXPECT_TRUE(std::filesystem::exists(integrity));
      EXPECT_EQ(handedOver.count(), 0u);
      EXPECT_EQ(stops_, 0);
      EXPECT_FALSE(restartRequested);
      EXPECT_TRUE(std::filesystem::exists(indexPath()));
    }
  }
}

// Holds the integrity check in its middle, under the index's shared lock,
// until released.
class HeldIntegrityCheck {
 public:
  HeldIntegrityCheck() {
    setIntegrityCheckHook([this] {
      inCheck = true;
      waitUntil([this] { return release.load(); });
    });
  }
  ~HeldIntegrityCheck() { setIntegrityCheckHook({}); }
  HeldIntegrityCheck(const HeldIntegrityCheck&) = delete;
  HeldIntegrityCheck& operator=(const HeldIntegrityCheck&) = delete;

  std::atomic<bool> inCheck{false}, release{false};
};

// The start's integrity check only reads the index: a search typed while it
// runs (here held in the middle of it) neither waits for it in the window
// nor on the index, and finds its files. An update asked meanwhile waits
// for the check's end, which finds the index sound and lets the refresh
// compare it with the folders.
TEST_F(IndexThreadTest, ASearchRunsWhileTheStartCheckIsHeld) {
  buildLocalIndex();
  theUpdateThread.cancel(true);
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  HeldIntegrityCheck held;
  std::atomic<bool>& inCheck = held.inCheck;
  std::atomic<bool>& release = held.release;
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([&] { return inCheck.load(); }));
  EXPECT_FALSE(isIndexWorkInSearchWay());

  // A search as the search thread runs one.
  std::atomic<bool> searched{false};
  std::set<std::string> found;
  std::thread search([&, index = theApp.theMainIndex.get()] {
    bool opened = false;
    const auto read = index->lockForQuery(&opened);
    SearchRequest request;
    request.allWordsText = "common";
    prepareQuery(*index, request);
    int running = 0;
    evaluateQuery(*index, request, &found, nullptr,
                  [](void* data, const char* text, QueryWordList*, const char*, const char*, const char*) {
                    const std::string line(text);
                    static_cast<std::set<std::string>*>(data)->insert(line.substr(0, line.find('\t')));
                  },
                  &running, nullptr);
    searched = true;
  });
  const bool ranDuringCheck = waitUntil([&] { return searched.load(); }, std::chrono::seconds(30));
  // An update asked while the check still holds the index.
  std::ofstream(a_) << "alpha edited\n";
  WorkQueue queue;
  queue.insertSorted(new ChangedFile(a_, kFileActionModified));
  setForceIndexUpdate(true);
  theIndexThread.lastUpdatePass.reset();
  const std::vector<WorkQueue*> queues{&queue};
  ASSERT_TRUE(startIndexThread(&queues));
  release = true;
  search.join();
  EXPECT_TRUE(ranDuringCheck) << "the search waited for the check";
  EXPECT_EQ(found, (std::set<std::string>{a_, b_, c_}));

  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy() && !theIndexThread.control.isBusy(); }));
  EXPECT_EQ(handedOver.count(), 0u);
  EXPECT_EQ(stops_, 0);
  EXPECT_FALSE(restartRequested);
  EXPECT_EQ(filesWith(mainIndex(), "EDITED"), std::set<std::string>{a_});
  EXPECT_EQ(mainIndex().checkIntegrity(nullptr), 0);
}

// A search typed while the start's refresh runs pauses it; once the search
// is done the refresh looks again at what it had not looked at, and the
// file changed while the program was not running reaches the index. A
// refresh the user cancelled is not run again.
TEST_F(IndexThreadTest, TheStartRefreshCutShortByASearchRunsAgainAfterIt) {
  buildLocalIndex();
  theUpdateThread.cancel(true);
  std::ofstream(a_) << "alpha foxtrot, changed while the program was not running\n";
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  HeldIntegrityCheck held;
  std::atomic<bool>& inCheck = held.inCheck;
  std::atomic<bool>& release = held.release;
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled by the user" : "paused by a search");
    inCheck = false;
    release = false;
    startIndexRefresh(false);
    ASSERT_TRUE(waitUntil([&] { return inCheck.load(); }));
    pauseIndexWorkForSearch();
    if (cancelled) cancelIndexThread(false);
    release = true;
    ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
    // The pass ended at the search's pause, before the folders.
    EXPECT_TRUE(queuedChanges(theRefreshThread.params.changes).empty());

    // The search is done.
    EXPECT_EQ(resumeRefreshCutShortBySearch(), !cancelled);
    if (cancelled) continue;
    ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy(); }));
    EXPECT_FALSE(resumeRefreshCutShortBySearch()) << "run again once only";
    EXPECT_EQ(queuedChanges(theRefreshThread.params.changes),
              (std::map<std::string, int32_t>{{a_, kFileActionModified}}));
    std::vector<WorkQueue*> queues{&theRefreshThread.params.changes};
    runIndexThread(&queues);
    EXPECT_EQ(filesWith(mainIndex(), "FOXTROT"), std::set<std::string>{a_});
    std::ofstream(a_) << "alpha foxtrot golf\n";
  }
  EXPECT_EQ(handedOver.count(), 0u);
  EXPECT_EQ(stops_, 0);
}

// "Build the index again" from the index options, asked while the start's
// integrity check runs (long on a large index), waits for no more of the
// check than the step it is in (here held until the build is asked): the
// check of the index that the build replaces goes no further, and the
// window goes on.
TEST_F(IndexThreadTest, ARebuildAskedDuringTheStartCheckDoesNotWaitForIt) {
  buildLocalIndex();
  theUpdateThread.cancel(true);
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  std::atomic<bool> inCheck{false};
  setIntegrityCheckHook([&] {
    inCheck = true;
    waitUntil([] { return theRefreshThread.control.isPauseRequested(); }, std::chrono::minutes(1));
  });
  struct HookRemoved {
    ~HookRemoved() { setIntegrityCheckHook({}); }
  } hookRemoved;
  const std::string integrity = getTempPath("integrity.txt");
  ::unlink(integrity.c_str());
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([&] { return inCheck.load(); }));

  std::atomic<bool> returned{false};
  std::thread window([&] {
    startIndexRebuild();
    returned = true;
  });
  EXPECT_TRUE(waitUntil([&] { return returned.load(); }, std::chrono::seconds(30)));
  window.join();
  // The window's timer looks again until the check has paused and the
  // build starts.
  ASSERT_TRUE(waitUntil([] { return continuePendingIndexBuild(); }));
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isBusy() && !theIndexThread.control.isBusy(); }));
  // The word heads were read, the posting heap after them not.
  EXPECT_NE(readText(integrity).find("(bvHead)"), std::string::npos);
  EXPECT_EQ(readText(integrity).find("(bvArr)"), std::string::npos) << "the check went on after the build was asked";
  EXPECT_EQ(handedOver.count(), 0u);
  EXPECT_FALSE(restartRequested);
  EXPECT_EQ(filesWith(mainIndex(), "COMMON"), (std::set<std::string>{a_, b_, c_}));
}

// The program that closes while the start's check runs does not wait for
// the whole check: it ends at its next step, without setting the index
// aside or changing it, and the next refresh checks it again.
TEST_F(DamagedIndexTest, TheStartCheckEndsAtItsNextStepWhenTheProgramCloses) {
  buildLocalIndex();
  corruptWordHash();
  const std::string integrity = getTempPath("integrity.txt");
  ::unlink(integrity.c_str());
  const std::string bytesBefore = readText(indexPath());
  MainThreadCalls handedOver;
  handedOver.install([this] { ++stops_; }, kMainWindow);
  // A writer holds the index until the stop is asked: the check starts
  // with the stop already there.
  std::atomic<bool> held{false}, stopAsked{false};
  std::thread writer([&, index = theApp.theMainIndex.get()] {
    auto lock = index->writeLock();
    held = true;
    waitUntil([&] { return stopAsked.load(); }, std::chrono::minutes(1));
  });
  ASSERT_TRUE(waitUntil([&] { return held.load(); }));
  startIndexRefresh(false);
  ASSERT_TRUE(waitUntil([] { return theRefreshThread.control.isBusy(); }));
  theRefreshThread.control.stop(false);
  stopAsked = true;
  writer.join();
  ASSERT_TRUE(waitUntil([] { return !theRefreshThread.control.isRunning(); }));

  // The damage lies in the word hash, which the check reads last.
  EXPECT_EQ(handedOver.count(), 0u);
  EXPECT_EQ(readText(integrity).find("bvHead count"), std::string::npos);
  EXPECT_NE(getStatusLine(2), LangString().Get(kTextIndexSound));
  EXPECT_EQ(readText(indexPath()), bytesBefore);
  EXPECT_FALSE(std::filesystem::exists(getOldIndexPath()));

  // Owed still: the next refresh's check finds the damage.
  theApp.theMainIndex.reset();
  index_.reset();
  theApp.theMainIndex.reset(openLocalIndex(indexPath()));
  ASSERT_TRUE(theApp.theMainIndex);
  theRefreshThread.start(getSourceListPath(), getLocalIndexBase(), theApp.theMainIndex.get());
  theRefreshThread.control.resume(true);
  ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
}

}  // namespace
