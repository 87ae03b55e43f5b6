// Applying queued changes to the local index (updateHTable) and the delay
// counter shared with the main window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "index/live/changed_file.h"
#include "index/live/index_update.h"
#include "index/live/pending_change_list.h"
#include "index/store/file_line.h"
#include "index/text/text_front_source.h"
#include "tests/index/live_index_fixture.h"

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
  installIndexWindowHooks({[] { return true; }, nullptr, 0, nullptr});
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
