/*
 * Reads and writes the word side of an index: 20-byte little-endian word heads in one BVlist heap,
 * and per-word posting blocks of delta-coded file ids in another. WordHeadList walks the heads in
 * offset order and stops at the first head with no bytes used. PostingHeap::append checks a head
 * for damage, then either appends one delta in place through a PostingCursor and writes back only
 * the added bytes, or hands a smaller id to insert, which decodes, inserts and recodes the whole
 * list. Blocks come from, and go back to, an optional SpareBlocks pool before the heap itself.
 */
#include "index/store/posting_list.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "index/store/file_bytes.h"
#include "index/store/packed_number.h"

using filebytes::loadU32;
using filebytes::storeU32;

WordHead WordHead::load(const uint8_t* bytes) {
  WordHead head;
  head.blockOffset = static_cast<int32_t>(loadU32(bytes));
  head.crc = loadU32(bytes + 4);
  head.lastId = static_cast<int32_t>(loadU32(bytes + 8));
  head.used = static_cast<int32_t>(loadU32(bytes + 12));
  head.allocated = static_cast<int32_t>(loadU32(bytes + 16));
  return head;
}

void WordHead::store(uint8_t* bytes) const {
  storeU32(bytes, static_cast<uint32_t>(blockOffset));
  storeU32(bytes + 4, crc);
  storeU32(bytes + 8, static_cast<uint32_t>(lastId));
  storeU32(bytes + 12, static_cast<uint32_t>(used));
  storeU32(bytes + 16, static_cast<uint32_t>(allocated));
}

uint32_t WordHeadList::addHead(const WordHead& head) {
  uint8_t bytes[WordHead::kSize];
  head.store(bytes);
  return heap_.allocateAndWrite(WordHead::kSize, bytes);
}

bool WordHeadList::readHead(uint32_t offset, WordHead* head) {
  const BVlist::Block block = heap_.read(offset, WordHead::kSize);
  if (!block) return false;
  *head = WordHead::load(block.data());
  return true;
}

bool WordHeadList::writeHead(uint32_t offset, const WordHead& head) {
  uint8_t bytes[WordHead::kSize];
  head.store(bytes);
  return heap_.write(offset, bytes);
}

void WordHeadList::setDirty() {
  heap_.markDirty();
}

bool WordHeadList::nextHead(WordHead* head, uint32_t* offset) {
  // The 64-bit sum keeps a cursor near 2^32 from wrapping; a head with used <= 0 ends the walk, so
  // heads stored after it are never reached.
  if (uint64_t{cursor_} + WordHead::kSize > heap_.size() || !readHead(cursor_, head) || head->used <= 0) return false;
  if (offset) *offset = cursor_;
  cursor_ += WordHead::kSize;
  return true;
}

uint64_t WordHeadList::usedBytes(uint32_t end) const {
  constexpr uint32_t kHeadsAPiece = 1 << 16;
  uint64_t used = 0;
  for (uint32_t at = kFirstHead; uint64_t{at} + WordHead::kSize <= end;) {
    // A piece holds at most 65,536 heads (1,310,720 bytes); with end = 8 + 3*20 + 10, heads is 3
    // and the 10 trailing bytes are ignored.
    const uint32_t heads = std::min<uint32_t>(kHeadsAPiece, (end - at) / WordHead::kSize);
    const BVlist::Block piece = heap_.read(at, heads * WordHead::kSize);
    if (!piece) break;
    for (uint32_t i = 0; i < heads; ++i) {
      const WordHead head = WordHead::load(piece.data() + i * WordHead::kSize);
      if (head.used <= 0) return used;
      used += static_cast<uint64_t>(head.used);
    }
    at += heads * WordHead::kSize;
  }
  return used;
}

void PostingCursor::attach(std::span<uint8_t> block, int32_t used, int32_t lastId) {
  block_ = block;
  // Clamping used to [0, block size] keeps next() and append() inside the span even when the head
  // claims more than was allocated.
  used_ = used < 0 ? 0 : std::min<int32_t>(used, static_cast<int32_t>(block.size()));
  lastId_ = lastId;
  read_ = 0;
  runningId_ = 0;
  dirty_ = false;
}

int32_t PostingCursor::next() {
  if (atEnd()) return runningId_;
  uint32_t difference = 0;
  const size_t length =
      PackedNumber::decode(block_.data() + read_, static_cast<size_t>(used_ - read_), &difference);
  // A damaged block ends inside a code, or climbs past the largest id.
  if (length == 0 || int64_t{runningId_} + difference > INT32_MAX) {
    // Setting read_ to used_ makes atEnd() true, so a walk stops at the last id that decoded
    // cleanly instead of looping on bad bytes.
    read_ = used_;
    return runningId_;
  }
  read_ += static_cast<int32_t>(length);
  runningId_ += static_cast<int32_t>(difference);
  return runningId_;
}

PostingCursor::Append PostingCursor::append(int32_t id) {
  if (lastId_ < 0) return Append::Damaged;
  if (id < lastId_ || id < 0) return Append::Refused;
  uint8_t code[PackedNumber::kMaxBytes];
  const size_t length = PackedNumber::encode(static_cast<uint32_t>(int64_t{id} - lastId_), code);
  if (length == 0) return Append::Refused;
  // The >= keeps the block's last byte unwritten: with 8 bytes and 6 used, a 2-byte code gives
  // NoRoom, while a 1-byte code is stored and used becomes 7.
  if (int64_t{used_} + int64_t(length) >= int64_t(block_.size())) return Append::NoRoom;
  std::copy(code, code + length, block_.data() + used_);
  used_ += static_cast<int32_t>(length);
  lastId_ = id;
  dirty_ = true;
  return Append::Stored;
}

PostingCursor::Append PostingHeap::append(WordHead& head, int32_t id) {
  if (id < 0) return PostingCursor::Append::Refused;
  if (head.allocated <= 0 || head.blockOffset <= 0 || head.used < 0 || head.used > head.allocated ||
      (head.used > 0 && head.lastId < 0))
    return PostingCursor::Append::Damaged;
  // Appending the last id again reports Stored and writes nothing.
  if (head.used > 0 && id == head.lastId) return PostingCursor::Append::Stored;
  BVlist::Block block = heap_.read(static_cast<uint32_t>(head.blockOffset), static_cast<uint32_t>(head.allocated));
  if (!block) return PostingCursor::Append::Damaged;
  // Only a smaller id on a non-empty list takes the rewrite path.
  if (head.used > 0 && id < head.lastId) return insert(head, block, id);
  PostingCursor cursor;
  // An empty list starts its differences from 0, whatever lastId the head holds.
  cursor.attach(block.bytes(), head.used, head.used > 0 ? head.lastId : 0);
  const PostingCursor::Append result = cursor.append(id);
  if (result != PostingCursor::Append::Stored) return result;
  // Only the bytes the id added changed: in memory in place, on disk in the
  // copy, which gives them to the file.
  const auto added = static_cast<uint32_t>(cursor.used() - head.used);
  if (!heap_.write(static_cast<uint32_t>(head.blockOffset + head.used),
                   block.bytes().subspan(static_cast<size_t>(head.used), added)))
    return PostingCursor::Append::Refused;
  // The head's counters change only after the write succeeded, so a failed write leaves the head
  // describing the old list.
  head.used = cursor.used();
  head.lastId = cursor.lastId();
  return result;
}

PostingCursor::Append PostingHeap::insert(WordHead& head, BVlist::Block& block, int32_t id) {
  // The list is read whole, the id put in its place and the list coded
  // again: the difference after it shrinks, its own is new. Rare (a folder
  // given its words again), so the cost of a rewrite does not matter.
  std::vector<int32_t> ids;
  PostingCursor cursor;
  cursor.attach(block.bytes(), head.used, head.lastId);
  int32_t previous = 0;
  while (!cursor.atEnd()) {
    const int32_t next = cursor.next();
    // Ids must rise strictly; only the first may equal the starting 0.
    if (next < previous || (ids.size() > 0 && next == previous)) return PostingCursor::Append::Damaged;
    ids.push_back(previous = next);
  }
  // A list whose decoded tail differs from the head's lastId is treated as damaged rather than
  // rewritten.
  if (ids.empty() || ids.back() != head.lastId) return PostingCursor::Append::Damaged;
  const auto place = std::lower_bound(ids.begin(), ids.end(), id);
  if (place != ids.end() && *place == id) return PostingCursor::Append::Stored;
  ids.insert(place, id);
  std::vector<uint8_t> coded;
  coded.reserve(static_cast<size_t>(head.used) + PackedNumber::kMaxBytes);
  previous = 0;
  for (const int32_t each : ids) {
    uint8_t code[PackedNumber::kMaxBytes];
    // Inserting 7 into 5, 9 recodes the differences as 5, 2, 2.
    const size_t length = PackedNumber::encode(static_cast<uint32_t>(each - previous), code);
    if (length == 0) return PostingCursor::Append::Refused;
    coded.insert(coded.end(), code, code + length);
    previous = each;
  }
  // The same rule as PostingCursor::append: the recoded list must leave the block's last byte
  // unused.
  if (coded.size() >= block.bytes().size()) return PostingCursor::Append::NoRoom;
  std::copy(coded.begin(), coded.end(), block.bytes().begin());
  // The whole block is written, so bytes past the new end keep whatever they held; head.lastId
  // stays, since the inserted id is below it.
  if (!heap_.write(static_cast<uint32_t>(head.blockOffset), block.bytes())) return PostingCursor::Append::Refused;
  head.used = static_cast<int32_t>(coded.size());
  return PostingCursor::Append::Stored;
}

uint32_t SpareBlocks::take(uint32_t size) {
  const auto found = bySize_.find(size);
  // Only an exact size matches; the offset put there most recently is handed out first.
  if (found == bySize_.end() || found->second.empty()) return 0;
  const uint32_t offset = found->second.back();
  found->second.pop_back();
  return offset;
}

uint32_t PostingHeap::allocateBlock(uint32_t size) {
  if (spares_)
    if (const uint32_t spare = spares_->take(size)) return spare;
  return heap_.allocate(size);
}

void PostingHeap::releaseBlock(uint32_t offset, uint32_t size) {
  if (spares_)
    spares_->put(offset, size);
  else
    heap_.free(offset, size);
}

uint32_t PostingHeap::growBlock(const WordHead& head, uint32_t newSize) {
  if (head.blockOffset <= 0 || head.allocated <= 0) return 0;
  const auto offset = static_cast<uint32_t>(head.blockOffset);
  const auto allocated = static_cast<uint32_t>(head.allocated);
  // Without spares the heap moves the block itself, and shrinking is left to it.
  if (!spares_) return heap_.reallocate(nullptr, offset, allocated, newSize);
  // With spares a smaller block is refused, since spare sizes follow the growth ladder.
  if (newSize < allocated) return 0;
  BVlist::Block old = heap_.read(offset, allocated);
  if (!old) return 0;
  // Allocation never moves the heap's bytes: the old block stays readable.
  const uint32_t moved = allocateBlock(newSize);
  if (moved == 0) return 0;
  if (!heap_.write(moved, old.bytes())) {
    // When the copy fails, the new block goes back and the old one stays in use.
    releaseBlock(moved, newSize);
    return 0;
  }
  // The old block is released only after its bytes reached the new one.
  releaseBlock(offset, allocated);
  return moved;
}

bool PostingHeap::attach(const WordHead& head, BVlist::Block* block, PostingCursor* cursor) {
  // Detaching first means a failed attach leaves the cursor empty instead of on a stale block.
  cursor->detach();
  if (head.blockOffset <= 0 || head.allocated <= 0) return false;
  *block = heap_.read(static_cast<uint32_t>(head.blockOffset), static_cast<uint32_t>(head.allocated));
  if (!*block) return false;
  cursor->attach(block->bytes(), head.used, head.lastId);
  return true;
}

uint32_t PostingHeap::grownSize(uint32_t allocated, int filesInList, int filesDone) {
  uint64_t size;
  if (filesDone > 0 && filesDone < filesInList)
    size = static_cast<uint64_t>(std::trunc(double(allocated) * double(filesInList) / double(filesDone))) + 100;
  else
    size = uint64_t{allocated} * 7 / 4 + 4;
  // The result never exceeds the largest block BVlist allows.
  return static_cast<uint32_t>(std::min<uint64_t>(size, BVlist::kMaxSize));
}
