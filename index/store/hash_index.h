// HashIndex: the fixed-size hash table of an index file. It maps a text key
// to small numeric values (ids of entries in other tables of the same file);
// it stores only the values, never the keys. A key's StringCrc32 picks the
// home slot, probing is linear, and whether a stored value belongs to the key
// is decided by the value itself or by a match callback.
//
// Layout at the table's base offset (little-endian):
//   u64 slot count, u16 slot size (1 to 4), then the slots.
// A slot of all 0xFF bytes is empty; slots are never emptied again.
//
// A table is worked either in place on disk (positioned reads and writes on
// the index file) or as an image loaded whole into memory and written back
// when dirty. The table does not own the file descriptor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "index/store/section_image.h"
#include "wlib/int64value.h"

struct HashKey {
  const char* text = nullptr;  // only its StringCrc32 is used by the table
  uint32_t value = 0;          // in: the value to insert; out: the value found
};

// Nonzero when the slot value belongs to the key.
using HashMatchFn = int (*)(uint32_t slotValue, const HashKey& key, void* data);

class HashIndex : private SectionImage {
 public:
  using SectionImage::followMove;
  using SectionImage::imageBytes;
  enum Mode { Insert = 1, Find = 2, Count = 3, FindOrInsert = 4 };
  // The result of a lookup that could not be carried out: an insertion into
  // a full table, a value the slot size cannot hold, or a failed write.
  static constexpr int kFailed = -1;
  static constexpr uint32_t kHeaderSize = 10;

  HashIndex() = default;
  HashIndex(const HashIndex&) = delete;
  HashIndex& operator=(const HashIndex&) = delete;

  // Writes an empty table at `base`; returns its end offset, or 0 when the
  // slot size is not 1 to 4 or a write fails. A table may have no slots.
  static FilePos create(int fd, FilePos base, uint16_t slotSize, Int64Value slotCount);

  // A table held only in memory; it gets its place in a file on closeAt.
  bool createInMemory(uint16_t slotSize, Int64Value slotCount, HashMatchFn match, void* data);

  // Opens the table at `base`. Everything read is checked: the slot size
  // must be 1 to 4 and the table must end at or
  // before `sectionEnd` (0: the end of the file). On refusal the reason goes
  // to `error` and the table stays closed.
  bool open(int fd, FilePos base, HashMatchFn match, void* data, int longestKeyLength, bool load,
            FilePos sectionEnd = FilePos(), std::string* error = nullptr);

  // Searches, inserts or counts as `mode` says (see Mode). Insert and Find
  // return 1; Find returns 1 with key.value set, or 0; Count returns the
  // number of matching slots; FindOrInsert returns 1 both when it finds and
  // when it inserts. A full table gives 0 to Find, the matches seen to
  // Count and kFailed to Insert and FindOrInsert.
  int lookup(HashKey& key, int mode) { return lookup(key, mode, match_, matchData_); }
  // The same with a match callback and data of the caller's own, so that
  // threads that share the table never share a callback's state.
  int lookup(HashKey& key, int mode, HashMatchFn match, void* data);
  // The same for a key whose StringCrc32 the caller has already taken.
  int lookupHashed(uint32_t crc, HashKey& key, int mode, HashMatchFn match, void* data);

  // Multiplies the slot count of a table of 4-byte slots held in memory by
  // `factor` where it lies, in one walk: a key's home slot is its CRC
  // modulo the slot count, so each value moves to its old home or to one
  // that many old counts above it. `crcOf` gives the CRC of a value's key,
  // or false to drop the value (its key is gone). No second table is made;
  // the image is marked changed whole. False when the table is not in
  // memory, its slots are not 4 bytes or an insertion failed.
  using KeyCrcFn = bool (*)(uint32_t value, uint32_t* crc, void* data);
  bool multiplySlots(uint64_t factor, KeyCrcFn crcOf, void* data);

  // The value bytes of slot i (all 0xFF when empty or unreadable).
  uint32_t readSlot(Int64Value slot) const;

  void statistics(Int64Value* slotCount, Int64Value* used, Int64Value* free, double* percentUsed,
                  Int64Value* tableSize) const;
  // True when a used slot holds a value outside [lowest, highest]; writes
  // the first such slot, and a used count that differs from `expected`
  // (when not 0), to `report`.
  bool validate(FILE* report, uint32_t lowest, uint32_t highest, Int64Value expected) const;

  // Writes a dirty image back at the base offset; false when that fails.
  bool flush();
  // Closes the table, first writing a dirty image (to `fd` and `newBase`
  // when given: -1 and 0 keep them). Returns the end offset, or 0 when the
  // image could not be written.
  FilePos closeAt(int fd, FilePos newBase);
  FilePos close() { return closeAt(-1, FilePos()); }
  void discard();
  void relocate(FilePos newBase);

  bool isOpen() const { return fd_ >= 0; }
  bool isInMemory() const { return inMemory_; }
  Int64Value slotCount() const { return Int64Value::fromU64(slotCount_); }
  uint16_t slotSize() const { return slotSize_; }
  uint32_t tableSize() const { return static_cast<uint32_t>(tableBytes()); }
  bool isDirty() const { return dirty(); }
  // Dirty: the whole table is to be written back; clean: the table and the
  // file agree.
  void setDirty(bool changed) {
    if (changed)
      markAllChanged();
    else
      markWrittenBack();
  }
  static uint32_t headerSize() { return kHeaderSize; }
  FilePos base() const { return base_; }
  HashMatchFn matchFn() const { return match_; }
  void* matchData() const { return matchData_; }
  void setMatch(HashMatchFn match, void* data) {
    match_ = match;
    matchData_ = data;
  }
  int longestKeyLength() const { return longestKeyLength_; }

 private:
  uint64_t tableBytes() const { return kHeaderSize + slotCount_ * slotSize_; }
  uint32_t emptyValue() const { return slotSize_ >= 4 ? 0xFFFFFFFFu : (1u << (8 * slotSize_)) - 1; }
  // The slot value at `position` (relative to the table); false when it
  // cannot be read.
  bool slotAt(uint64_t position, uint32_t* value) const;
  bool storeAt(uint64_t position, uint32_t value);
  void reset();

  HashMatchFn match_ = nullptr;
  void* matchData_ = nullptr;
  uint16_t slotSize_ = 0;
  uint64_t slotCount_ = 0;
  int longestKeyLength_ = 0;
};
