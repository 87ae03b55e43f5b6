// StringTable: the table of variable-length entries of an index file: an
// array of entry offsets followed by a text area into which entries are
// appended. Entries are never moved one by one and never removed; a deleted
// entry only has its first two bytes set to 0.
//
// Layout at the base offset (little-endian u32 words, offsets relative to
// the table): capacity, count, next text position, text end (the offset of
// the table's last byte); then `capacity` entry offsets; then the text area.
//
// Two kinds of entries are kept: plain texts (the word list) and chained
// entries (the file names): a PackedNumber delta back to the parent entry,
// then one path component and its NUL. A delta of 0 or of the entry's own
// index ends the chain.
//
// Like HashIndex, a table is worked on disk or as an image loaded whole.
// Entry offsets and deltas come from the file and are checked wherever they
// are used, so a damaged table never leads outside itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/store/hash_index.h"
#include "index/store/section_image.h"
#include "wlib/int64value.h"

class StringTable : private SectionImage {
 public:
  using SectionImage::followMove;
  using SectionImage::imageBytes;
  static constexpr uint32_t kHeaderSize = 16;

  StringTable() = default;
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  // Writes an empty table; returns its end offset, or 0 on a write failure
  // or sizes beyond the format.
  static FilePos create(int fd, FilePos base, uint32_t capacity, uint32_t textBytes);

  // Opens the table at `base`; the header must describe a table that ends
  // at or before `sectionEnd` (0: the end of the file), and a loaded table's
  // entry offsets must lie in its text. On refusal the reason goes to
  // `error` and the table stays closed.
  bool open(int fd, FilePos base, bool load, FilePos sectionEnd = FilePos(), std::string* error = nullptr);

  // Appends an entry of `length` bytes (0: the text and its NUL); returns
  // its index, or -1 when the table is full or a write fails.
  int add(const void* bytes, uint32_t length = 0);
  // Appends a chained entry below `parent`; its index or -1.
  int addChild(int parent, const char* name);
  // Takes back the entry added last, for an addition its caller could not
  // complete: its bytes and offset are zero again and the next entry takes
  // its place. False when there is none or a write fails.
  bool removeLast();

  // Copies entry bytes up to and including its NUL into the buffer, which
  // is always terminated; null for an index at or beyond the count.
  char* get(int index, char* buffer, size_t size) const;
  // The text of an entry of a table held in memory, without copying (empty
  // for an index out of range or a table on disk).
  std::string_view text(int index) const;
  // The name of a chained entry (its text behind the delta to its parent);
  // empty for an index out of range or a damaged entry. A table on disk
  // reads at most `longest` bytes of it.
  std::string childName(int index, size_t longest = 2100) const;
  // Rebuilds the path of a chained entry at the end of the buffer and
  // returns its first character; null for an index out of range, a damaged
  // chain or a path that does not fit.
  char* getPath(int index, char* buffer, size_t size) const;
  bool setByte(int index, uint8_t byte, uint32_t position);
  // The byte at `position` of an entry; false when it cannot be read.
  bool getByte(int index, uint32_t position, uint8_t* byte) const;

  // Orders the entry offsets by their texts (byte order; in memory only).
  void sort();
  // In a sorted table, the first entry that begins with `text`; -1 if none.
  int findPrefix(const char* text) const;

  // Enlarge or shrink a table held in memory (see the .cpp).
  uint32_t grow(uint32_t moreEntries, uint32_t moreTextBytes);
  uint32_t compact(uint32_t spareEntries, uint32_t spareTextBytes);

  void statistics(uint32_t* capacity, uint32_t* count, uint32_t* freeEntries, double* percentTextUsed,
                  Int64Value* tableSize, uint32_t* freeTextBytes) const;

  // Writes what changed; without `keepOpen` the table is then closed.
  // False when a write failed.
  bool writeBack(bool keepOpen);
  bool close() { return writeBack(false); }
  bool flush() { return writeBack(true); }
  // Writes the whole image of a table held in memory at `newBase` of `fd`
  // (another file, or another place) and closes the table; the place it
  // was read from is left as it is. False when it is not in memory or the
  // write failed.
  bool closeAt(int fd, FilePos newBase);
  void discard();

  int count() const { return static_cast<int>(count_); }
  uint32_t capacity() const { return capacity_; }
  bool isOpen() const { return fd_ >= 0; }
  bool isInMemory() const { return inMemory_; }
  bool isDirty() const { return dirty(); }
  static uint32_t headerSize() { return kHeaderSize; }
  FilePos base() const { return base_; }
  uint64_t tableSize() const { return uint64_t{textEnd_} + 1; }

 private:
  uint64_t textStart() const { return kHeaderSize + uint64_t{4} * capacity_; }
  // The entry's bytes from its start to the end of the table (in memory) or
  // to the end of `scratch` (on disk); empty when the offset is damaged.
  std::span<const uint8_t> rawEntry(uint32_t index, std::span<uint8_t> scratch) const;
  uint32_t offsetAt(uint32_t index) const;  // in memory
  void setOffsetAt(uint32_t index, uint32_t offset);
  void storeHeader(uint8_t* out) const;
  void reset();

  uint32_t capacity_ = 0, count_ = 0, next_ = 0, textEnd_ = 0;
};

// The match callback of the file-name hash: nonzero when the path of entry
// `slotValue` of the StringTable `table` is the key's text, or, for a key
// without a TAB, the path's text before its TAB.
int compareFileNameEntry(uint32_t slotValue, const HashKey& key, void* table);
