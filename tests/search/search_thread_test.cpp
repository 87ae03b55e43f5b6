#include "search/search_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/registered_messages.h"
#include "core/restart_request.h"
#include "core/status_line.h"
#include "index/live/index_starters.h"
#include "index/live/local_index.h"
#include "index/store/index_error.h"
#include "search/result_list.h"
#include "search/search_criteria.h"
#include "platform/medium_probe.h"
#include "search_fixture.h"
#include "tests/real_volumes.h"
#include "tests/core/message_recorder.h"
#include "tests/index/main_thread_calls.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kDay = 864000000000ull;
constexpr uint64_t kBase = 133000000000000000ull;

class SearchThreadTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    registerProgramMessages();
    theApp.settings.intValue(Setting::MaxNumResultFiles).Set(500);
    const uint64_t stickTime = *platform::folderTime(stickRoot() + "/");
    local_ = makeIndex(dir_ + "/local.bvt", origin("Local", 0, 0, ""),
                       {{dir_ + "/docs/report.txt", dir_ + "/docs/report.txt", "the annual report\n", "ANNUAL REPORT",
                         kBase + 3 * kDay, 18},
                        {dir_ + "/docs/other.txt", dir_ + "/docs/other.txt", "nothing\n", "NOTHING", kBase, 8}});
    theApp.theMainIndex.reset(local_);
    makeIndex(dir_ + "/ext{1}.bvt", origin("Holiday stick", 0x1A2B3C4D, stickTime, "STICK"),
              {{"/docs/report.txt", stickRoot() + "/docs/report.txt", "a report on the stick\n", "REPORT STICK",
                kBase + 2 * kDay, 22},
               {"/top.txt", stickRoot() + "/top.txt", "report at the root\n", "REPORT ROOT", kBase + 4 * kDay, 19}});
    makeIndex(dir_ + "/ext{2}.bvt", origin("Old disk", 0x5E6F7081, 0x01D0000000000001ull, "GONE"),
              {{"/old/report.txt", "", "", "OLD REPORT", kBase + kDay, 123456789}});
    writeSources(true);
  }
  void TearDown() override {
    thread_.control().stop(true);
    theApp.theMainIndex.reset();
    local_.reset();
    SearchFixture::TearDown();
  }

  void writeSources(bool withUnreadable) {
    std::filesystem::remove(sources_);
    DataSourceList list;
    list.load(sources_);  // a missing file: an empty list that may be saved
    list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, dir_ + "/local", "Local", "", ".*",
                                            dir_ + "/docs", ""));
    list.Insert(nullptr, new DataSourceBase('L', true, true, false, true, dir_ + "/local", "Second", "", ".*",
                                            dir_ + "/more", ""));
    list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, dir_ + "/ext{1}", "Holiday stick",
                                            stickId(), ".*", "", ""));
    if (withUnreadable) {
      std::ofstream(dir_ + "/ext{3}.bvt") << "not an index";
      list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, dir_ + "/ext{3}", "Broken", "", ".*",
                                              "", ""));
    }
    list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, dir_ + "/ext{2}", "Old disk", goneId(),
                                            ".*", "", ""));
    list.Insert(nullptr, new DataSourceBase('E', false, true, false, true, dir_ + "/ext{1}", "Unselected",
                                            stickId(), ".*", "", ""));
    ASSERT_TRUE(list.save(sources_));
  }

  // Runs one search and waits for its end.
  void search(const char* allWords, bool external) {
    criteria_.set("", allWords, "", "", "", "", "", "", false, false, 0, 0, false, external, "00");
    results_.RemoveAll();
    thread_.start(sources_, &results_, &criteria_, &highlight_);
    thread_.control().resume(true);
    waitForEnd();
  }
  void waitForEnd() {
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !thread_.control().isBusy() && thread_.control().isInterrupted(); }))
        << "the thread did not end its work";
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> found;
    for (ListNode* n = results_.GetHead(); n; n = n->GetNext()) found.push_back(static_cast<ResultItem*>(n)->path());
    return found;
  }

  std::shared_ptr<IndexDatabase> local_;
  std::string sources_ = dir_ + "/sources.xml";
  SearchCriteria criteria_;
  ResultList results_;
  QueryWordList highlight_;
  SearchThread thread_;
};

TEST_F(SearchThreadTest, SearchesTheLocalIndexOnceAndEachSelectedExternalIndex) {
  MessageRecorder messages;
  search("report", true);
  // Newest first; the local index counted once for its two sources.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/top.txt", dir_ + "/docs/report.txt", "/docs/report.txt",
                                               "/old/report.txt"}));
  for (int row = 0; row < 4; ++row) EXPECT_EQ(results_.itemAt(row)->row, row);

  ResultItem& root = *results_.itemAt(0);
  EXPECT_TRUE(root.isOnMedium());
  EXPECT_EQ(root.fullPath(false, false), stickRoot() + "/top.txt");
  EXPECT_EQ(root.description(), "Holiday stick");
  ResultItem& stick = *results_.itemAt(2);
  EXPECT_EQ(stick.fullPath(false, false), stickRoot() + "/docs/report.txt");
  EXPECT_EQ(stick.volumeId(), stickId());
  // The absent medium's file: no path, its stored size and time.
  ResultItem& gone = *results_.itemAt(3);
  EXPECT_FALSE(gone.fullPath(false, false).has_value());
  EXPECT_EQ(gone.size(), 123456789.0);
  EXPECT_EQ(gone.lastWriteTime(), toLocalFileTime(kBase + kDay));
  EXPECT_NE(gone.displayName().find("<123 MB>"), std::string::npos) << gone.displayName();
  ResultItem& local = *results_.itemAt(1);
  EXPECT_FALSE(local.isOnMedium());
  EXPECT_EQ(local.fullPath(false, false), dir_ + "/docs/report.txt");
  EXPECT_NE(highlight_.find(QueryWord::kWord, "REPORT"), nullptr);

  const auto buttons = messages.of(UWM_UPDATE_SEARCH_BTN);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].lParam, 350);
  const auto counts = messages.of(UWM_UPDATE_RESULT_COUNT);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back().lParam, 4);
  EXPECT_EQ(messages.countOf(UWM_UPDATE_RESULTS), 1u);
  EXPECT_EQ(messages.countOf(UWM_HOLD_UPDATE_INDEX), 0u);
  // The broken index is reported on line 2, the source line cleared at the end.
  EXPECT_EQ(getStatusLine(2), LangString().Get(1063));
  EXPECT_EQ(getStatusLine(3), "");
}

// The stick pulled between two searches (its line gone from the volumes,
// its folder away as after an unmount): the second search's items know it
// absent at once, not only after the drives are next looked at.
TEST_F(SearchThreadTest, AMediumPulledBeforeASearchIsAbsentInItsResults) {
  search("report", true);
  ASSERT_EQ(results_.itemAt(0)->mediumPath(), stickRoot() + "/top.txt");
  std::ofstream(dir_ + "/volumes") << media_ << "/DISC\tcdrom\tDISC\t0BADCAFE\tiso9660\n";
  std::filesystem::rename(stickRoot(), media_ + "/pulled");
  search("report", true);
  ASSERT_EQ(paths().front(), "/top.txt");
  const ResultItem& top = *results_.itemAt(0);
  EXPECT_TRUE(top.isOnMedium());
  EXPECT_FALSE(top.mediumPath().has_value()) << *top.mediumPath();
}

TEST_F(SearchThreadTest, ExternalIndexesOnlyWhenAsked) {
  search("report", false);
  EXPECT_EQ(paths(), (std::vector<std::string>{dir_ + "/docs/report.txt"}));
}

TEST_F(SearchThreadTest, TheResultCapHoldsOverAllIndexes) {
  theApp.settings.intValue(Setting::MaxNumResultFiles).Set(2);
  search("report", true);
  EXPECT_EQ(results_.GetCount(), 2);
}

// A search that meets a damaged table of the local index (an entry of its
// file names pointing outside their text, behind a sound header) hands the
// index's setting aside to the window, which tells the user and builds it
// again; a sound index hands nothing over, and a hand-over that comes after
// the index was replaced leaves the new one alone.
TEST_F(SearchThreadTest, ASearchThatMeetsADamagedIndexHasItSetAside) {
  MainThreadCalls handedOver;
  handedOver.install(nullptr, 0);
  search("report", false);
  EXPECT_EQ(handedOver.count(), 0u);

  const std::string path = local_->path();
  const uint64_t entry = local_->tablePosition(IndexTable::bvFN).U64() + StringTable::kHeaderSize + 4;
  ASSERT_TRUE(local_->close());
  theApp.theMainIndex.reset();
  local_.reset();
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(entry));
    file.write("\xff\xff\xff\xff", 4);
  }
  local_ = openLocalIndex(path);
  ASSERT_TRUE(local_);
  theApp.theMainIndex.reset(local_);
  const IndexErrorHandler previous = setIndexErrorHandler([](int, std::string_view) {});
  search("report", false);
  setIndexErrorHandler(previous);
  EXPECT_TRUE(local_->isDamaged());
  ASSERT_EQ(handedOver.count(), 1u);

  restartRequested = false;
  theApp.theMainIndex.reset();
  handedOver.run(0);
  EXPECT_FALSE(restartRequested) << "an index no longer the program's was set aside";
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(SearchThreadTest, NothingFound) {
  MessageRecorder messages;
  search("absentword", true);
  EXPECT_EQ(results_.GetCount(), 0);
  EXPECT_EQ(messages.of(UWM_UPDATE_RESULT_COUNT).back().lParam, 0);
  const auto buttons = messages.of(UWM_UPDATE_SEARCH_BTN);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[1].lParam, 352);
  ASSERT_EQ(messages.countOf(UWM_HOLD_UPDATE_INDEX), 1u);
  EXPECT_EQ(messages.of(UWM_HOLD_UPDATE_INDEX)[0].wParam, 0u);
  EXPECT_EQ(messages.countOf(UWM_UPDATE_RESULTS), 0u);
}

TEST_F(SearchThreadTest, StoppingASearchAndStartingTheNextAtOnce) {
  // Many hits in each external index, and a main thread that cancels
  // while external indexes are opened, searched and deleted.
  std::vector<IndexedFile> many;
  for (int i = 0; i < 150; ++i)
    many.push_back({"/docs/f" + std::to_string(i) + ".txt", "", "", "REPORT MANY", kBase + i, 10});
  makeIndex(dir_ + "/ext{1}.bvt", origin("Holiday stick", 0x1A2B3C4D, 1, "STICK"), many);
  makeIndex(dir_ + "/ext{2}.bvt", origin("Old disk", 0x5E6F7081, 1, "GONE"), many);
  writeSources(false);

  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done) {
      theSearchedIndex.cancel();
      theSearchedIndex.isSearching();
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 5; ++round) {
    criteria_.set("", "many", "", "", "", "", "", "", false, false, 0, 0, false, true, "00");
    thread_.start(sources_, &results_, &criteria_, &highlight_);
    thread_.control().resume(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(round));
    thread_.control().pause(true);
    results_.RemoveAll();
  }
  done = true;
  canceller.join();

  // The next search runs whole.
  MessageRecorder messages;
  search("many", true);
  EXPECT_EQ(results_.GetCount(), 300);
  EXPECT_EQ(messages.countOf(UWM_UPDATE_RESULTS), 1u);
}

// A Stop that comes while the search waits for the local index (an update
// holds it) or prepares its query stops that search.
TEST_F(SearchThreadTest, AStopBeforeTheIndexIsWalkedEndsTheSearch) {
  MessageRecorder messages;
  criteria_.set("", "report", "", "", "", "", "", "", false, false, 0, 0, false, false, "00");
  {
    auto held = local_->writeLock();
    thread_.start(sources_, &results_, &criteria_, &highlight_);
    thread_.control().resume(true);
    EXPECT_TRUE(testsupport::waitUntil([] { return theSearchedIndex.isSet(); }));
    EXPECT_TRUE(theSearchedIndex.cancel());
  }
  waitForEnd();
  EXPECT_EQ(results_.GetCount(), 0);
  EXPECT_EQ(messages.countOf(UWM_UPDATE_RESULTS), 0u);
  const auto buttons = messages.of(UWM_UPDATE_SEARCH_BTN);
  ASSERT_FALSE(buttons.empty());
  EXPECT_EQ(buttons.back().lParam, 352);
}

// A Stop while an external index is being opened, before the search has
// published it: the index is not searched, and the search ends stopped.
TEST_F(SearchThreadTest, AStopWhileAnExternalIndexIsOpenedEndsTheSearch) {
  std::mutex mutex;
  std::condition_variable changed;
  bool opening = false, stopped = false;
  std::atomic<int> resultsPosted{0};
  setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  // The source line names the external index just before it is opened: the
  // search is held there until the Stop has been given.
  platform::installMessageDelivery([&](platform::WindowMessage&& message) {
    if (message.message == UWM_UPDATE_RESULTS) ++resultsPosted;
    if (message.message != UWM_UPDATE_STATUS_LINE || message.wParam != 3 || message.text != "Holiday stick") return;
    std::unique_lock lock(mutex);
    opening = true;
    changed.notify_all();
    changed.wait(lock, [&] { return stopped; });
  });
  criteria_.set("", "report", "", "", "", "", "", "", false, false, 0, 0, false, true, "00");
  thread_.start(sources_, &results_, &criteria_, &highlight_);
  thread_.control().resume(true);
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return opening; });
  }
  thread_.stopSearch();
  {
    std::lock_guard lock(mutex);
    stopped = true;
  }
  changed.notify_all();
  waitForEnd();
  platform::installMessageDelivery(nullptr);
  setStatusTarget(0, 0);

  for (const std::string& path : paths()) EXPECT_EQ(path, dir_ + "/docs/report.txt");  // the local hit only
  EXPECT_EQ(resultsPosted, 0);
}

TEST_F(SearchThreadTest, HitsBecomeItems) {
  ResultList list;
  SearchHitSink sink{&list, false};
  std::ofstream(dir_ + "/present.txt") << "x";
  SearchThread::resUpdate(&sink, (dir_ + "/Photos/\t" + std::to_string(kBase) + " 0").c_str(), nullptr, "d", "l",
                          "v");
  SearchThread::resUpdate(&sink, (dir_ + "/gone.txt").c_str(), nullptr, "d", "l", "v");  // deleted since
  SearchThread::resUpdate(&sink, (dir_ + "/present.txt").c_str(), nullptr, "d", "l", "v");
  SearchThread::resUpdate(&sink, (dir_ + "/small.txt\t" + std::to_string(kBase) + " 99999").c_str(), nullptr, "",
                          "", "");
  SearchThread::resUpdate(&sink, (dir_ + "/mid.txt\t" + std::to_string(kBase) + " 100000").c_str(), nullptr, "", "",
                          "");
  ASSERT_EQ(list.GetCount(), 4);
  const ResultItem& folder = *list.itemAt(0);
  EXPECT_TRUE(folder.isFolder());
  EXPECT_EQ(folder.path(), dir_ + "/Photos");
  EXPECT_EQ(folder.folder(), dir_);
  EXPECT_EQ(folder.displayName().rfind("Photos <", 0), 0u);
  EXPECT_EQ(folder.displayName().find("> <"), std::string::npos);  // no size part
  EXPECT_EQ(list.itemAt(1)->size(), 1.0);
  // In English (the language without a module).
  EXPECT_NE(list.itemAt(2)->displayName().find("<99,999 bytes>"), std::string::npos);
  EXPECT_NE(list.itemAt(3)->displayName().find("<100 KB>"), std::string::npos);
}

// Many files of a stick or a share added at once (a fixed selection's
// folder): their dates and sizes are read a batch at a time, each batch in
// one look at the medium, not a worker for each file.
TEST_F(SearchThreadTest, ManyFilesOnAVolumeThatMayHangAreLookedAtInBatches) {
  if (const std::string why = realvolumes::ownMountTable(); !why.empty()) GTEST_SKIP() << why;
  const std::string stick = dir_ + "/fusestick";
  std::filesystem::create_directories(stick);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::Fat, dir_, stick);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  constexpr int kFiles = 150;
  for (int at = 0; at < kFiles; ++at) std::ofstream(stick + "/f" + std::to_string(at) + ".txt") << "xy";

  ResultList list;
  SearchHitSink sink{&list, false};
  sink.gathersHits = true;
  const uint64_t looksBefore = platform::mediumLooksStarted();
  for (int at = 0; at < kFiles; ++at)
    SearchThread::resUpdate(&sink, (stick + "/f" + std::to_string(at) + ".txt").c_str(), nullptr, "", "", "");
  SearchThread::resUpdate(&sink, (stick + "/gone.txt").c_str(), nullptr, "", "", "");
  SearchThread::addWaitingHits(sink);

  EXPECT_LE(platform::mediumLooksStarted() - looksBefore, 3u);
  ASSERT_EQ(list.GetCount(), kFiles);  // the gone file left out
  for (int at = 0; at < kFiles; ++at) EXPECT_EQ(list.itemAt(at)->size(), 2.0);
}

}  // namespace
