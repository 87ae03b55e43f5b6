// Applying queued changes to the local index (updateHTable) and the delay
// counter shared with the main window.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "core/thread_control.h"
#include "core/warning_box.h"
#include "index/live/changed_file.h"
#include "index/live/index_update.h"
#include "index/live/pending_change_list.h"
#include "index/live/refresh_thread.h"
#include "index/live/update_thread.h"
#include "index/store/file_line.h"
#include "index/store/file_bytes.h"
#include "index/store/index_error.h"
#include "index/store/index_growth.h"
#include "index/store/index_trace.h"
#include "index/store/rollback_journal.h"
#include "index/store/section_image.h"
#include "index/text/text_front_source.h"
#include "platform/files.h"
#include "tests/index/live_index_fixture.h"
#include "tests/real_volumes.h"
#include "tests/test_support.h"

namespace {

class IndexUpdateTest : public LiveIndexTest {
 protected:
  void SetUp() override {
    LiveIndexTest::SetUp();
    a_ = put("a.txt", "alpha common\n");
    b_ = put("b.txt", "bravo common\n");
    buildLocalIndex();
    index_ = theApp.theMainIndex.get();
  }
  void queue(const std::string& path, int32_t action = kFileActionModified) {
    queue_.addOrReplace(new ChangedFile(path, action));
  }
  bool update() {
    IndexBuilder builder(getLocalIndexBase(), nullptr);
    if (opener_) builder.setTextOpener(opener_);
    return updateHTable(builder, &queue_, index_.get());
  }
  std::vector<std::string> queued() {
    std::vector<std::string> paths;
    for (ListNode* node = queue_.GetHead(); node; node = node->GetNext())
      paths.push_back(static_cast<ChangedFile*>(node)->path);
    return paths;
  }

  // A volume of its own mounted over the index's folder while it lives.
  struct SmallVolume {
    std::string folder;
    ~SmallVolume() { ::umount2(folder.c_str(), MNT_DETACH); }
  };
  // The index's folder on a volume of `bytes` bytes holding a copy of
  // `saved` as the local index, opened as the program opens it; none when
  // no small volume can be mounted here.
  std::unique_ptr<SmallVolume> indexOnSmallVolume(const std::string& saved, uint64_t bytes) {
    const std::string folder = std::filesystem::path(indexPath()).parent_path().string();
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) return nullptr;
    std::unique_ptr<SmallVolume> volume(new SmallVolume{folder});
    std::filesystem::copy_file(saved, indexPath());
    theApp.theMainIndex.reset(openLocalIndex(indexPath()));
    index_ = theApp.theMainIndex.get();
    return volume;
  }

  std::string a_, b_;
  std::shared_ptr<IndexDatabase> index_;
  PendingChangeList queue_;
  TextSourceOpener opener_;
};

TEST_F(IndexUpdateTest, ChangedNewAndDeletedFilesAreAppliedAndLeaveTheQueue) {
  std::ofstream(a_) << "alpha changed longer text\n";
  const std::string c = put("c.txt", "charlie\n");
  ::unlink(b_.c_str());
  for (const std::string& path : {a_, c, b_}) queue(path);

  EXPECT_FALSE(update());
  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_EQ(filesWith(*index_, "CHANGED"), std::set<std::string>{a_});
  EXPECT_EQ(filesWith(*index_, "CHARLIE"), std::set<std::string>{c});
  EXPECT_TRUE(filesWith(*index_, "BRAVO").empty());
  EXPECT_TRUE(filesWith(*index_, "COMMON").empty());
  struct stat status;
  ASSERT_EQ(::stat(a_.c_str(), &status), 0);
  EXPECT_EQ(storedLine(*index_, a_), makeFileLine(a_, status));
  EXPECT_FALSE(isIndexUpdateRunning());
}

TEST_F(IndexUpdateTest, AFileUnderAPathThatIsNotAFolderLeavesTheQueueAndKeepsItsEntry) {
  queue(a_ + "/inner.txt");
  queue(b_);
  EXPECT_FALSE(update());
  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_EQ(filesWith(*index_, "BRAVO"), std::set<std::string>{b_});
}

// A folder replaced at once by a file of its name: the files it held are
// gone, whether told by their own changes (each now fails with "not a
// folder") or only by the folder's deletion, merged with the new file's
// arrival into one record.
TEST_F(IndexUpdateTest, TheFilesOfAFolderReplacedByAFileLeaveTheIndex) {
  struct Case {
    const char* what;
    bool filesTold;
  };
  for (const Case& test : {Case{"each file's own change", true}, Case{"the folder's own change only", false}}) {
    const std::string folder = docs_ + "/swapped.txt";
    std::filesystem::create_directories(folder);
    const std::string one = put("swapped.txt/one.txt", "belowword\n");
    const std::string two = put("swapped.txt/two.txt", "belowword\n");
    buildLocalIndex();
    index_ = theApp.theMainIndex.get();
    ASSERT_EQ(filesWith(*index_, "BELOWWORD").size(), 2u) << test.what;

    std::filesystem::remove_all(folder);
    put("swapped.txt", "flatword\n");
    if (test.filesTold) {
      queue(one, kFileActionRemoved);
      queue(two, kFileActionRemoved);
    } else {
      queue_.addOrReplace(new ChangedFile(folder, kFileActionRemoved, true));
    }
    queue(folder, kFileActionAdded);
    EXPECT_FALSE(update()) << test.what;
    EXPECT_TRUE(queue_.IsEmpty()) << test.what;
    EXPECT_TRUE(filesWith(*index_, "BELOWWORD").empty()) << test.what;
    EXPECT_EQ(filesWith(*index_, "FLATWORD"), std::set<std::string>{folder}) << test.what;
    std::filesystem::remove(folder);
  }
}

// A changed file on a share whose driver stopped answering holds the run
// no longer than the medium's answer takes: the record stays queued for a
// later run, and the changes queued after it are applied. Were it held, the
// driver goes on after a while, and the time the run took tells it.
TEST_F(IndexUpdateTest, AChangeOnAShareThatDoesNotAnswerStaysQueuedAndHoldsNotTheRun) {
  if (const std::string why = realvolumes::ownMountTable(); !why.empty()) GTEST_SKIP() << why;
  const std::string share = dir_ + "/share";
  std::filesystem::create_directories(share);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::Fat, dir_, share);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  realvolumes::DriverResumer resumer;
  std::ofstream(share + "/report.txt") << "quokka report\n";
  resumer.stop(volume.driverPid());
  ASSERT_TRUE(testsupport::waitUntil([&] { return realvolumes::isStopped(volume.driverPid()); }));
  queue(share + "/report.txt");
  std::ofstream(a_) << "alpha changed\n";
  queue(a_);

  std::atomic<bool> ended{false};
  std::thread goOn([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    resumer.resume();
  });
  const auto started = std::chrono::steady_clock::now();
  update();
  const auto took = std::chrono::steady_clock::now() - started;
  ended = true;
  goOn.join();
  EXPECT_LT(took, std::chrono::seconds(10)) << "the run waited for the share";
  EXPECT_EQ(queued(), std::vector<std::string>{share + "/report.txt"});
  EXPECT_EQ(filesWith(*index_, "CHANGED"), std::set<std::string>{a_}) << "a local change waited behind the share";
}

namespace {

// The processor time this thread has used.
std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

// A tree deleted and made again at once (unpacked over itself, cloned
// again): each of its folders comes as one record, marked as a folder that
// left. The files gone from them leave the index, those made again stay,
// and a folder replaced by a file takes its files along; the index's files
// are looked through once for all of them, not once for each folder, so
// the run takes about as long as one for the folders unmarked.
TEST_F(IndexUpdateTest, ATreeMadeAgainIsLookedThroughOnceForAllItsFolders) {
  constexpr int kFolders = 1000;
  constexpr int kFilesEach = 30;
  const auto folderOf = [this](int f) { return docs_ + "/tree/sub" + std::to_string(f); };
  for (int f = 0; f < kFolders; ++f) {
    std::filesystem::create_directories(folderOf(f));
    for (int i = 0; i < kFilesEach; ++i)
      std::ofstream(folderOf(f) + "/f" + std::to_string(i) + ".txt") << (i == 0 ? "keptword\n" : "goneword\n");
  }
  index_.reset();
  theApp.theMainIndex.reset();
  buildLocalIndex();
  index_ = theApp.theMainIndex.get();
  DataSourceList sources;
  ASSERT_TRUE(sources.load(getSourceListPath(), getLocalIndexBase()));
  const auto timedUpdate = [&] {
    IndexBuilder builder(getLocalIndexBase(), &sources);
    // The run's own processor time, not the wall clock: other work on a
    // busy machine stretches the wall clock of one run and not the other.
    const auto start = threadCpuTime();
    EXPECT_FALSE(updateHTable(builder, &queue_, index_.get()));
    return threadCpuTime() - start;
  };
  // The folders' own changes, unmarked: what the run costs without looking
  // below them.
  for (int f = 0; f < kFolders; ++f) queue(folderOf(f));
  const auto unmarked = timedUpdate();

  // Every tenth folder replaced by a file, the others made again with their
  // first file only; the files' own deletions are not told.
  std::set<std::string> kept, flat;
  for (int f = 0; f < kFolders; ++f) {
    std::filesystem::remove_all(folderOf(f));
    if (f % 10 == 0) {
      std::ofstream(folderOf(f)) << "flatword\n";
      flat.insert(folderOf(f));
    } else {
      std::filesystem::create_directories(folderOf(f));
      std::ofstream(folderOf(f) + "/f0.txt") << "keptword\n";
      kept.insert(folderOf(f) + "/f0.txt");
    }
    queue_.addOrReplace(new ChangedFile(folderOf(f), kFileActionRemoved, true));
    queue(folderOf(f), kFileActionAdded);
  }
  const auto marked = timedUpdate();
  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_TRUE(filesWith(*index_, "GONEWORD").empty());
  EXPECT_EQ(filesWith(*index_, "KEPTWORD"), kept);
  EXPECT_EQ(filesWith(*index_, "FLATWORD"), flat);
#if !defined(__SANITIZE_ADDRESS__)
  // (The sanitizers' costs of the deletions' many small allocations are
  // out of all proportion to the run's own.)
  EXPECT_LT(marked, 3 * unmarked + std::chrono::milliseconds(100))
      << std::chrono::duration_cast<std::chrono::milliseconds>(marked).count() << " ms against "
      << std::chrono::duration_cast<std::chrono::milliseconds>(unmarked).count() << " ms";
#else
  static_cast<void>(marked), static_cast<void>(unmarked);
#endif
}

TEST_F(IndexUpdateTest, AnActiveUserEndsTheRunUnlessTheUpdateIsForced) {
  std::ofstream(a_) << "alpha delta\n";
  queue(a_);
  idleMs_ = 2000;  // the IndexBuildIdleTime default is 5000
  EXPECT_FALSE(update());
  EXPECT_EQ(queued(), std::vector<std::string>{a_});
  EXPECT_TRUE(filesWith(*index_, "DELTA").empty());

  setForceIndexUpdate(true);
  EXPECT_FALSE(update());
  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_EQ(filesWith(*index_, "DELTA"), std::set<std::string>{a_});
}

TEST_F(IndexUpdateTest, TheDelayCounterStopsOrLetsTheRunGoOn) {
  struct Case {
    int32_t counter;
    bool cancelled;
    int32_t after;
  };
  // A stop leaves the counter at 5, which this test's read lowers to 4.
  for (const Case& test : {Case{-2, true, kDelayAfterAbort - 1}, Case{-1, false, -1}}) {
    queue(a_);
    setUpdateIndexDelay(test.counter);
    EXPECT_EQ(update(), test.cancelled) << test.counter;
    EXPECT_EQ(queue_.IsEmpty(), !test.cancelled) << test.counter;
    EXPECT_EQ(getUpdateIndexDelay(), test.after) << test.counter;
  }
}

TEST_F(IndexUpdateTest, AStopWinsWhileTheRunWaitsForTheMainWindowsHold) {
  installIndexWindowHooks({[] { return true; }, nullptr, 0, nullptr, nullptr, nullptr});
  queue(a_);
  setUpdateIndexDelay(3);
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    setUpdateIndexDelay(kStopIndexWork);
  });
  EXPECT_TRUE(update());
  stopper.join();
  EXPECT_EQ(queued(), std::vector<std::string>{a_});
  EXPECT_FALSE(isIndexUpdateRunning());
}

TEST_F(IndexUpdateTest, AChangeArrivingWhileItsFileIsAppliedIsAppliedByTheNextRun) {
  std::ofstream(a_) << "alpha first\n";
  queue(a_);
  bool arrived = false;
  const TextSourceOpener front = textFrontOpener();
  opener_ = [&](const std::string& path) {
    if (path == a_ && !arrived) {
      arrived = true;
      std::ofstream(a_) << "alpha second\n";
      queue(a_);
    }
    return front(path);
  };
  EXPECT_FALSE(update());
  EXPECT_EQ(queued(), std::vector<std::string>{a_});
  EXPECT_FALSE(update());
  EXPECT_EQ(filesWith(*index_, "SECOND"), std::set<std::string>{a_});
  EXPECT_TRUE(filesWith(*index_, "FIRST").empty());
}

// While the main window holds updates, a pause of the index thread or the
// queue asked back by the watcher ends the run at once, the record kept:
// the main thread that asks is the one that releases the hold.
TEST_F(IndexUpdateTest, APauseOrTheQueueAskedBackEndsTheWaitForTheMainWindowsHold) {
  std::atomic<bool> hold{true};
  installIndexWindowHooks({[&] { return hold.load(); }, nullptr, 0, nullptr, nullptr, nullptr});
  for (const bool pause : {true, false}) {
    hold = true;
    queue(a_);
    setUpdateIndexDelay(3);
    ThreadControl control;
    std::atomic<bool> cancelled{true};
    std::thread updater([&] {
      IndexBuilder builder(getLocalIndexBase(), nullptr);
      cancelled = updateHTable(builder, &queue_, index_.get(), &control);
    });
    while (!queue_.isLocked()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // in the wait for the hold
    const auto asked = std::chrono::steady_clock::now();
    if (pause)
      control.pause(false);
    else
      queue_.askToRelease();
    // The hold is released after a minute at the latest, so that a run that
    // does not listen fails the test rather than holds it.
    EXPECT_TRUE(testsupport::waitUntil([] { return !isIndexUpdateRunning(); })) << pause;
    const auto waited = std::chrono::steady_clock::now() - asked;
    hold = false;
    updater.join();
    EXPECT_LT(waited, std::chrono::seconds(30)) << pause;
    EXPECT_FALSE(cancelled) << pause;
    EXPECT_EQ(queued(), std::vector<std::string>{a_}) << pause;
  }
}

// A text source that gives its one line only once the test lets it.
class SlowSource : public TextLineSource {
 public:
  SlowSource(std::atomic<bool>* reading, const std::atomic<bool>* release, std::string line)
      : reading_(reading), release_(release), line_(std::move(line)) {}
  bool readLine(char* buffer, size_t size) override {
    if (done_) return false;
    *reading_ = true;
    while (!*release_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::snprintf(buffer, size, "%s", line_.c_str());
    done_ = true;
    return true;
  }

 private:
  std::atomic<bool>* reading_;
  const std::atomic<bool>* release_;
  std::string line_;
  bool done_ = false;
};

TEST_F(IndexUpdateTest, ASearchWhileAnUpdateReadsASlowFileIsNotHeldUp) {
  std::ofstream(a_) << "alpha slow\n";
  queue(a_);
  std::atomic<bool> reading{false}, release{false};
  opener_ = [&](const std::string&) -> std::unique_ptr<TextLineSource> {
    return std::make_unique<SlowSource>(&reading, &release, "alpha slow\n");
  };
  std::atomic<bool> cancelled{true};
  std::thread updater([&] { cancelled = update(); });
  while (!reading) std::this_thread::yield();
  // The search runs to its end while the file is still being read.
  std::atomic<bool> searched{false};
  std::set<std::string> found;
  std::thread searcher([&] {
    {
      auto lock = index_->writeLock();  // what a search of the local index takes first
    }
    found = filesWith(*index_, "BRAVO");
    searched = true;
  });
  EXPECT_TRUE(testsupport::waitUntil([&] { return searched.load(); })) << "the search waited for the file";
  release = true;
  searcher.join();
  updater.join();
  EXPECT_EQ(found, std::set<std::string>{b_});
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(filesWith(*index_, "SLOW"), std::set<std::string>{a_});
}

// `count` distinct words that begin with `prefix` and no other file holds.
std::vector<std::string> newWords(int count, const std::string& prefix = "ZQ") {
  std::vector<std::string> words;
  for (int n = 0; n < count; ++n) {
    std::string word = prefix;
    for (int i = 0, rest = n; i < 4; ++i, rest /= 26) word += static_cast<char>('A' + rest % 26);
    words.push_back(word);
  }
  return words;
}
// The words as a text, ten to a line.
std::string textOf(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) text += words[i] + (i % 10 == 9 ? "\n" : " ");
  return text + "\n";
}

// A new file brings more new words than the index has room for: the index
// grows to take them all, and every word is found, also once the index was
// closed and opened again.
TEST_F(IndexUpdateTest, EveryWordOfALargeNewFileIsFound) {
  for (const auto& [count, prefix] : {std::pair{10000, "ZQ"}, std::pair{30000, "WV"}}) {
    const std::vector<std::string> words = newWords(count, prefix);
    const std::string path = put("vocabulary" + std::to_string(count) + ".txt", textOf(words));
    queue(path, kFileActionAdded);
    EXPECT_FALSE(update()) << count;
    EXPECT_TRUE(queue_.IsEmpty()) << count;
    for (const bool unloaded : {false, true}) {
      if (unloaded) {
        theApp.theMainIndex.reset();
        index_.reset();
        std::string error;
        index_ = openLocalIndex(indexPath(), &error);
        ASSERT_TRUE(index_) << error;
        theApp.theMainIndex.reset(index_);
      }
      int missing = 0;
      for (const std::string& word : words)
        if (filesWith(*index_, word.c_str()) != std::set<std::string>{path}) ++missing;
      EXPECT_EQ(missing, 0) << count << " words, unloaded " << unloaded;
    }
    EXPECT_EQ(filesWith(*index_, "BRAVO"), std::set<std::string>{b_});
  }
}

// What an update takes of the disk: the index file and its journal, at
// every step; and the enlargements it makes.
std::string watchedIndex;
uint64_t diskPeak = 0;
int enlargements = 0;
void noteDiskUse() {
  std::error_code error;
  uint64_t bytes = 0;
  for (const std::string& path : {watchedIndex, RollbackJournal::pathFor(watchedIndex)}) {
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) bytes += size;
  }
  diskPeak = std::max(diskPeak, bytes);
}
void noteEnlargement(std::string_view line) {
  if (line.starts_with("index enlarged")) ++enlargements;
}

// A file of many new words, added or written into a file the index holds,
// grows the index once, by about what its words hold (their text, entries,
// hash slots, heads and lists), not by a fixed block for each; and the disk
// the update takes beyond the index before it stays within that and the
// journal of what the growth moved.
TEST_F(IndexUpdateTest, ManyNewWordsGrowTheIndexOnceByWhatTheyHold) {
  struct Case {
    const char* name;
    bool added;  // a new file, else one the index holds
    int words;
    int mostEnlargements;
  } cases[] = {{"a new file", true, 30000, 1},
               // (its words may find the room of the growth before short
               // by a word: a second, small enlargement)
               {"a changed file", false, 30000, 2},
               {"a new, larger file", true, 90000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> words = newWords(c.words, c.added ? "QX" : "QY");
    IndexDatabase::SizeEstimate before;
    {
      auto lock = index_->writeLock();
      before = index_->estimateCompactedSize();
    }
    std::string path = a_;
    if (c.added)
      path = put(std::string("words") + std::to_string(c.words) + ".txt", textOf(words));
    else
      std::ofstream(a_) << "alpha common\n" << textOf(words);
    queue(path, c.added ? kFileActionAdded : kFileActionModified);
    watchedIndex = indexPath();
    diskPeak = 0;
    enlargements = 0;
    filebytes::setStepHook(noteDiskUse);
    const IndexTraceSink previous = setIndexTraceSink(noteEnlargement);
    EXPECT_FALSE(update());
    setIndexTraceSink(previous);
    filebytes::setStepHook(nullptr);
    ASSERT_TRUE(queue_.IsEmpty());
    EXPECT_EQ(filesWith(*index_, words.back().c_str()), std::set<std::string>{path});

    IndexDatabase::SizeEstimate after;
    {
      auto lock = index_->writeLock();
      after = index_->estimateCompactedSize();
    }
    EXPECT_GE(enlargements, 1);
    EXPECT_LE(enlargements, c.mostEnlargements);
    // What the words hold: the growth of the index compacted.
    const uint64_t held = after.compactedSize - before.compactedSize;
    const uint64_t grown = after.fileSize - before.fileSize;
    EXPECT_LE(grown, 2 * held + before.firstGrowth) << held;
    // The grown file and the journal of what the update overwrote (the
    // index before, or the word hash the words went into): no copy of the
    // whole file beside it.
    EXPECT_LE(diskPeak, after.fileSize + before.fileSize + held / 2);
  }
}

// The index cannot grow (the disk has no room for its file to grow): the run
// stops at the first change that needs room and keeps it queued with the
// ones behind it; no word of it looks indexed; the user is told once, by a
// box nobody waits for, with the reason; once the index can grow again the
// change is applied whole.
TEST_F(IndexUpdateTest, AChangeTheIndexCannotGrowForStaysQueuedAndIsToldOnce) {
  const std::vector<std::string> words = newWords(200);
  const std::string first = put("first.txt", textOf(words));
  const std::string second = put("second.txt", "secondword\n");
  queue(first, kFileActionAdded);
  queue(second, kFileActionAdded);
  auto noRoom = std::make_optional<testsupport::NoRoomForFiles>(std::filesystem::file_size(indexPath()));
  std::vector<WarningRequest> boxes;
  installWarningBox([&](const WarningRequest& request, bool*) {
    boxes.push_back(request);
    return IDOK;
  });
  static std::atomic<int> handlerReports{0};
  handlerReports = 0;
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) { ++handlerReports; });

  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(update()) << run;
    EXPECT_EQ(queued(), (std::vector<std::string>{first, second})) << run;
    EXPECT_TRUE(filesWith(*index_, words[0].c_str()).empty()) << run;
    EXPECT_TRUE(filesWith(*index_, "FIRST").empty()) << run;
  }
  EXPECT_EQ(handlerReports, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].waitForAnswer);
  EXPECT_NE(boxes[0].firstLine.value_or("").find(first), std::string::npos) << boxes[0].firstLine.value_or("");
  EXPECT_NE(boxes[0].secondLine.value_or("").find(indexPath()), std::string::npos) << boxes[0].secondLine.value_or("");

  // The user asks for the update now: it does not wait for the pause
  // between tries.
  noRoom.reset();
  setForceIndexUpdate(true);
  EXPECT_FALSE(update());
  EXPECT_TRUE(queue_.IsEmpty());
  for (const std::string& word : words) ASSERT_EQ(filesWith(*index_, word.c_str()), std::set<std::string>{first}) << word;
  EXPECT_EQ(filesWith(*index_, "SECONDWORD"), std::set<std::string>{second});
  EXPECT_EQ(boxes.size(), 1u);
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);
}

// After a change the index found no room for, the runs that come before
// the pause is over (or the disk has the room) neither read the file nor
// try to grow the index again.
TEST_F(IndexUpdateTest, TheRunsAfterAFailedEnlargementWaitWithoutReadingOrWriting) {
  const std::string first = put("first.txt", textOf(newWords(200)));
  queue(first, kFileActionAdded);
  auto noRoom = std::make_optional<testsupport::NoRoomForFiles>(std::filesystem::file_size(indexPath()));
  std::atomic<int> opened{0};
  opener_ = [&opened](const std::string& path) {
    ++opened;
    return textFrontOpener()(path);
  };
  installWarningBox([](const WarningRequest&, bool*) { return IDOK; });
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) {});
  EXPECT_FALSE(update());
  const int openedByTheTry = opened;
  EXPECT_GT(openedByTheTry, 0);
  noRoom.reset();
  const auto indexSize = std::filesystem::file_size(indexPath());
  for (int run = 0; run < 3; ++run) EXPECT_FALSE(update()) << run;
  EXPECT_EQ(opened, openedByTheTry);
  EXPECT_EQ(queued(), std::vector<std::string>{first});
  EXPECT_EQ(std::filesystem::file_size(indexPath()), indexSize);
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);
}

// What this thread has read from files through system calls (the index is
// read with pread).
uint64_t bytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/thread-self/io";
  return 0;
}

// After each update the program asks whether a compaction would give room
// back, which reads the word heads of the index; an update follows each
// search, mostly with nothing to apply. Those ask again only when the
// index's entries changed since the last answer.
TEST_F(IndexUpdateTest, AnUpdateWithNothingToApplyReadsTheTablesOnlyAfterAChange) {
  for (int i = 0; i < 200; ++i) {
    const std::string prefix{'Q', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)};
    put("more" + std::to_string(i) + ".txt", textOf(newWords(20, prefix)));
  }
  theApp.theMainIndex.reset();
  index_.reset();
  buildLocalIndex();
  index_ = theApp.theMainIndex.get();
  const auto readByAnUpdate = [this] {
    const uint64_t before = bytesReadByThisThread();
    EXPECT_FALSE(update());
    return bytesReadByThisThread() - before;
  };
  // Asking reads the heads of the 4,000 words; a run that does not ask
  // reads less.
  const auto reads = [] { return uint64_t{200 * 20 * WordHead::kSize}; };
  EXPECT_GT(readByAnUpdate(), reads());
  EXPECT_LT(readByAnUpdate(), reads());
  EXPECT_LT(readByAnUpdate(), reads());

  std::ofstream(a_) << "alpha delta\n";
  queue(a_);
  EXPECT_GT(readByAnUpdate(), reads());
  EXPECT_EQ(filesWith(*index_, "DELTA"), std::set<std::string>{a_});
  EXPECT_LT(readByAnUpdate(), reads());

  // The tables an update changed stay loaded: once written back, the index
  // reads them from the file when next asked.
  const auto unload = [this] {
    auto lock = index_->writeLock();
    ASSERT_TRUE(index_->unloadTables());
  };
  unload();
  EXPECT_LT(readByAnUpdate(), reads());

  // A change the active user kept from being applied: the next idle run
  // asks again, as it may compact.
  std::ofstream(a_) << "alpha echo\n";
  queue(a_);
  idleMs_ = 2000;
  EXPECT_FALSE(update());
  idleMs_ = UINT64_MAX;
  queue_.RemoveAll();
  unload();
  EXPECT_GT(readByAnUpdate(), reads());
  EXPECT_LT(readByAnUpdate(), reads());

  // The refresh removes the entry of a file that is gone, outside an update.
  std::filesystem::remove(b_);
  DataSourceList sources;
  ASSERT_TRUE(sources.load(getSourceListPath(), getLocalIndexBase()));
  RefreshThreadParams params;
  params.index = index_;
  EXPECT_FALSE(RefreshThread::removeMissing(sources, &params));
  EXPECT_TRUE(filesWith(*index_, "BRAVO").empty());
  unload();
  EXPECT_GT(readByAnUpdate(), reads());
  const uint64_t notAsking = readByAnUpdate();
  EXPECT_LT(notAsking, reads());
  // Nor is the word hash read whole for its match function alone.
  std::array<uint64_t, kIndexTableCount> sizes{};
  {
    auto lock = index_->writeLock();
    index_->sectionSizes(&sizes, nullptr);
  }
  EXPECT_LT(notAsking, sizes[static_cast<int>(IndexTable::bvWord)]);
}

// A folder of the index that cannot be written: the runs change nothing and
// report no error of the index's own, the user is told once which folder and
// why, and the waiting change is applied by the first run once the folder
// can be written again.
TEST_F(IndexUpdateTest, AnUnwritableIndexFolderIsToldOnceAndItsChangesWait) {
  const std::string folder = std::filesystem::path(indexPath()).parent_path().string();
  struct stat status;
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  const std::string d = put("d.txt", "delta\n");
  queue(d, kFileActionAdded);
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  if (::access(folder.c_str(), W_OK) == 0) {
    ::chmod(folder.c_str(), status.st_mode & 07777);
    GTEST_SKIP() << "this user may write any folder";
  }
  std::vector<WarningRequest> boxes;
  installWarningBox([&](const WarningRequest& request, bool*) {
    boxes.push_back(request);
    return IDOK;
  });
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view text) { ADD_FAILURE() << text; });
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(update()) << run;
    EXPECT_EQ(queued(), std::vector<std::string>{d}) << run;
  }
  EXPECT_TRUE(filesWith(*index_, "DELTA").empty());
  ASSERT_EQ(boxes.size(), 1u);
  const std::string told = boxes[0].firstLine.value_or("");
  EXPECT_NE(told.find(folder), std::string::npos) << told;
  EXPECT_NE(told.find(platform::errnoText(EACCES)), std::string::npos) << told;

  ASSERT_EQ(::chmod(folder.c_str(), status.st_mode & 07777), 0);
  EXPECT_FALSE(update());
  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_EQ(filesWith(*index_, "DELTA"), std::set<std::string>{d});
  EXPECT_EQ(boxes.size(), 1u);
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);
}

// A changed file whose new text the index cannot grow for keeps its entry
// as it was, with its former words, until the change can be applied.
// One change the index cannot grow for holds no other: a deletion and an
// edit queued behind it are applied meanwhile, and the file without room is
// entered by its name, its former words no longer found; the next refresh
// reads it again.
TEST_F(IndexUpdateTest, WhileAChangeFindsNoRoomTheOthersAreAppliedAndItIsFoundByItsName) {
  // An enlargement leaves room for a few words and files more.
  const std::string grown = put("grown.txt", textOf(newWords(50)));
  queue(grown, kFileActionAdded);
  ASSERT_FALSE(update());
  const std::string big = put("a-big.txt", "alpha\n");
  queue(big, kFileActionAdded);
  ASSERT_FALSE(update());
  ASSERT_EQ(filesWith(*index_, "ALPHA"), (std::set<std::string>{a_, big}));

  std::ofstream(big) << textOf(newWords(3000));
  std::ofstream(a_) << "common\n";
  ::unlink(b_.c_str());
  for (const std::string& path : {big, a_, b_}) queue(path);
  const testsupport::NoRoomForFiles noRoom(std::filesystem::file_size(indexPath()));
  std::vector<WarningRequest> boxes;
  installWarningBox([&](const WarningRequest& request, bool*) {
    boxes.push_back(request);
    return IDOK;
  });
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) {});
  EXPECT_FALSE(update());
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);

  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_TRUE(filesWith(*index_, "BRAVO").empty());
  EXPECT_EQ(index_->findFile(b_.c_str()), -1);
  // The edit is in, with its words or (the try for the big file took the
  // room the enlargement had left) by its name.
  EXPECT_GE(index_->findFile(a_.c_str()), 0);
  EXPECT_TRUE(filesWith(*index_, "ALPHA").empty());
  EXPECT_EQ(filesWith(*index_, "BIG"), std::set<std::string>{big});
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(index_->checkIntegrity(nullptr, 3), 0);
}

// A disk short of the room an enlargement needs is not tried again (each
// try would fill it up for a moment), whatever pause has passed, until it
// has that room; then at once.
TEST_F(IndexUpdateTest, AShortDiskIsTriedAgainOnlyOnceItHasTheRoom) {
  const std::string folder = std::filesystem::path(indexPath()).parent_path().string();
  const std::string saved = dir_ + "/saved.bvt";
  index_.reset();
  theApp.theMainIndex.reset();
  std::filesystem::copy_file(indexPath(), saved);
  const uint64_t indexSize = std::filesystem::file_size(saved);
  const auto volume = indexOnSmallVolume(saved, indexSize + (64 << 10));
  if (!volume) GTEST_SKIP() << "no small volume can be mounted here";
  ASSERT_TRUE(index_);

  const std::string first = put("first.txt", textOf(newWords(2000)));
  queue(first, kFileActionAdded);
  std::atomic<int> opened{0};
  opener_ = [&opened](const std::string& path) {
    ++opened;
    return textFrontOpener()(path);
  };
  // No pause between tries: only the disk's room holds them back.
  setFirstRoomPause(std::chrono::milliseconds(0));
  struct PauseBack {
    ~PauseBack() { setFirstRoomPause(std::chrono::seconds(30)); }
  } pauseBack;
  installWarningBox([](const WarningRequest&, bool*) { return IDOK; });
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) {});
  EXPECT_FALSE(update());
  ASSERT_EQ(queued(), std::vector<std::string>{first});
  const int openedByTheTry = opened;
  const auto sizeAfterTheTry = std::filesystem::file_size(indexPath());
  for (int run = 0; run < 2; ++run) EXPECT_FALSE(update()) << run;
  EXPECT_EQ(opened, openedByTheTry);
  EXPECT_EQ(std::filesystem::file_size(indexPath()), sizeAfterTheTry);
  EXPECT_EQ(queued(), std::vector<std::string>{first});

  // Room is given: the next run applies it.
  ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT,
                    ("size=" + std::to_string(64 * indexSize + (64 << 20))).c_str()),
            0);
  EXPECT_FALSE(update());
  EXPECT_TRUE(queue_.IsEmpty());
  EXPECT_EQ(filesWith(*index_, newWords(1)[0].c_str()), std::set<std::string>{first});
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);
  index_.reset();
  theApp.theMainIndex.reset();
}

// Whether to compact is asked at every start and after each update: the
// estimate loads no table of the index into memory, and it tells the size
// the compaction then writes.
TEST_F(IndexUpdateTest, TheCompactionEstimateLoadsNoTableAndIsWhatTheCompactionWrites) {
  index_.reset();
  theApp.theMainIndex.reset();
  growPostingHeap(4'000'000);
  theApp.theMainIndex.reset(openLocalIndex(indexPath()));
  index_ = theApp.theMainIndex.get();
  ASSERT_TRUE(index_);
  auto lock = index_->writeLock();
  const uint64_t loaded = SectionImage::bytesLoadedByThisThread();
  const IndexDatabase::SizeEstimate estimate = index_->estimateCompactedSize();
  EXPECT_EQ(SectionImage::bytesLoadedByThisThread(), loaded);
  EXPECT_EQ(index_->bytesInMemory(), 0u);
  ASSERT_EQ(estimate.fileSize, std::filesystem::file_size(indexPath()));
  ASSERT_LT(estimate.compactedSize, estimate.fileSize / 4);

  ASSERT_TRUE(compactIndex(*index_, growingIndexFile(indexPath())));
  EXPECT_EQ(std::filesystem::file_size(indexPath()), estimate.compactedSize);
  EXPECT_EQ(index_->estimateCompactedSize().compactedSize, estimate.compactedSize);
  lock.unlock();
  EXPECT_EQ(filesWith(*index_, "COMMON"), (std::set<std::string>{a_, b_}));
  EXPECT_EQ(index_->checkIntegrity(nullptr, 3), 0);
}

// A disk with less free space than the index file but room for the index
// compacted (and a little to spare): the compaction runs there. With less
// room than the compacted index it waits, and the index stays as it was.
// The work file of a compaction stopped before it finished (the program
// killed) holds room the next compaction writes over: it counts as free.
TEST_F(IndexUpdateTest, AnIndexIsCompactedOnADiskWithRoomForTheCompactedIndexOnly) {
  index_.reset();
  theApp.theMainIndex.reset();
  growPostingHeap(16'000'000);
  IndexDatabase::SizeEstimate estimate;
  {
    IndexDatabase index;
    ASSERT_TRUE(index.open(indexPath(), true, nullptr, nullptr, nullptr, 30, false));
    estimate = index.estimateCompactedSize();
  }
  ASSERT_GT(estimate.fileSize, 4 * estimate.compactedSize);
  const std::string saved = dir_ + "/saved.bvt";
  std::filesystem::copy_file(indexPath(), saved);
  std::filesystem::remove(b_);
  installWarningBox([](const WarningRequest&, bool*) { return IDOK; });

  struct Case {
    const char* what;
    uint64_t room;  // the free space beside the index file
    uint64_t leftWork;  // the size of a work file left beside it
    bool compacted;
  };
  const uint64_t need = estimate.compactedSize + estimate.compactedSize / 8 + (1 << 20);
  for (const Case& test :
       {Case{"room for the compacted index", need + (256 << 10), 0, true},
        Case{"less room than the compacted index", estimate.compactedSize / 2, 0, false},
        Case{"room for it, part of it in a stopped compaction's work file", need + (256 << 10),
             estimate.compactedSize, true}}) {
    ASSERT_LT(test.room, estimate.fileSize) << test.what;
    const auto volume = indexOnSmallVolume(saved, (estimate.fileSize + 4095) / 4096 * 4096 + test.room);
    if (!volume) GTEST_SKIP() << "no small volume can be mounted here";
    ASSERT_TRUE(index_);
    if (test.leftWork) std::ofstream(expansionWorkPath(indexPath())) << std::string(test.leftWork, 'w');
    forgetIndexCompactionEstimate();
    queue(b_);

    EXPECT_FALSE(update()) << test.what;
    EXPECT_TRUE(queue_.IsEmpty()) << test.what;
    EXPECT_EQ(std::filesystem::file_size(indexPath()), test.compacted ? estimate.compactedSize : estimate.fileSize)
        << test.what;
    EXPECT_FALSE(std::filesystem::exists(expansionWorkPath(indexPath()))) << test.what;
    EXPECT_EQ(filesWith(*index_, "COMMON"), std::set<std::string>{a_}) << test.what;
    EXPECT_EQ(index_->checkIntegrity(nullptr, 3), 0) << test.what;
    index_.reset();
    theApp.theMainIndex.reset();
  }
  installWarningBox(nullptr);
}

TEST_F(IndexUpdateTest, AChangedFileTheIndexCannotGrowForKeepsItsFormerEntry) {
  std::ofstream(a_) << "alpha changed\n" << textOf(newWords(200));
  queue(a_);
  const testsupport::NoRoomForFiles noRoom(std::filesystem::file_size(indexPath()));
  installWarningBox([](const WarningRequest&, bool*) { return IDOK; });
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) {});
  EXPECT_FALSE(update());
  setIndexErrorHandler(previous);
  installWarningBox(nullptr);
  EXPECT_EQ(queued(), std::vector<std::string>{a_});
  EXPECT_EQ(filesWith(*index_, "ALPHA"), std::set<std::string>{a_});
  EXPECT_EQ(filesWith(*index_, "COMMON"), (std::set<std::string>{a_, b_}));
  EXPECT_TRUE(filesWith(*index_, "CHANGED").empty());
  EXPECT_EQ(index_->checkIntegrity(nullptr, 3), 0);
}

// A large folder of the indexed tree emptied and filled again, as a sync
// run does, seen by the watcher and applied by the update: the folder's own
// entry comes back with its words while the lists of those words already
// hold the newer ids of its files. Nothing is refused, the queue empties and
// every file of the folder is found.
TEST_F(IndexUpdateTest, ALargeFolderEmptiedAndFilledAgainIsIndexedWhole) {
  constexpr int kFiles = 3000;
  // The home's source takes every type, folders included.
  DataSourceList list;
  list.load(getSourceListPath(), std::nullopt, true);
  list.RemoveAll();
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, getLocalIndexBase(), "docs", "", ".*", docs_,
                                          ""));
  ASSERT_TRUE(list.save());
  const std::string bulk = docs_ + "/bulk";
  const auto fill = [&](const char* word) {
    std::filesystem::create_directories(bulk);
    for (int i = 0; i < kFiles; ++i)
      std::ofstream(bulk + "/item" + std::to_string(i) + ".txt") << "bulk " << word << " item" << i << "\n";
  };
  fill("first");
  theApp.theMainIndex.reset();
  index_.reset();
  buildLocalIndex();
  index_ = theApp.theMainIndex.get();
  // The files of the folder that hold a word.
  const auto filesOfBulkWith = [&](const char* word) {
    size_t files = 0;
    for (const std::string& path : filesWith(*index_, word)) files += path.ends_with(".txt") && path.starts_with(bulk);
    return files;
  };
  ASSERT_EQ(filesOfBulkWith("BULK"), size_t(kFiles));

  static std::atomic<int> refused{0};
  refused = 0;
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view text) {
    ADD_FAILURE() << text;
    ++refused;
  });
  UpdateThread watcher;
  watcher.init();
  ASSERT_TRUE(watcher.isRunning());
  while (!watcher.isWatching() && !watcher.hasThreadEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::filesystem::remove_all(bulk);
  fill("second");
  // Written last: once it is queued, so is everything before it.
  const std::string last = put("zzlast.txt", "lastword\n");
  PendingChangeList& changes = watcher.getPendingChanges();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const ListNode* tail = changes.getTail();
    return tail && static_cast<const ChangedFile*>(tail)->path == last;
  }));

  IndexBuilder builder(getLocalIndexBase(), nullptr);
  EXPECT_FALSE(updateHTable(builder, &changes, index_.get()));
  watcher.cancel(true);
  setIndexErrorHandler(previous);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(changes.GetCount(), 0);
  EXPECT_EQ(filesOfBulkWith("SECOND"), size_t(kFiles));
  EXPECT_TRUE(filesWith(*index_, "FIRST").empty());
  EXPECT_EQ(filesOfBulkWith("BULK"), size_t(kFiles));
  EXPECT_EQ(filesWith(*index_, "LASTWORD"), std::set<std::string>{last});
  EXPECT_EQ(index_->checkIntegrity(nullptr, 3), 0);
}

// A text source that gives lines until it runs out (which the test never
// waits for).
class EndlessSource : public TextLineSource {
 public:
  explicit EndlessSource(std::atomic<bool>* reading) : reading_(reading) {}
  bool readLine(char* buffer, size_t size) override {
    *reading_ = true;
    if (std::chrono::steady_clock::now() > end_) {
      exhausted = true;
      return false;
    }
    std::snprintf(buffer, size, "one two three four five six seven eight nine ten\n");
    return true;
  }
  static inline std::atomic<bool> exhausted{false};

 private:
  std::atomic<bool>* reading_;
  const std::chrono::steady_clock::time_point end_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
};

// The stop of all work sets the delay counter alone: it ends the reading of
// a file's text, and the run, with the record kept.
TEST_F(IndexUpdateTest, AStopThroughTheCounterEndsTheReadingOfAText) {
  queue(a_);
  std::atomic<bool> reading{false};
  EndlessSource::exhausted = false;
  opener_ = [&](const std::string&) -> std::unique_ptr<TextLineSource> {
    return std::make_unique<EndlessSource>(&reading);
  };
  std::atomic<bool> cancelled{false};
  std::thread updater([&] { cancelled = update(); });
  while (!reading) std::this_thread::yield();
  setUpdateIndexDelay(kStopIndexWork);
  updater.join();
  EXPECT_FALSE(EndlessSource::exhausted);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(queued(), std::vector<std::string>{a_});
  EXPECT_EQ(getUpdateIndexDelay(), kDelayAfterAbort - 1);
}

TEST(UpdateIndexDelay, CountingDownNeverOverwritesAStop) {
  for (int round = 0; round < 200; ++round) {
    setUpdateIndexDelay(1000000);
    std::atomic<bool> done{false};
    std::thread reader([&] {
      while (!done) getUpdateIndexDelay();
    });
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    setUpdateIndexDelay(kStopIndexWork);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    done = true;
    reader.join();
    ASSERT_EQ(getUpdateIndexDelay(), kStopIndexWork) << round;
  }
  setUpdateIndexDelay(0);
}

}  // namespace

