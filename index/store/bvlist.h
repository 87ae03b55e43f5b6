// BVlist: the list heap of an index file: one area in which blocks of any
// size are allocated (first fit over a free list) and released, addressed by
// their offset inside the area. The word heads and the posting blocks of an
// index live in two such areas.
//
// Layout at the base offset (little-endian u32 words, offsets relative to
// the area): memSize (the whole area), the offset of the first free item
// (0: none), then blocks and free items. A free item starts with its next
// item's offset (0 for the last) and its own size; the list runs in
// ascending order and its last item is the free tail of the area.
// Allocated blocks have no header: their owner keeps offset and size.
//
// An area is worked loaded into memory or on disk, where each change of a
// block or of the free list is written to the file at once. Blocks are
// released to the free list only in memory: on disk a released block is
// left to consolidation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "index/store/section_image.h"
#include "wlib/int64value.h"

class BVlist : private SectionImage {
 public:
  using SectionImage::followMove;
  using SectionImage::imageBytes;
  static constexpr uint32_t kHeaderSize = 8;
  static constexpr uint32_t kMaxSize = 1000000000;
  // The free tail always keeps this many bytes.
  static constexpr uint32_t kTailReserve = 100;

  struct ItemHeader {
    uint32_t next = 0;
    uint32_t size = 0;
  };

  // The bytes of one block: a view into the image of an area in memory, or
  // a copy read from the file for an area on disk (released with the view).
  class Block {
   public:
    Block() = default;
    Block(Block&&) = default;
    Block& operator=(Block&&) = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    std::span<uint8_t> bytes() { return bytes_; }
    explicit operator bool() const { return bytes_.data() != nullptr; }

   private:
    friend class BVlist;
    std::span<uint8_t> bytes_;
    std::vector<uint8_t> copy_;
  };

  BVlist() = default;
  BVlist(const BVlist&) = delete;
  BVlist& operator=(const BVlist&) = delete;

  // Writes a new area of `size` bytes; returns its end offset, or 0 on a
  // write failure or a size outside 16 to kMaxSize.
  static FilePos create(int fd, FilePos base, uint32_t size);
  bool createInMemory(uint32_t size);
  // Opens the area at `base`. memSize must be 8 to kMaxSize and the area must
  // end at or before `sectionEnd` (0: the end of the file); the free list
  // must run ascending inside the area. On refusal the reason goes to
  // `error` and the area stays closed.
  bool open(int fd, FilePos base, bool load, FilePos sectionEnd = FilePos(), std::string* error = nullptr);

  // Offset of a new block of n bytes, or 0 when no free item can give it
  // (or a write of the free list failed).
  uint32_t allocate(uint32_t n);
  uint32_t allocateAndWrite(uint32_t n, const void* bytes);
  // Returns a block to the free list (in memory only; blocks of 7 bytes or
  // fewer are not returned).
  void free(uint32_t offset, uint32_t size);
  // Moves a block into a new block of `newSize` bytes; returns the new
  // offset and points `moved` at it, or 0.
  uint32_t reallocate(Block* moved, uint32_t offset, uint32_t oldSize, uint32_t newSize);

  // The block's bytes; an empty Block when the range lies outside the area
  // or cannot be read.
  Block read(uint32_t offset, uint32_t size);
  // Writes the bytes of a block back (on disk; in memory the bytes were
  // changed in place). False on a failed write or a range outside the area.
  bool write(uint32_t offset, std::span<const uint8_t> bytes);

  bool itemHeader(uint32_t offset, ItemHeader* header) const;
  // Writes an item header as it stands (for repairs and tests); the heap's
  // own operations keep the free list in order.
  bool writeItemHeader(uint32_t offset, const ItemHeader& header);

  bool setSize(uint32_t newSize);
  uint32_t trimTail(uint32_t newSize);
  // The size trimTail(0) would leave: the free tail cut to kTailReserve
  // bytes (read from the free list, also for a heap on disk).
  uint32_t trimmedSize() const;
  // trimTail growing the tail of a loaded heap that was written back and
  // whose place in the file already holds zeros up to `newSize`: only its
  // size and the tail's header change, written to the file at once, and
  // the image stays clean (it is not written back whole).
  uint32_t growTail(uint32_t newSize);
  uint32_t largestFreeItem(uint32_t* size) const;
  void statistics(uint32_t* memSize, uint32_t* freeBytes, double* percentUsed, Int64Value* memSize64) const;
  // 0 when the free list is sound, 1 when it is corrupt.
  int checkArrIntegrity(FILE* report, const char* name) const;

  bool flush();
  FilePos closeAt(int fd, FilePos newBase);
  FilePos close() { return closeAt(-1, FilePos()); }
  void discard();

  bool isOpen() const { return inMemory_ || fd_ >= 0; }
  bool isInMemory() const { return inMemory_; }
  bool isDirty() const { return dirty(); }
  // The whole heap is to be written back.
  void markDirty() { markAllChanged(); }
  uint32_t size() const { return memSize_; }
  uint32_t freeListStart() const { return freeStart_; }
  static uint32_t headerSize() { return kHeaderSize; }
  FilePos base() const { return base_; }

 private:
  bool inArea(uint64_t offset, uint64_t size) const { return offset + size <= memSize_; }
  bool setFreeStart(uint32_t start);
  // The last item of the free list (0 when the list is empty or cannot be
  // read) and its header.
  uint32_t lastFreeItem(ItemHeader* header) const;
  // Why the free list is broken, or null when it is sound.
  const char* freeListFault() const;
  bool storeItemHeader(uint32_t offset, const ItemHeader& header);
  void reset();

  // In memory the free list is mirrored in runs of consecutive items, each
  // with the size of its largest item, so that first fit passes over whole
  // runs that cannot serve a request. Posting heaps gather many small freed
  // blocks at their front, which every allocation would walk otherwise.
  // The choice of item is the same as a walk of the list would make.
  struct FreeRun {
    std::vector<uint32_t> items;
    uint32_t largest = 0;
  };
  void buildRuns();
  void updateLargest(FreeRun& run) const;
  uint32_t itemSize(uint32_t offset) const;
  std::vector<FreeRun> runs_;
  bool runsValid_ = false;

  uint32_t memSize_ = 0;
  uint32_t freeStart_ = 0;
};
