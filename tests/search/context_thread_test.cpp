#include "search/context_thread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/icon_thread.h"
#include "core/registered_messages.h"
#include "search/result_list.h"
#include "search_fixture.h"
#include "tests/core/message_recorder.h"
#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;

class ContextThreadTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    registerProgramMessages();
    wordList(highlight_, {"TARGET"});
    removeDelayedMessages(UWM_UPDATE_CONTEXT);  // none left from another test
    theIconThread.start(std::time(nullptr) + 100000, std::chrono::seconds(100000), nullptr);
    theIconThread.control().resume(true);
  }
  void TearDown() override {
    thread_.control().stop(true);
    theIconThread.control().stop(true);
    removeDelayedMessages(UWM_UPDATE_CONTEXT);
    results_.RemoveAll();
    SearchFixture::TearDown();
  }
  // `count` local files, each with a line holding the searched word.
  void fill(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string path = dir_ + "/f" + std::to_string(i) + ".txt";
      std::ofstream(path) << "line " << i << " with the target word\n";
      auto* item = new ResultItem;
      item->set(path, path, 'f' + std::to_string(i) + ".txt", dir_, 0, 10, false, "", "Local", "", &highlight_,
                false);
      item->row = i;
      results_.Insert(nullptr, item);
    }
  }
  void walk(ResultItem* start, int countdown, bool mode) {
    thread_.start(&results_, &highlight_, mode);
    thread_.params().setStart(start, countdown);
    thread_.control().resume(true);
    waitForEnd();
  }
  void waitForEnd() {
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !thread_.control().isBusy() && thread_.control().isInterrupted(); }))
        << "the thread did not end its work";
  }
  // The rows of the UWM_UPDATE_RESULTS messages, after checking each one's
  // generation and batch size.
  std::vector<int> batchRows(const MessageRecorder& messages) const {
    std::vector<int> rows;
    for (const auto& m : messages.of(UWM_UPDATE_RESULTS)) {
      EXPECT_EQ(resultRowGeneration(m.wParam), results_.generation());
      EXPECT_EQ(m.lParam, 10);
      rows.push_back(resultRowNumber(m.wParam));
    }
    return rows;
  }

  QueryWordList highlight_;
  ResultList results_;
  ContextThread thread_;
};

// Every walk ends with one refresh, also when its last batch was full.
TEST_F(ContextThreadTest, RowsGoToTheGridInBatchesOfTen) {
  const struct {
    int rows;
    std::vector<int> batches;
  } cases[] = {{25, {0, 10, 20, 20}}, {20, {0, 10}}};
  for (const auto& c : cases) {
    removeDelayedMessages(UWM_UPDATE_CONTEXT);
    results_.RemoveAll();
    fill(c.rows);
    MessageRecorder messages;
    walk(nullptr, 10, false);
    EXPECT_EQ(batchRows(messages), c.batches) << c.rows;
    const auto buttons = messages.of(UWM_UPDATE_SEARCH_BTN);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].lParam, 352);
    EXPECT_EQ(messages.countOf(UWM_UPDATE_CONTEXT), 0u);
    EXPECT_TRUE(messages.waitFor(UWM_UPDATE_CONTEXT, 1, 60s)) << c.rows;  // two ticks later
    for (ListNode* n = results_.GetHead(); n; n = n->GetNext()) {
      EXPECT_TRUE(static_cast<ResultItem*>(n)->context.isReady());
      EXPECT_FALSE(static_cast<ResultItem*>(n)->context.hasContext());
    }
  }
}

TEST_F(ContextThreadTest, TheSecondPassComputesEverySnippet) {
  fill(7);
  MessageRecorder messages;
  walk(nullptr, 10, true);
  for (ListNode* n = results_.GetHead(); n; n = n->GetNext()) {
    auto* item = static_cast<ResultItem*>(n);
    ASSERT_TRUE(item->context.hasContext());
    EXPECT_NE(item->context.shown()->snippet.find("target"), std::string::npos);
    EXPECT_TRUE(item->contextRequested);
  }
  EXPECT_EQ(messages.countOf(UWM_UPDATE_CONTEXT), 2u);  // after the 3rd and the 6th
  // Pass 1 ends with 3 rows to go; pass 2 restarts the batch at the head.
  EXPECT_EQ(batchRows(messages), (std::vector<int>{0, 0, 3, 3}));
  EXPECT_TRUE(messages.waitFor(UWM_UPDATE_CONTEXT, 3, 60s));
}

// A FIFO put in the place of a found file gets its message; the snippets
// of the other rows come, and the walk ends.
TEST_F(ContextThreadTest, AFifoInPlaceOfAFoundFileStopsNothing) {
  fill(4);
  const std::string fifo = dir_ + "/f1.txt";
  ASSERT_EQ(::unlink(fifo.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  walk(nullptr, 10, true);
  for (ListNode* n = results_.GetHead(); n; n = n->GetNext()) {
    auto* item = static_cast<ResultItem*>(n);
    const auto shown = item->context.shown();
    ASSERT_TRUE(shown) << item->row;
    if (item->row == 1) EXPECT_TRUE(shown->message);
    else EXPECT_NE(shown->snippet.find("target"), std::string::npos) << item->row;
  }
}

TEST_F(ContextThreadTest, RequestedRowsComeFirstAndLonger) {
  EXPECT_EQ(requestedContextLength(100), 500);
  EXPECT_EQ(requestedContextLength(400), 800);
  fill(3);
  ResultItem* item = results_.itemAt(2);
  thread_.start(&results_, &highlight_, false);
  thread_.requestContext(item, item->fullPathText());
  MessageRecorder messages;
  thread_.params().setStart(nullptr, 10);
  thread_.control().resume(true);
  waitForEnd();
  EXPECT_TRUE(item->context.hasContext());
  EXPECT_EQ(item->context.length(), 500);
  EXPECT_FALSE(results_.itemAt(0)->context.hasContext());  // context mode off
  EXPECT_GE(messages.countOf(UWM_UPDATE_CONTEXT), 1u);
}

TEST_F(ContextThreadTest, AWalkFromAClickedRowCoversEveryRowOnceAndEnds) {
  fill(25);
  MessageRecorder messages;
  walk(results_.itemAt(12), 0, false);
  EXPECT_EQ(batchRows(messages), (std::vector<int>{12, 12}));
  for (ListNode* n = results_.GetHead(); n; n = n->GetNext())
    EXPECT_TRUE(static_cast<ResultItem*>(n)->context.isReady());
}

TEST_F(ContextThreadTest, APausedWalkPostsNoFinalBatch) {
  fill(25);
  ResultItem* held = results_.itemAt(3);
  held->context.setDrawing(true);  // the grid draws row 3: the second pass waits there
  MessageRecorder messages;
  thread_.start(&results_, &highlight_, true);
  thread_.params().setStart(nullptr, 10);
  thread_.control().resume(true);
  ASSERT_TRUE(messages.waitFor(UWM_UPDATE_CONTEXT, 1, 10s));  // after the 3rd snippet
  EXPECT_TRUE(results_.itemAt(2)->context.hasContext());
  thread_.control().pause(false);
  held->context.setDrawing(false);
  waitForEnd();
  EXPECT_EQ(batchRows(messages), (std::vector<int>{0, 10, 20}));  // the first pass only
  EXPECT_EQ(messages.of(UWM_UPDATE_SEARCH_BTN).size(), 1u);
  std::this_thread::sleep_for(800ms);  // a delayed context message would have come by now
  EXPECT_EQ(messages.countOf(UWM_UPDATE_CONTEXT), 1u);
}

TEST_F(ContextThreadTest, ARequestOfAnEarlierListIsDropped) {
  fill(3);
  thread_.start(&results_, &highlight_, false);
  thread_.requestContext(results_.itemAt(1), std::string("/nowhere"));
  results_.RemoveAll();  // the item of the request is gone
  fill(2);
  MessageRecorder messages;
  thread_.params().setStart(nullptr, 10);
  thread_.control().resume(true);
  waitForEnd();
  EXPECT_FALSE(results_.itemAt(1)->context.hasContext());
  EXPECT_EQ(batchRows(messages), (std::vector<int>{0, 0}));
}

// A row whose file is gone from a medium that is in its drive gets the
// file's own error, as a local row does; only a medium that is not in any
// drive gets the medium's text.
TEST_F(ContextThreadTest, AFileGoneFromAMediumInItsDriveGetsItsOwnError) {
  std::ofstream(stickRoot() + "/docs/kept.txt") << "the target word\n";
  const struct {
    const char* path;
    std::string volumeId;
    const char* shows;
    bool message;
  } rows[] = {{"/docs/kept.txt", stickId(), "target", false},
              {"/docs/deleted.txt", stickId(), "No such file or directory", true},
              {"/docs/deleted.txt", goneId(), "The medium of this file is not in a drive.", true}};
  for (const auto& row : rows) {
    auto* item = new ResultItem;
    item->set(row.path, row.path, "name", "/docs", 0, 10, false, row.volumeId, "Stick", "STICK", &highlight_, true);
    results_.Insert(nullptr, item);
  }
  walk(nullptr, 10, true);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const auto shown = results_.itemAt(static_cast<int>(i))->context.shown();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->snippet.find(rows[i].shows), std::string::npos) << shown->snippet;
    EXPECT_EQ(shown->message, rows[i].message);
  }
}

}  // namespace
