/*
 * Keeps a fixed-size hash table of small values, either in place in the index file through
 * positioned reads and writes or as an image held in memory and written back when changed. create
 * lays an empty table into a file, createInMemory builds the same bytes in an image, and open
 * checks a stored header and can load the table. Every search, insertion and count goes through
 * lookupHashed, which probes linearly through slotAt and storeAt; these two pick the image or the
 * file by inMemory_. multiplySlots enlarges an image in place by taking values out and inserting
 * them again through lookupHashed. flush and closeAt write a changed image back.
 */
#include "index/store/hash_index.h"

#include <cinttypes>
#include <vector>

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"
#include "wlib/crc32.h"

using filebytes::loadU16;
using filebytes::loadU64;

namespace {

// Little-endian: for size 2 and the bytes 0x34 0x12 the loop yields 0x1234.
uint32_t loadValue(const uint8_t* p, uint16_t size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Only the low `size` bytes are written; higher bits of v are dropped.
void storeValue(uint8_t* p, uint16_t size, uint32_t v) {
  for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Eight bytes of count, then two of slot size: the ten bytes of kHeaderSize.
void encodeHeader(uint8_t* out, uint64_t slotCount, uint16_t slotSize) {
  filebytes::storeU64(out, slotCount);
  filebytes::storeU16(out + 8, slotSize);
}

}  // namespace

FilePos HashIndex::create(int fd, FilePos base, uint16_t slotSize, Int64Value slotCount) {
  const uint64_t count = slotCount.U64();
  // A file table may hold up to 2^40 slots, while one in memory may hold only 2^32.
  if (slotSize < 1 || slotSize > 4 || count > (uint64_t{1} << 40)) {
    reportIndexError(__LINE__, "hash table: slot size or count out of range");
    return FilePos();
  }
  // For example, 1000 slots of 2 bytes make 10 + 2000 = 2010 bytes.
  const uint64_t size = kHeaderSize + count * slotSize;
  uint8_t header[kHeaderSize];
  encodeHeader(header, count, slotSize);
  // The whole range is filled with 0xFF first, so every slot starts empty; the header then
  // overwrites the first ten bytes, and a sync makes the table durable before its end is returned.
  if (!filebytes::extendTo(fd, base.U64() + size) || !filebytes::fill(fd, base.U64(), 0xFF, size) ||
      !filebytes::writeAt(fd, base.U64(), header, sizeof header) || !filebytes::sync(fd)) {
    reportIndexError(__LINE__, "hash table: cannot write the new table");
    return FilePos();
  }
  return FilePos::fromU64(base.U64() + size);
}

bool HashIndex::createInMemory(uint16_t slotSize, Int64Value slotCount, HashMatchFn match, void* data) {
  const uint64_t count = slotCount.U64();
  if (slotSize < 1 || slotSize > 4 || count > (uint64_t{1} << 32)) return false;
  reset();
  slotSize_ = slotSize;
  slotCount_ = count;
  match_ = match;
  matchData_ = data;
  // All bytes start as 0xFF (every slot empty), and the header is written over the start.
  resizeImage(tableBytes(), 0xFF);
  encodeHeader(image_.data(), count, slotSize);
  inMemory_ = true;
  // The whole image counts as changed, so the first write back writes all of it.
  markAllChanged();  // not yet written anywhere
  return true;
}

bool HashIndex::open(int fd, FilePos base, HashMatchFn match, void* data, int longestKeyLength, bool load,
                     FilePos sectionEnd, std::string* error) {
  Opening opening(*this, [this] { reset(); }, "hash table", error);
  uint8_t header[kHeaderSize];
  if (!opening.readHeader(fd, base, header, sizeof header)) return false;
  const uint64_t count = loadU64(header);
  const uint16_t size = loadU16(header + 8);
  if (size < 1 || size > 4) return opening.refuse("a hash table has a slot size other than 1 to 4");
  const uint64_t end = Opening::placeEnd(fd, sectionEnd);
  // The count is compared by division so that count * size cannot overflow: with 100 bytes of room
  // after the header and 4-byte slots, at most 25 slots fit.
  if (end < base.U64() + kHeaderSize || count > (end - base.U64() - kHeaderSize) / size)
    return opening.refuse("a hash table's slot count does not fit its place in the file");
  slotSize_ = size;
  slotCount_ = count;
  base_ = base;
  match_ = match;
  matchData_ = data;
  longestKeyLength_ = longestKeyLength;
  if (load && !opening.load(fd, base, tableBytes())) return false;
  // fd_ is set last, so isOpen stays false unless every check and the load succeeded.
  fd_ = fd;
  return true;
}

// `position` is relative to the table's base and already includes the header.
bool HashIndex::slotAt(uint64_t position, uint32_t* value) const {
  if (inMemory_) {
    *value = loadValue(image_.data() + position, slotSize_);
    return true;
  }
  uint8_t bytes[4];
  if (!filebytes::readAt(fd_, base_.U64() + position, bytes, slotSize_) &&
      !filebytes::readAt(fd_, base_.U64() + position, bytes, slotSize_)) {  // read twice, as a retry
    reportIndexError(__LINE__, "hash table: cannot read a slot");
    return false;
  }
  *value = loadValue(bytes, slotSize_);
  return true;
}

bool HashIndex::storeAt(uint64_t position, uint32_t value) {
  if (inMemory_) {
    storeValue(image_.data() + position, slotSize_, value);
    // Only the bytes of this slot are marked changed.
    markChanged(static_cast<size_t>(position), slotSize_);
    return true;
  }
  uint8_t bytes[4];
  storeValue(bytes, slotSize_, value);
  if (!filebytes::writeAt(fd_, base_.U64() + position, bytes, slotSize_)) {
    reportIndexError(__LINE__, "hash table: cannot write a slot");
    return false;
  }
  return true;
}

int HashIndex::lookup(HashKey& key, int mode, HashMatchFn match, void* data) {
  // A key without text is hashed as the empty string.
  return lookupHashed(StringCrc32(key.text ? key.text : ""), key, mode, match, data);
}

int HashIndex::lookupHashed(uint32_t crc, HashKey& key, int mode, HashMatchFn match, void* data) {
  // A closed table or an unknown mode finds nothing.
  if ((!inMemory_ && fd_ < 0) || mode < Insert || mode > FindOrInsert) return 0;
  const bool inserting = mode == Insert || mode == FindOrInsert;
  if (slotCount_ == 0) return inserting ? kFailed : 0;  // a table without slots is always full
  const uint32_t empty = emptyValue();
  // A value is kept in its low slot-size bytes; the empty pattern cannot be.
  const uint32_t stored = key.value & empty;
  if (inserting && stored == empty) return kFailed;

  const uint64_t home = crc % slotCount_;
  uint64_t position = kHeaderSize + home * slotSize_;
  // The wrap limit subtracts 4 whatever the slot size: stored tables depend
  // on this probe order (the last 2-byte slot is only reached from home).
  const uint64_t wrapLimit = tableBytes() - 4;
  int matches = 0;
  uint32_t lastValue = 0;
  bool foundEmpty = false;
  // At most slotCount_ slots are visited, which bounds a probe through a full table.
  for (uint64_t visited = 0; visited < slotCount_; ++visited) {
    uint32_t value;
    if (!slotAt(position, &value)) return inserting ? kFailed : matches;
    // Slots are never emptied, so a run of a key never spans an empty slot, and the first empty
    // slot ends the search.
    if (value == empty) {
      foundEmpty = true;
      break;
    }
    lastValue = value;
    if (mode == Insert) {
      // Insert compares the values themselves; a value already present returns 1 without a second
      // copy.
      if (value == stored) return 1;
    } else if (!match || match(value, key, data)) {
      ++matches;
      // Find and FindOrInsert stop at the first match, so lastValue is that match; Count goes on
      // to the first empty slot.
      if (mode != Count) break;
    }
    position += slotSize_;
    // With 5 slots of 2 bytes the table is 20 bytes and the limit 16: slots start at 10, 12, 14,
    // 16 and 18, and after 16 the probe goes back to 10.
    if (position > wrapLimit) position = kHeaderSize;
  }
  if (matches > 0) {
    key.value = lastValue;
    return matches;
  }
  if (!inserting) return 0;
  // The loop visited every slot without meeting an empty one.
  if (!foundEmpty) {
    std::fputs("??hash table full\n", stderr);
    return kFailed;
  }
  // The loop broke on the empty slot, so `position` is where the value goes.
  return storeAt(position, stored) ? 1 : kFailed;
}

bool HashIndex::multiplySlots(uint64_t factor, KeyCrcFn crcOf, void* data) {
  // The new slot count may not exceed 2^32.
  if (!inMemory_ || slotSize_ != 4 || factor == 0 || slotCount_ > (uint64_t{1} << 32) / factor) return false;
  if (factor == 1) return true;
  const uint64_t oldCount = slotCount_;
  const uint32_t empty = emptyValue();
  // The old slots keep their bytes at the start of the image; the slots added behind them start as
  // 0xFF.
  resizeImage(kHeaderSize + oldCount * factor * slotSize_, 0xFF);
  // The new count is set before any value is inserted again, so that lookupHashed takes the home
  // slot modulo the new count: with 8 slots and a factor of 2, CRC 13 moves from home 5 to home
  // 13.
  slotCount_ = oldCount * factor;
  encodeHeader(image_.data(), slotCount_, slotSize_);
  markAllChanged();
  uint8_t* const slots = image_.data() + kHeaderSize;
  // Emptying the slot lets a value inserted again land back in it.
  const auto take = [&](uint64_t slot) {
    const uint32_t value = loadValue(slots + slot * 4, 4);
    storeValue(slots + slot * 4, 4, empty);
    return value;
  };
  const auto put = [&](uint32_t value) {
    uint32_t crc = 0;
    // A value whose key is gone is dropped, and dropping counts as success.
    if (!crcOf(value, &crc, data)) return true;
    HashKey key;
    key.value = value;
    return lookupHashed(crc, key, Insert, nullptr, nullptr) == 1;
  };
  // The values before the first empty slot may belong to a run that wrapped
  // round from the end: they are taken out first and put back last. Every
  // other value lies at or after its home, with no empty slot between, so
  // that walking the old slots in order, each taken out and put back,
  // leaves it at or before its old slot or in the new slots above: no run
  // that a value put back relies on is broken by a later one taken out.
  std::vector<uint32_t> wrapped;
  uint64_t slot = 0;
  // The leading run, up to the first empty old slot, is held aside.
  for (; slot < oldCount && loadValue(slots + slot * 4, 4) != empty; ++slot) wrapped.push_back(take(slot));
  for (; slot < oldCount; ++slot) {
    if (loadValue(slots + slot * 4, 4) == empty) continue;
    if (!put(take(slot))) return false;
  }
  for (const uint32_t value : wrapped)
    if (!put(value)) return false;
  return true;
}

uint32_t HashIndex::readSlot(Int64Value slot) const {
  uint32_t value = 0xFFFFFFFFu;
  if (slot.U64() >= slotCount_ || !slotAt(kHeaderSize + slot.U64() * slotSize_, &value)) return emptyValue();
  return value;
}

void HashIndex::statistics(Int64Value* slotCount, Int64Value* used, Int64Value* free, double* percentUsed,
                           Int64Value* tableSize) const {
  if (slotCount) *slotCount = Int64Value::fromU64(slotCount_);
  if (tableSize) *tableSize = Int64Value::fromU64(tableBytes());
  // Counting the used slots reads every slot, so the count is skipped when nobody asks for it.
  if (!used && !free && !percentUsed) return;
  uint64_t usedSlots = 0;
  const uint32_t empty = emptyValue();
  for (uint64_t i = 0; i < slotCount_; ++i)
    if (readSlot(Int64Value::fromU64(i)) != empty) ++usedSlots;
  if (used) *used = Int64Value::fromU64(usedSlots);
  if (free) *free = Int64Value::fromU64(slotCount_ - usedSlots);
  // A table without slots reports 0 percent.
  if (percentUsed) *percentUsed = slotCount_ ? double(usedSlots) / double(slotCount_) * 100.0 : 0.0;
}

bool HashIndex::validate(FILE* report, uint32_t lowest, uint32_t highest, Int64Value expected) const {
  const uint32_t empty = emptyValue();
  uint64_t emptySlots = 0;
  bool outOfRange = false;
  for (uint64_t i = 0; i < slotCount_; ++i) {
    const uint32_t value = readSlot(Int64Value::fromU64(i));
    if (value == empty) {
      ++emptySlots;
    } else if (value < lowest || value > highest) {
      // Only the first value out of range is written to the report.
      if (!outOfRange && report)
        std::fprintf(report, "BVindex not valid: %d <= %d <= %d\n", static_cast<int>(lowest),
                     static_cast<int>(value), static_cast<int>(highest));
      outOfRange = true;
    }
  }
  const uint64_t used = slotCount_ - emptySlots;
  // An expected count of 0 turns the count check off.
  if (expected.U64() != 0 && expected.U64() != used && report)
    std::fprintf(report, "BVindex used: %s vs %s\n", expected.Format().c_str(),
                 Int64Value::fromU64(used).Format().c_str());
  return outOfRange;
}

bool HashIndex::flush() { return writeImageBack("hash table: cannot write the table back"); }

FilePos HashIndex::closeAt(int fd, FilePos newBase) {
  const bool written = writeBackAtClose(fd, newBase, [this] { return flush(); });
  // The end offset is taken before reset clears the slot count.
  const FilePos end = FilePos::fromU64(base_.U64() + tableBytes());
  reset();
  return written ? end : FilePos();
}

void HashIndex::discard() { reset(); }

void HashIndex::relocate(FilePos newBase) {
  base_ = newBase;
  // Everything is marked changed so that the next write back puts the whole image at the new base.
  markAllChanged();
}

void HashIndex::reset() { releaseImage(); }
