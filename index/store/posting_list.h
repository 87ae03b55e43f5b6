// The word side of an index file: one WordHead per word in the heap bvHead
// (its offset there is the word id) and one posting block per word in the
// heap bvArr, holding the ascending ids of the files that contain the word.
//
// WordHead, 20 bytes, little-endian:
//   0 i32 block offset in bvArr   4 u32 CRC-32 of the word
//   8 i32 last file id (0 while empty)   12 i32 bytes used   16 i32 bytes allocated
//
// A posting block stores each id as its difference to the id before it (the
// first to 0) in the PackedNumber code, the ids ascending. An append is made
// only while used + its length < allocated, so the last byte of a block is
// never written. An id below the last one (a folder's entry given its
// words again after files below it were added) is put in its place. A
// difference beyond the code is refused without writing, and a head or
// block that cannot hold what it claims is refused as damage.
//
// Cursors belong to one call: reading and appending threads never share one.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "index/store/bvlist.h"

struct WordHead {
  static constexpr uint32_t kSize = 20;
  int32_t blockOffset = 0;
  uint32_t crc = 0;
  int32_t lastId = 0;
  int32_t used = 0;
  int32_t allocated = 0;

  static WordHead load(const uint8_t* bytes);
  void store(uint8_t* bytes) const;
};

// The heads of bvHead, allocated one after another from offset 8; a walk
// steps by 20 and ends at the first head with no bytes used.
class WordHeadList {
 public:
  static constexpr uint32_t kFirstHead = BVlist::kHeaderSize;

  explicit WordHeadList(BVlist& heap) : heap_(heap) {}

  // The new head's offset (the word id), 0 when bvHead has no room.
  uint32_t addHead(const WordHead& head);
  // False when the offset holds no whole head inside the heap.
  bool readHead(uint32_t offset, WordHead* head);
  bool writeHead(uint32_t offset, const WordHead& head);
  void setDirty();

  // The bytes the lists of all heads use, as a walk sums them; the heads
  // are read a piece at a time, so a heap on disk is not loaded for it.
  // `end` is the heap's trimmedSize(), where its free tail begins.
  uint64_t usedBytes(uint32_t end) const;

  void rewind() { cursor_ = kFirstHead; }
  // The next live head and its offset; false at the end of the walk.
  bool nextHead(WordHead* head, uint32_t* offset = nullptr);

 private:
  BVlist& heap_;
  uint32_t cursor_ = kFirstHead;
};

// One walk over, or appends to, one word's posting block.
class PostingCursor {
 public:
  enum class Append { Stored, NoRoom, Refused, Damaged };

  void attach(std::span<uint8_t> block, int32_t used, int32_t lastId);
  void detach() { *this = PostingCursor(); }

  bool atEnd() const { return read_ >= used_; }
  // The next file id; at the end the id read last.
  int32_t next();
  // Encodes one id's difference (see the file comment); a last id below 0
  // is damage.
  Append append(int32_t id);

  int32_t used() const { return used_; }
  int32_t lastId() const { return lastId_; }
  bool isDirty() const { return dirty_; }

 private:
  std::span<uint8_t> block_;
  int32_t used_ = 0;
  int32_t lastId_ = 0;
  int32_t read_ = 0;
  int32_t runningId_ = 0;
  bool dirty_ = false;
};

// The blocks an index being built has left behind as its lists grew, by
// size, for the next block of that size (see IndexDatabase::setFilling).
// Block sizes in a build follow one ladder (8 bytes, then 7/4 + 4 each
// step), so a left block always fits a later request exactly. The heap
// itself still counts them as allocated: the compaction that ends the
// build gives them back.
class SpareBlocks {
 public:
  void put(uint32_t offset, uint32_t size) { bySize_[size].push_back(offset); }
  // A spare block of exactly `size` bytes; 0 when there is none.
  uint32_t take(uint32_t size);
  void clear() { bySize_.clear(); }

 private:
  std::map<uint32_t, std::vector<uint32_t>> bySize_;
};

// The posting blocks of bvArr.
class PostingHeap {
 public:
  // A new word's block: two or three ids, which is all most words of a
  // build ever get, and a word new to a live index is met in one file
  // first. A list that outgrows it moves to a block 7/4 as large; the
  // index grows by what its new words hold, not by a fixed block each
  // (one file of 300,000 new words needed 90 MB more of 300-byte blocks).
  static constexpr uint32_t kNewBlockSize = 8;

  // With `spares`, blocks left by growing lists are kept there for reuse
  // instead of being freed, and new blocks are taken from there first.
  explicit PostingHeap(BVlist& heap, SpareBlocks* spares = nullptr) : heap_(heap), spares_(spares) {}

  // A new block of `size` bytes; its offset, or 0 when there is no room.
  uint32_t allocateBlock(uint32_t size);
  // Gives a block back: to the spares, or to the heap's free list.
  void releaseBlock(uint32_t offset, uint32_t size);
  // Adds one id to the head's list and updates the head's counters: after
  // the last id, or in its place among the ids when it is smaller. An id
  // the list holds is stored once only.
  PostingCursor::Append append(WordHead& head, int32_t id);
  // Moves the head's block into a new block of `newSize` bytes and gives
  // the old one back; the new offset, or 0 when there is no room. The head
  // is not changed.
  uint32_t growBlock(const WordHead& head, uint32_t newSize);

  // Attaches `cursor` to the head's block for reading; `block` keeps the
  // bytes (a copy when the heap is on disk). False when the block cannot be
  // read.
  bool attach(const WordHead& head, BVlist::Block* block, PostingCursor* cursor);

  // The size a full block grows to: extrapolated from the build's progress
  // when 0 < filesDone < filesInList, else by 7/4.
  static uint32_t grownSize(uint32_t allocated, int filesInList, int filesDone);

 private:
  PostingCursor::Append insert(WordHead& head, BVlist::Block& block, int32_t id);

  BVlist& heap_;
  SpareBlocks* spares_;
};
