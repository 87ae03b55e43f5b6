// How much an index that ran out of room grows: the fill rules applied to
// the measures of its tables, raised to cover what the failed addition
// needed. Growth comes in large steps (100 000 entries, at least 100 000
// text bytes, half the posting heap) so that a build enlarges its
// index only a few times.
#pragma once

#include <cstdint>
#include <unordered_set>

// What the last failed addition to an index needed and did not find: the
// expansion grows each table at least by this much, so that the repeated
// file fits (bytes of heaps include the 100 bytes a heap's tail keeps).
struct RoomNeed {
  uint32_t wordEntries = 0, wordText = 0, wordSlots = 0;
  uint32_t nameEntries = 0, nameText = 0, nameSlots = 0;
  uint32_t headBytes = 0, postingBytes = 0;
  bool any() const {
    return wordEntries || wordText || wordSlots || nameEntries || nameText || nameSlots || headBytes || postingBytes;
  }
};

// What the words of a file still need to be entered, counted over the rest
// of the file once one of its lines found a table full: an enlargement that
// covers it takes the whole file in one step. Each word counts once.
struct WordNeedTally {
  uint64_t wordEntries = 0, wordText = 0, wordSlots = 0;
  uint64_t headBytes = 0, postingBytes = 0;
  // The longest line counted: each line is entered only while the word
  // tables have room for that many bytes of text (and a fifth as many
  // words), so the room counted keeps that much more free to the last line.
  uint64_t longestLine = 0;
  std::unordered_set<uint32_t> counted;  // the CRCs of the words counted
};

struct CapacityMeasures {
  uint32_t wordCapacity = 0, wordCount = 0, wordFreeText = 0;
  double wordPercentUsed = 0;
  uint64_t wordTableSize = 0;
  uint32_t nameCapacity = 0, nameCount = 0, nameFreeText = 0;
  double namePercentUsed = 0;
  uint64_t nameTableSize = 0;
  uint64_t wordSlots = 0;
  uint32_t headLargestFree = 0, headSize = 0;
  uint32_t postingLargestFree = 0, postingSize = 0;
};

// Growth of each table; all 0 when nothing is short. Name entries also
// grow the file-name hash by as many slots.
struct CapacityGrowth {
  uint64_t moreWordEntries = 0, moreWordText = 0, moreWordSlots = 0;
  uint64_t moreNameEntries = 0, moreNameText = 0;
  uint64_t headGrowth = 0, postingGrowth = 0;
  bool any() const {
    return moreWordEntries || moreWordText || moreWordSlots || moreNameEntries || moreNameText || headGrowth ||
           postingGrowth;
  }
};

CapacityGrowth planGrowth(const CapacityMeasures& measures, const RoomNeed& need);
