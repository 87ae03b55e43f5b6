// ResultList: the main window's list of result items, with a generation
// number that changes whenever the list is emptied. Messages about rows
// carry the generation with the row number instead of an item's address, so
// a message that arrives after the list was emptied and refilled is known
// as stale and never leads to a freed item.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/drive_list.h"
#include "search/result_item.h"
#include "wlib/sortedlist.h"

class ResultList : public SortedList {
 public:
  // A new list also takes the drives as they are now, so that its items
  // find their media.
  ResultList() { theDriveList.refresh(false); }

  // Deletes every item and starts a new generation.
  void RemoveAll() override {
    seen_ = nullptr;
    SortedList::RemoveAll();
    generation_.fetch_add(1);
  }
  void Sort() override {
    seen_ = nullptr;
    SortedList::Sort();
  }
  uint32_t generation() const { return generation_.load(); }

  // The item at a position of the list. The window feeds the grid its rows
  // in order, so the walk starts at the item it asked for last when the row
  // is not before it: a walk from the head for every row would take time
  // quadratic in the rows. Called on the window's thread once the search has
  // sorted the list; items are added at the end meanwhile, never between.
  ResultItem* itemAt(int row) const {
    if (row < 0) row = 0;
    ListNode* node = GetHead();
    int at = 0;
    if (seen_ && seenRow_ <= row) {
      node = seen_;
      at = seenRow_;
    }
    for (; at < row && node; ++at) node = node->GetNext();
    if (node) {
      seen_ = node;
      seenRow_ = row;
    }
    return static_cast<ResultItem*>(node);
  }

 private:
  mutable ListNode* seen_ = nullptr;
  mutable int seenRow_ = 0;
  std::atomic<uint32_t> generation_{1};
};

// A row of a generation of the list in one message parameter: the
// generation in the high 32 bits, the row in the low.
inline uint64_t packResultRow(uint32_t generation, int32_t row) {
  return (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(row);
}
inline uint32_t resultRowGeneration(uint64_t packed) { return static_cast<uint32_t>(packed >> 32); }
inline int32_t resultRowNumber(uint64_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed)); }
