#include "index/live/pending_change_list.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, int>> records(PendingChangeList& list) {
  std::vector<std::pair<std::string, int>> all;
  for (ListNode* node = list.GetHead(); node; node = node->GetNext()) {
    auto* change = static_cast<ChangedFile*>(node);
    all.emplace_back(change->path, change->action);
  }
  return all;
}

using Records = std::vector<std::pair<std::string, int>>;

TEST(PendingChangeList, KeepsOneRecordPerPathWithTheLastAction) {
  PendingChangeList list;
  ChangedFile* first = list.addOrReplace(new ChangedFile("/d/a.txt", kFileActionAdded));
  list.addOrReplace(new ChangedFile("/d/b.txt", kFileActionModified));
  EXPECT_EQ(list.addOrReplace(new ChangedFile("/d/a.txt", kFileActionModified)), first);
  list.addOrReplace(new ChangedFile("/d/a.txt", kFileActionRemoved));
  // Names that differ in case are different files.
  list.addOrReplace(new ChangedFile("/d/A.txt", kFileActionAdded));
  EXPECT_EQ(records(list), (Records{{"/d/a.txt", 2}, {"/d/b.txt", 3}, {"/d/A.txt", 1}}));
  EXPECT_TRUE(list.hasWork());
}

// The index thread holds the queue while it applies a record: a new change
// of the same file must not be folded into that record, which is deleted
// once applied, but wait behind it for the next run.
TEST(PendingChangeList, AChangeArrivingWhileTheQueueIsHeldIsKeptForTheNextRun) {
  PendingChangeList list;
  list.addOrReplace(new ChangedFile("/d/a.txt", kFileActionModified));
  WorkQueue::Hold hold(list);
  ASSERT_TRUE(hold);
  auto* applying = static_cast<ChangedFile*>(list.GetHead());
  std::thread watcher([&] {
    list.addOrReplace(new ChangedFile("/d/a.txt", kFileActionRemoved));
    list.addOrReplace(new ChangedFile("/d/c.txt", kFileActionAdded));
    list.addOrReplace(new ChangedFile("/d/c.txt", kFileActionModified));
  });
  watcher.join();
  EXPECT_EQ(applying->action, kFileActionModified);
  EXPECT_TRUE(list.hasWork());
  hold.remove(applying);
  hold.release();
  EXPECT_EQ(records(list), (Records{{"/d/a.txt", 2}, {"/d/c.txt", 3}}));
}

// The holder applies and deletes records: a change that arrives after it
// let go never merges into a record that is gone, and one whose record is
// still waiting merges into it (under ASan a stale look-up would show).
TEST(PendingChangeList, AChangeAfterARunMergesOnlyIntoRecordsStillWaiting) {
  PendingChangeList list;
  for (const char* path : {"/d/a.txt", "/d/b.txt", "/d/c.txt"})
    list.addOrReplace(new ChangedFile(path, kFileActionAdded));
  for (int run = 0; run < 2; ++run) {
    WorkQueue::Hold hold(list);
    ASSERT_TRUE(hold);
    hold.remove(list.GetHead());  // applied
  }
  list.addOrReplace(new ChangedFile("/d/a.txt", kFileActionModified));
  list.addOrReplace(new ChangedFile("/d/c.txt", kFileActionRemoved));
  list.addOrReplace(new ChangedFile("/d/b.txt", kFileActionModified));
  EXPECT_EQ(records(list), (Records{{"/d/c.txt", 2}, {"/d/a.txt", 3}, {"/d/b.txt", 3}}));
  list.RemoveAll();
  list.addOrReplace(new ChangedFile("/d/c.txt", kFileActionAdded));
  EXPECT_EQ(records(list), (Records{{"/d/c.txt", 1}}));
}

// A folder renamed away stays so when its path changes again before the
// update: the files it took along are still to be looked at.
TEST(PendingChangeList, AFolderMovedAwayStaysToldWhenItsPathChangesAgain) {
  PendingChangeList list;
  list.addOrReplace(new ChangedFile("/d/folder", kFileActionRenamedOldName, true));
  ChangedFile* merged = list.addOrReplace(new ChangedFile("/d/folder", kFileActionRenamedNewName));
  EXPECT_EQ(merged->action, kFileActionRenamedNewName);
  EXPECT_TRUE(merged->folderMoved);
}

TEST(PendingChangeList, SortOrdersByPathAndThenKeepsArrivalOrder) {
  PendingChangeList list;
  for (const char* path : {"/d/b", "/d/c", "/d/a"}) list.addOrReplace(new ChangedFile(path, kFileActionAdded));
  list.Sort();
  list.addOrReplace(new ChangedFile("/d/0", kFileActionAdded));
  EXPECT_EQ(records(list), (Records{{"/d/a", 1}, {"/d/b", 1}, {"/d/c", 1}, {"/d/0", 1}}));
  list.RemoveAll();
  EXPECT_FALSE(list.hasWork());
}

}  // namespace
