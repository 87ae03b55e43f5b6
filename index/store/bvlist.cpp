/*
 * Manages a list heap: a header with the area's size and its first free offset, then items that
 * each begin with a next offset and a size. Free items form a singly linked list in rising
 * offsets, and its last item, with next 0, is the free tail. The area is either an in-memory image
 * written back by flush or closeAt, or is read and written in the file through fd_ on each call.
 * allocate and free keep runs_, the free list cut into runs with each run's largest size; other
 * list changes mark it stale so buildRuns reads it again.
 */
#include "index/store/bvlist.h"

#include <algorithm>
#include <cstring>

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"

using filebytes::loadU32;
using filebytes::storeU32;

namespace {

// The smallest area that holds its header and one free item.
constexpr uint32_t kSmallestArea = 16;
// A middle free item gives a block when 18 bytes remain for a free item.
constexpr uint64_t kMiddleReserve = 18;
// Items per run of the in-memory mirror of the free list.
constexpr size_t kRunLength = 64;

}  // namespace

// Lays out a new heap in the file at base: zero-filled, with its header pointing at one free item
// that covers everything after the header, then synced. Returns the position just past the heap,
// or an invalid FilePos on a bad size or a failed write.
FilePos BVlist::create(int fd, FilePos base, uint32_t size) {
  if (size < kSmallestArea || size > kMaxSize) {
    reportIndexError(__LINE__, "list heap: size outside the heap format");
    return FilePos();
  }
  uint8_t header[16];
  storeU32(header, size);
  storeU32(header + 4, kHeaderSize);
  storeU32(header + 8, 0);
  storeU32(header + 12, size - kHeaderSize);
  if (!filebytes::extendTo(fd, base.U64() + size) || !filebytes::fill(fd, base.U64(), 0, size) ||
      !filebytes::writeAt(fd, base.U64(), header, sizeof header) || !filebytes::sync(fd)) {
    reportIndexError(__LINE__, "list heap: cannot write the new heap");
    return FilePos();
  }
  return FilePos::fromU64(base.U64() + size);
}

bool BVlist::createInMemory(uint32_t size) {
  if (size < kSmallestArea || size > kMaxSize) return false;
  reset();
  base_ = FilePos();
  resizeImage(size);
  inMemory_ = true;
  memSize_ = size;
  storeU32(image_.data(), size);
  setFreeStart(kHeaderSize);
  storeItemHeader(kHeaderSize, {0, size - kHeaderSize});
  markAllChanged();  // not yet written anywhere
  return true;
}

bool BVlist::open(int fd, FilePos base, bool load, FilePos sectionEnd, std::string* error) {
  Opening opening(*this, [this] { reset(); }, "list heap", error);
  uint8_t header[kHeaderSize];
  if (!opening.readHeader(fd, base, header, sizeof header)) return false;
  memSize_ = loadU32(header);
  freeStart_ = loadU32(header + 4);
  if (memSize_ > kMaxSize) return opening.refuse("a list heap is larger than the heap format allows");
  // The whole heap must end within the place Opening::placeEnd allows before anything is loaded or
  // the free list is walked.
  if (memSize_ < kHeaderSize || base.U64() + memSize_ > Opening::placeEnd(fd, sectionEnd))
    return opening.refuse("a list heap's size does not fit its place in the file");
  base_ = base;
  fd_ = fd;
  if (load && !opening.load(fd, base, memSize_)) return false;
  if (const char* fault = freeListFault()) return opening.refuse(fault);
  return true;
}

bool BVlist::setFreeStart(uint32_t start) {
  freeStart_ = start;
  if (inMemory_) {
    storeU32(image_.data() + 4, start);
    markChanged(4, 4);
    return true;
  }
  markTouched();
  // On disk the word is kept in the file at once, so that it names the
  // first free item whenever the area is closed.
  uint8_t word[4];
  storeU32(word, start);
  if (fd_ >= 0 && filebytes::writeAt(fd_, base_.U64() + 4, word, 4)) return true;
  reportIndexError(__LINE__, "list heap: cannot write the start of its free list");
  return false;
}

// Fails for offsets inside the header, for headers that run past the area and for failed reads, so
// list walks can stop there.
bool BVlist::itemHeader(uint32_t offset, ItemHeader* header) const {
  if (offset < kHeaderSize || !inArea(offset, 8)) return false;
  uint8_t bytes[8];
  if (inMemory_) {
    std::memcpy(bytes, image_.data() + offset, 8);
  } else if (fd_ < 0 || !filebytes::readAt(fd_, base_.U64() + offset, bytes, 8)) {
    return false;
  }
  header->next = loadU32(bytes);
  header->size = loadU32(bytes + 4);
  return true;
}

bool BVlist::writeItemHeader(uint32_t offset, const ItemHeader& header) {
  // Callers outside allocate and free change the list behind runs_, so the mirror is dropped;
  // storeItemHeader leaves it for code that updates runs_ itself.
  runsValid_ = false;
  return storeItemHeader(offset, header);
}

bool BVlist::storeItemHeader(uint32_t offset, const ItemHeader& header) {
  if (offset < kHeaderSize || !inArea(offset, 8)) return false;
  uint8_t bytes[8];
  storeU32(bytes, header.next);
  storeU32(bytes + 4, header.size);
  if (inMemory_) {
    std::memcpy(image_.data() + offset, bytes, 8);
    markChanged(offset, 8);
    return true;
  }
  markTouched();
  if (fd_ < 0 || !filebytes::writeAt(fd_, base_.U64() + offset, bytes, 8)) {
    reportIndexError(__LINE__, "list heap: cannot write an item header");
    return false;
  }
  return true;
}

// Returns a message for the first bad item, else null. Each item must start at or after the end of
// the one before: an item at 100 of size 24 needs its next at 124 or above, which also rules out
// loops.
const char* BVlist::freeListFault() const {
  uint64_t lowest = kHeaderSize;
  for (uint32_t item = freeStart_; item != 0;) {
    ItemHeader header;
    if (item < lowest || !itemHeader(item, &header)) return "a list heap's free list leaves its order or its area";
    if (header.size < 8 || !inArea(item, header.size)) return "a list heap's free item does not fit the heap";
    lowest = uint64_t{item} + header.size;
    item = header.next;
  }
  return nullptr;
}

uint32_t BVlist::itemSize(uint32_t offset) const {
  ItemHeader header;
  return itemHeader(offset, &header) ? header.size : 0;
}

void BVlist::updateLargest(FreeRun& run) const {
  run.largest = 0;
  for (uint32_t item : run.items) run.largest = std::max(run.largest, itemSize(item));
}

// Collects the free items in list order into runs of kRunLength, so 130 items give runs of 64, 64
// and 2. A failed read or a next that does not rise ends the walk.
void BVlist::buildRuns() {
  runs_.clear();
  for (uint32_t item = freeStart_; item != 0;) {
    ItemHeader header;
    if (!itemHeader(item, &header)) break;
    if (runs_.empty() || runs_.back().items.size() >= kRunLength) runs_.emplace_back();
    runs_.back().items.push_back(item);
    runs_.back().largest = std::max(runs_.back().largest, header.size);
    if (header.next <= item) break;  // the end, or a list that turns back
    item = header.next;
  }
  runsValid_ = true;
}

// First fit, cut from the front of an item: the item's offset becomes the block, and the remainder
// becomes the free item at item + n. For an item at 100 of size 60 and n = 40, a middle item needs
// 58 bytes, so the block is 100 and a 20-byte free item starts at 140.
uint32_t BVlist::allocate(uint32_t n) {
  if (!isOpen()) return 0;
  if (!runsValid_) buildRuns();
  markTouched();
  for (size_t r = 0; r < runs_.size(); ++r) {
    FreeRun& run = runs_[r];
    // A run whose largest item cannot hold n plus the middle reserve is skipped without reading
    // its headers.
    if (run.largest < uint64_t{n} + kMiddleReserve) continue;
    for (size_t i = 0; i < run.items.size(); ++i) {
      const uint32_t item = run.items[i];
      ItemHeader header;
      if (!itemHeader(item, &header)) return 0;
      const bool last = header.next == 0;
      const uint64_t needed = uint64_t{n} + (last ? kTailReserve : kMiddleReserve);
      if (header.size < needed) {
        // When even the tail is too small, no later item exists, so the request fails.
        if (last) return 0;
        continue;
      }
      const uint32_t rest = item + n;
      const uint32_t previous = i > 0 ? run.items[i - 1] : (r > 0 ? runs_[r - 1].items.back() : 0);
      ItemHeader before;
      // The remainder's header is written before the predecessor, or the free-start word, is
      // pointed at it.
      if (!storeItemHeader(rest, {header.next, header.size - n}) ||
          !(previous == 0 ? setFreeStart(rest)
                          : itemHeader(previous, &before) && storeItemHeader(previous, {rest, before.size}))) {
        runsValid_ = false;  // on disk a write failed: the list is read again
        return 0;
      }
      run.items[i] = rest;
      // Only an item that was the run's largest can lower that maximum, so only then is the run
      // rescanned.
      if (header.size == run.largest) updateLargest(run);
      return item;
    }
  }
  return 0;
}

uint32_t BVlist::allocateAndWrite(uint32_t n, const void* bytes) {
  const uint32_t offset = allocate(n);
  // With null bytes the block is only allocated.
  if (offset != 0 && bytes && !write(offset, std::span(static_cast<const uint8_t*>(bytes), n))) return 0;
  return offset;
}

void BVlist::free(uint32_t offset, uint32_t size) {
  // Works only on an in-memory heap; other calls, items under 8 bytes and ranges outside the area
  // are ignored. Neighbouring free items are not merged.
  if (!inMemory_ || size <= 7 || offset < kHeaderSize || !inArea(offset, size)) return;
  if (!runsValid_) buildRuns();
  markTouched();
  if (runs_.empty()) {
    storeItemHeader(offset, {0, size});
    setFreeStart(offset);
    runs_.push_back({{offset}, size});
    return;
  }
  // The new item goes before the first item above it, but never behind the
  // free tail.
  size_t r = std::upper_bound(runs_.begin(), runs_.end(), offset,
                              [](uint32_t o, const FreeRun& run) { return o < run.items.back(); }) -
             runs_.begin();
  size_t i;
  // r is the first run whose last item lies above offset, and i is the first item above offset in
  // that run. When no run qualifies, i is the last listed item, so the new item is linked in front
  // of it.
  if (r == runs_.size()) {
    r = runs_.size() - 1;
    i = runs_[r].items.size() - 1;
  } else {
    i = std::upper_bound(runs_[r].items.begin(), runs_[r].items.end(), offset) - runs_[r].items.begin();
  }
  const uint32_t item = runs_[r].items[i];
  const uint32_t previous = i > 0 ? runs_[r].items[i - 1] : (r > 0 ? runs_[r - 1].items.back() : 0);
  storeItemHeader(offset, {item, size});
  if (previous == 0) {
    setFreeStart(offset);
  } else {
    ItemHeader before;
    itemHeader(previous, &before);
    storeItemHeader(previous, {offset, before.size});
  }
  FreeRun& run = runs_[r];
  run.items.insert(run.items.begin() + static_cast<ptrdiff_t>(i), offset);
  run.largest = std::max(run.largest, size);
  // A run that reaches 2 * kRunLength items is split: its first kRunLength items stay and the rest
  // form a new run behind it, so 128 items become 64 and 64.
  if (run.items.size() >= 2 * kRunLength) {
    FreeRun upper;
    upper.items.assign(run.items.begin() + kRunLength, run.items.end());
    run.items.resize(kRunLength);
    updateLargest(run);
    updateLargest(upper);
    runs_.insert(runs_.begin() + static_cast<ptrdiff_t>(r) + 1, std::move(upper));
  }
}

// Moves a block to a new place of newSize, which is never smaller, copies the old bytes and frees
// the old place. Returns the new offset or 0; with moved, that receives the whole new block.
uint32_t BVlist::reallocate(Block* moved, uint32_t offset, uint32_t oldSize, uint32_t newSize) {
  if (!isOpen() || newSize < oldSize || !inArea(offset, oldSize)) return 0;
  const uint32_t newOffset = allocate(newSize);
  if (newOffset == 0) return 0;
  if (inMemory_) {
    std::memmove(image_.data() + newOffset, image_.data() + offset, oldSize);
    markChanged(newOffset, oldSize);
  } else {
    const Block old = read(offset, oldSize);
    if (!old || !write(newOffset, std::span(old.data(), oldSize))) return 0;
  }
  free(offset, oldSize);  // on disk the old block is left to consolidation
  if (moved) *moved = read(newOffset, newSize);
  return newOffset;
}

// In memory the block shares the image's bytes; on disk it owns a copy read from the file. An
// empty block means bad bounds, a closed heap or a failed read.
BVlist::Block BVlist::read(uint32_t offset, uint32_t size) {
  Block block;
  if (offset < kHeaderSize || !inArea(offset, size) || !isOpen()) return block;
  if (inMemory_) {
    block.bytes_ = image_.bytes().subspan(offset, size);
    return block;
  }
  block.copy_.resize(size);
  if (!filebytes::readAt(fd_, base_.U64() + offset, block.copy_.data(), size)) {
    reportIndexError(__LINE__, "list heap: cannot read a block");
    block.copy_.clear();
    return block;
  }
  block.bytes_ = block.copy_;
  return block;
}

bool BVlist::write(uint32_t offset, std::span<const uint8_t> bytes) {
  if (offset < kHeaderSize || !inArea(offset, bytes.size())) return false;
  if (inMemory_) {
    // A block from read already points into the image, so writing it back skips the copy.
    if (image_.data() + offset != bytes.data()) std::memmove(image_.data() + offset, bytes.data(), bytes.size());
    markChanged(offset, bytes.size());
    return true;
  }
  if (fd_ < 0 || !filebytes::writeAt(fd_, base_.U64() + offset, bytes.data(), bytes.size())) {
    reportIndexError(__LINE__, "list heap: cannot write a block");
    return false;
  }
  return true;
}

bool BVlist::setSize(uint32_t newSize) {
  if (newSize < kHeaderSize || newSize > kMaxSize) return false;
  memSize_ = newSize;
  if (inMemory_) {
    resizeImage(newSize);
    storeU32(image_.data(), newSize);
    markChanged(0, 4);
    return true;
  }
  markTouched();
  uint8_t word[4];
  storeU32(word, newSize);
  if (fd_ < 0 || !filebytes::writeAt(fd_, base_.U64(), word, 4)) {
    reportIndexError(__LINE__, "list heap: cannot write its size");
    return false;
  }
  return true;
}

// Makes the free tail end at `newSize` (which must lie more than 100 bytes
// beyond the tail's start), or with 0 shrinks the tail to 100 bytes.
// Returns the new memSize.
uint32_t BVlist::trimTail(uint32_t newSize) {
  markTouched();
  ItemHeader header;
  const uint32_t last = lastFreeItem(&header);
  if (last == 0) return memSize_;
  uint64_t end;
  if (newSize != 0) {
    // With a tail at 1000, newSize must exceed 1000 + kTailReserve; mode 0 sets the end to 1000 +
    // kTailReserve when the tail is larger than that.
    if (newSize <= uint64_t{last} + kTailReserve) return memSize_;
    end = newSize;
  } else {
    if (header.size <= kTailReserve) return memSize_;
    end = last + kTailReserve;
  }
  if (end > kMaxSize || !setSize(static_cast<uint32_t>(end))) return memSize_;
  // The tail is rewritten to fill from its start to the new end, whether the heap grew or shrank.
  storeItemHeader(last, {0, static_cast<uint32_t>(end - last)});
  runsValid_ = false;
  return memSize_;
}

uint32_t BVlist::trimmedSize() const {
  ItemHeader header;
  const uint32_t last = lastFreeItem(&header);
  if (last == 0 || header.size <= kTailReserve) return memSize_;
  return last + kTailReserve;
}

uint32_t BVlist::growTail(uint32_t newSize) {
  // Only a clean in-memory heap with a file gets the shortcut below; any other heap just trims.
  if (!inMemory_ || dirty() || fd_ < 0) return trimTail(newSize);
  const uint32_t before = memSize_;
  ItemHeader header;
  const uint32_t last = lastFreeItem(&header);
  if (trimTail(newSize) == before || last == 0) return memSize_;
  // Writing just the size word and the tail header brings the file in line with the image, so the
  // heap can be marked written back without a full flush.
  if (filebytes::writeAt(fd_, base_.U64(), image_.data(), 4) &&
      filebytes::writeAt(fd_, base_.U64() + last, image_.data() + last, 8))
    markWrittenBack();
  else
    reportIndexError(__LINE__, "list heap: cannot write its grown tail");
  return memSize_;
}

uint32_t BVlist::lastFreeItem(ItemHeader* header) const {
  uint32_t last = 0;
  for (uint32_t item = freeStart_; item != 0;) {
    if (!itemHeader(item, header)) return 0;
    last = item;
    if (header->next <= item) break;  // the last item (or a list that turns back)
    item = header->next;
  }
  return last;
}

uint32_t BVlist::largestFreeItem(uint32_t* size) const {
  uint32_t largest = 0;
  for (uint32_t item = freeStart_; item != 0;) {
    ItemHeader header;
    if (!itemHeader(item, &header)) break;
    largest = std::max(largest, header.size);
    if (header.next <= item) break;
    item = header.next;
  }
  if (size) *size = largest;
  return largest;
}

void BVlist::statistics(uint32_t* memSize, uint32_t* freeBytes, double* percentUsed, Int64Value* memSize64) const {
  if (memSize) *memSize = memSize_;
  if (memSize64) *memSize64 = Int64Value(memSize_);
  if (!freeBytes && !percentUsed) return;
  uint64_t sum = 0;
  for (uint32_t item = freeStart_; item != 0;) {
    ItemHeader header;
    if (!itemHeader(item, &header)) break;
    if (header.next == item) {  // an item that names itself counts as no free space
      sum = 0;
      break;
    }
    sum += header.size;
    if (header.next < item) break;
    item = header.next;
  }
  const uint32_t free = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
  if (freeBytes) *freeBytes = free;
  // For a 1000-byte heap with 250 free bytes this gives 75.0.
  if (percentUsed) *percentUsed = memSize_ ? 100.0 - double(free) / double(memSize_) * 100.0 : 0.0;
}

int BVlist::checkArrIntegrity(FILE* report, const char* name) const {
  if (!isOpen()) return 0;
  if (report)
    std::fprintf(report, "---------BVlist::checkArrIntegrity(%s)---------\nmemSize: %ld\n", name ? name : "??",
                 static_cast<long>(memSize_));
  // Returns 1 for the first fault found and 0 otherwise, also for a closed heap.
  if (freeStart_ > memSize_) return 1;
  uint64_t sum = 0;
  int items = 0;
  for (uint32_t item = freeStart_; item != 0;) {
    ItemHeader header;
    if (!itemHeader(item, &header) || (header.next != 0 && header.next <= item) || header.next > memSize_) {
      if (report)
        std::fprintf(report, "Free list corrupt: eInd=%ld, nextItem=%ld\n", static_cast<long>(item),
                     static_cast<long>(header.next));
      return 1;
    }
    sum += header.size;
    ++items;
    item = header.next;
  }
  if (report) std::fprintf(report, "freeSize: %ld (%d)\n", static_cast<long>(sum), items);
  return 0;
}

bool BVlist::flush() {
  // The header words are refreshed in the image only when something changed; writeImageBack then
  // does the writing.
  if (inMemory_ && dirty()) {
    storeU32(image_.data(), memSize_);
    storeU32(image_.data() + 4, freeStart_);
    markChanged(0, kHeaderSize);
  }
  return writeImageBack("list heap: cannot write the heap back");
}

FilePos BVlist::closeAt(int fd, FilePos newBase) {
  const bool written = writeBackAtClose(fd, newBase, [this] { return flush(); });
  const FilePos end = FilePos::fromU64(base_.U64() + memSize_);
  reset();
  return written ? end : FilePos();
}

void BVlist::discard() { reset(); }

void BVlist::reset() {
  runs_.clear();
  runsValid_ = false;
  releaseImage();
}
