/*
 * Implements StringTable over a file descriptor, or over a whole image held in memory by
 * SectionImage. open reads and checks the 16-byte header and, when loading, every entry offset;
 * create writes an empty, zero-filled table. add appends entries at next_, and addChild puts a
 * PackedNumber delta back to the parent in front. Entries are read back through rawEntry, which
 * takes the offset from the image or reads it from disk into caller scratch. Changes in memory are
 * recorded with markChanged and written by writeBack or closeAt; on disk, entry bytes are written
 * at once but only counted once writeBack writes the header.
 */
#include "index/store/string_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"
#include "index/store/packed_number.h"

using filebytes::loadU32;
using filebytes::storeU32;

namespace {

// Also sizes the stack scratch of addChild and getPath and the path buffer of
// compareFileNameEntry.
constexpr size_t kPathBuffer = 2100;  // the longest path a file-name entry rebuilds

// Takes the bytes up to the first NUL, or all of them when there is none; the view points into
// raw's storage and lives only as long as it does.
std::string_view textOf(std::span<const uint8_t> raw) {
  if (raw.empty()) return {};
  const auto* p = reinterpret_cast<const char*>(raw.data());
  return {p, strnlen(p, raw.size())};
}

}  // namespace

// Example: capacity 100 and textBytes 1000 give a text start of 16+400=416 and a size of 1416. The
// header stores count 0, next 416 and text end 1415, and the function returns base+1416.
FilePos StringTable::create(int fd, FilePos base, uint32_t capacity, uint32_t textBytes) {
  const uint64_t start = kHeaderSize + uint64_t{4} * capacity;
  const uint64_t size = start + textBytes;
  // Offsets inside the table are u32 words, so the whole table must fit in 32 bits.
  if (size > UINT32_MAX) {
    reportIndexError(__LINE__, "string table: sizes beyond the table format");
    return FilePos();
  }
  uint8_t header[kHeaderSize];
  storeU32(header, capacity);
  storeU32(header + 4, 0);
  storeU32(header + 8, static_cast<uint32_t>(start));
  storeU32(header + 12, static_cast<uint32_t>(size - 1));
  // The file is extended and the whole table zeroed before the header goes in, then synced, so
  // free text starts out as zero bytes.
  if (!filebytes::extendTo(fd, base.U64() + size) || !filebytes::fill(fd, base.U64(), 0, size) ||
      !filebytes::writeAt(fd, base.U64(), header, sizeof header) || !filebytes::sync(fd)) {
    reportIndexError(__LINE__, "string table: cannot write the new table");
    return FilePos();
  }
  return FilePos::fromU64(base.U64() + size);
}

bool StringTable::open(int fd, FilePos base, bool load, FilePos sectionEnd, std::string* error) {
  // Opening calls reset on any refusal, so a failed open keeps no image. fd_ is set only at the
  // end, which keeps isOpen false until every check has passed.
  Opening opening(*this, [this] { reset(); }, "string table", error);
  uint8_t header[kHeaderSize];
  if (!opening.readHeader(fd, base, header, sizeof header)) return false;
  // The checks below require a count within the capacity and within int range (indices come back
  // as int), a next position between the text start and one past the text end, and a table that
  // ends before sectionEnd.
  capacity_ = loadU32(header);
  count_ = loadU32(header + 4);
  next_ = loadU32(header + 8);
  textEnd_ = loadU32(header + 12);
  if (count_ > capacity_ || count_ > INT32_MAX || next_ < textStart() || next_ > uint64_t{textEnd_} + 1 ||
      base.U64() + tableSize() > Opening::placeEnd(fd, sectionEnd))
    return opening.refuse("a string table's header does not describe a table in its place");
  base_ = base;
  if (load) {
    if (!opening.load(fd, base, tableSize())) return false;
    // Only a loaded table has every offset checked here; a table worked on disk checks each offset
    // in rawEntry, setByte and removeLast when it reads it.
    for (uint32_t i = 0; i < count_; ++i) {
      const uint32_t offset = offsetAt(i);
      if (offset < textStart() || offset >= next_) return opening.refuse("a string table entry lies outside its text");
    }
  }
  fd_ = fd;
  return true;
}

// Slot i follows the header, so index 3 is at bytes 28 to 31. There is no bound check: callers
// pass an index below capacity_.
uint32_t StringTable::offsetAt(uint32_t index) const { return loadU32(image_.data() + kHeaderSize + 4 * index); }

void StringTable::setOffsetAt(uint32_t index, uint32_t offset) {
  storeU32(image_.data() + kHeaderSize + 4 * index, offset);
  // Records the slot's 4 bytes as changed for the next write-back.
  markChanged(kHeaderSize + size_t{4} * index, 4);
}

// In memory, the span runs from the entry to the end of the image, so callers find the entry's end
// by its NUL. On disk, it is at most scratch.size() bytes, clipped at the table end, and shorter
// when the read stops early; an empty scratch gives an empty span.
std::span<const uint8_t> StringTable::rawEntry(uint32_t index, std::span<uint8_t> scratch) const {
  if (index >= count_) return {};
  uint32_t offset;
  if (inMemory_) {
    offset = offsetAt(index);
  } else {
    uint8_t word[4];
    // fd_ below 0 means the table is closed.
    if (fd_ < 0 || !filebytes::readAt(fd_, base_.U64() + kHeaderSize + 4 * uint64_t{index}, word, 4)) return {};
    offset = loadU32(word);
  }
  // An offset outside the text area gives an empty span instead of a read outside the table.
  if (offset < textStart() || offset > textEnd_) return {};
  if (inMemory_) return std::as_const(image_).bytes().subspan(offset);
  // tableSize() - offset is at least 1 here, because offset <= textEnd_.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(scratch.size(), tableSize() - offset));
  const size_t got = filebytes::readUpTo(fd_, base_.U64() + offset, scratch.data(), wanted);
  return scratch.first(got);
}

int StringTable::add(const void* bytes, uint32_t length) {
  if (count_ >= capacity_ || (!inMemory_ && fd_ < 0)) return -1;
  // With length 0 the NUL is included, so "abc" stores 4 bytes.
  if (length == 0) length = static_cast<uint32_t>(std::strlen(static_cast<const char*>(bytes))) + 1;
  // The entry must end strictly below textEnd_: with next_ 1000 and textEnd_ 1415, at most 414
  // bytes fit.
  if (uint64_t{next_} + length >= textEnd_) return -1;
  markTouched();
  if (inMemory_) {
    setOffsetAt(count_, next_);
    std::memcpy(image_.data() + next_, bytes, length);
    markChanged(next_, length);
  } else {
    // The entry is synced with the header that counts it (writeBack):
    // before that it is not part of the table.
    uint8_t word[4];
    storeU32(word, next_);
    if (!filebytes::writeAt(fd_, base_.U64() + kHeaderSize + 4 * uint64_t{count_}, word, 4) ||
        !filebytes::writeAt(fd_, base_.U64() + next_, bytes, length)) {
      reportIndexError(__LINE__, "string table: cannot write an entry");
      return -1;
    }
  }
  next_ += length;
  // The entry's index is the count before the addition.
  return static_cast<int>(count_++);
}

// Entries are appended in order, so the last one's bytes run from its offset to next_. Zeroing
// them and its slot, then moving next_ back to that offset, lets the next add reuse exactly that
// space.
bool StringTable::removeLast() {
  if (count_ == 0 || (!inMemory_ && fd_ < 0)) return false;
  const uint32_t last = count_ - 1;
  const uint64_t slot = kHeaderSize + uint64_t{4} * last;
  uint32_t offset;
  if (inMemory_) {
    offset = offsetAt(last);
  } else {
    uint8_t word[4];
    if (!filebytes::readAt(fd_, base_.U64() + slot, word, 4)) return false;
    offset = loadU32(word);
  }
  // A damaged offset leaves everything unchanged.
  if (offset < textStart() || offset > next_) return false;
  markTouched();
  if (inMemory_) {
    std::memset(image_.data() + offset, 0, next_ - offset);
    markChanged(offset, next_ - offset);
    setOffsetAt(last, 0);
  } else if (!filebytes::fill(fd_, base_.U64() + offset, 0, next_ - offset) ||
             !filebytes::fill(fd_, base_.U64() + slot, 0, 4)) {
    reportIndexError(__LINE__, "string table: cannot take an entry back");
    return false;
  }
  next_ = offset;
  count_ = last;
  return true;
}

// Stores the PackedNumber of count_ - parent, then the name and its NUL. Example: parent 7 with
// count_ 12 stores delta 5, which getPath later follows from 12 back to 7. Parent 0 is accepted
// even in an empty table; the delta then equals the new index, and that ends the chain.
int StringTable::addChild(int parent, const char* name) {
  const size_t nameLength = std::strlen(name);
  // A fixed allowance of 5 bytes gives an early refusal here; add checks the exact length again.
  if (count_ >= capacity_ || uint64_t{next_} + nameLength + 5 >= textEnd_) return -1;
  if (parent < 0 || (parent != 0 && static_cast<uint32_t>(parent) >= count_)) return -1;
  uint8_t code[PackedNumber::kMaxBytes];
  const size_t codeLength = PackedNumber::encode(count_ - static_cast<uint32_t>(parent), code);
  // A code length of 0 means the delta could not be encoded.
  if (codeLength == 0) return -1;
  // The entry is built on the stack unless the name is longer than any path.
  uint8_t local[kPathBuffer + PackedNumber::kMaxBytes + 1];
  std::vector<uint8_t> large;
  const size_t length = codeLength + nameLength + 1;
  uint8_t* entry = local;
  if (length > sizeof local) {
    large.resize(length);
    entry = large.data();
  }
  std::memcpy(entry, code, codeLength);
  std::memcpy(entry + codeLength, name, nameLength + 1);
  return add(entry, static_cast<uint32_t>(length));
}

// At most size - 1 bytes are taken and the rest of the buffer is zero-filled, so a longer entry is
// cut short but still terminated. On disk the scratch is at least as large as the buffer.
char* StringTable::get(int index, char* buffer, size_t size) const {
  if (index < 0 || static_cast<uint32_t>(index) >= count_ || size == 0) return nullptr;
  uint8_t scratch[1024];
  std::vector<uint8_t> large;
  std::span<uint8_t> room(scratch);
  if (!inMemory_ && size > sizeof scratch) {
    large.resize(size);
    room = large;
  }
  const std::span<const uint8_t> raw = rawEntry(static_cast<uint32_t>(index), room);
  // On disk, a read of fewer than 3 bytes counts as a failed read. When the whole text area is
  // smaller than that, fewer than its size counts instead.
  if (!inMemory_ && raw.size() < std::min<size_t>(3, tableSize() - textStart())) return nullptr;
  const std::string_view entry = textOf(raw.first(std::min(raw.size(), size - 1)));
  if (!entry.empty()) std::memcpy(buffer, entry.data(), entry.size());
  std::memset(buffer + entry.size(), 0, size - entry.size());
  return buffer;
}

// Works in memory only: the view points into image_ and stays valid until the image is resized or
// released.
std::string_view StringTable::text(int index) const {
  if (!inMemory_ || index < 0) return {};
  return textOf(rawEntry(static_cast<uint32_t>(index), {}));
}

std::string StringTable::childName(int index, size_t longest) const {
  if (index < 0 || static_cast<uint32_t>(index) >= count_) return {};
  // On disk the scratch holds `longest` bytes of name plus the largest code and a NUL, so a longer
  // name comes back cut. The delta is decoded only to skip past it.
  std::vector<uint8_t> scratch(inMemory_ ? 0 : longest + PackedNumber::kMaxBytes + 1);
  const std::span<const uint8_t> raw = rawEntry(static_cast<uint32_t>(index), scratch);
  uint32_t delta = 0;
  const size_t codeLength = PackedNumber::decode(raw.data(), raw.size(), &delta);
  if (codeLength == 0) return {};
  return std::string(textOf(raw.subspan(codeLength)));
}

// Builds the path from right to left, copying each entry's name just before what is already there
// and then stepping back by its delta; no separator is added. Example: entry 9 "c" with delta 4,
// then entry 5 "b" with delta 5, leaves "bc" and stops at 5.
char* StringTable::getPath(int index, char* buffer, size_t size) const {
  if (index < 0 || static_cast<uint32_t>(index) >= count_ || size == 0) return nullptr;
  uint8_t scratch[kPathBuffer + PackedNumber::kMaxBytes + 1];
  char* insertion = buffer + size - 1;
  *insertion = '\0';
  uint32_t entry = static_cast<uint32_t>(index);
  for (;;) {
    const std::span<const uint8_t> raw = rawEntry(entry, scratch);
    uint32_t delta = 0;
    const size_t codeLength = PackedNumber::decode(raw.data(), raw.size(), &delta);
    // Refusing a delta larger than entry, and stopping when delta is 0 or equals entry, makes each
    // step strictly decrease, so even a damaged chain ends.
    if (codeLength == 0 || delta > entry) return nullptr;  // damaged entry
    const std::string_view name = textOf(raw.subspan(codeLength));
    // insertion - buffer is the room left; the last byte of the buffer always keeps the NUL.
    if (name.size() > static_cast<size_t>(insertion - buffer)) return nullptr;
    insertion -= name.size();
    if (!name.empty()) std::memcpy(insertion, name.data(), name.size());
    if (delta == 0 || delta == entry) return insertion;
    entry -= delta;
  }
}

bool StringTable::setByte(int index, uint8_t byte, uint32_t position) {
  if (index < 0 || static_cast<uint32_t>(index) >= count_) return false;
  uint32_t offset;
  if (inMemory_) {
    offset = offsetAt(static_cast<uint32_t>(index));
  } else {
    uint8_t word[4];
    if (fd_ < 0 || !filebytes::readAt(fd_, base_.U64() + kHeaderSize + 4 * uint64_t{static_cast<uint32_t>(index)}, word, 4))
      return false;
    offset = loadU32(word);
  }
  // The position is checked against the table's text end only, not against the entry's own end.
  if (offset < textStart() || uint64_t{offset} + position > textEnd_) return false;
  markTouched();
  if (inMemory_) {
    image_[offset + position] = byte;
    markChanged(offset + position, 1);
    return true;
  }
  if (!filebytes::writeAt(fd_, base_.U64() + offset + position, &byte, 1)) {
    reportIndexError(__LINE__, "string table: cannot write a byte");
    return false;
  }
  return true;
}

bool StringTable::getByte(int index, uint32_t position, uint8_t* byte) const {
  // The 8-byte scratch means that, on disk, only positions 0 to 7 can be read; in memory, any
  // position up to the table end can.
  uint8_t scratch[8];
  const std::span<const uint8_t> raw = index >= 0 ? rawEntry(static_cast<uint32_t>(index), scratch) : std::span<const uint8_t>();
  if (position >= raw.size()) return false;
  *byte = raw[position];
  return true;
}

void StringTable::sort() {
  if (!inMemory_ || count_ < 2) return;
  // Only the offset slots are reordered; entry texts stay where they are.
  std::vector<uint32_t> offsets(count_);
  for (uint32_t i = 0; i < count_; ++i) offsets[i] = offsetAt(i);
  const auto textAt = [this](uint32_t offset) {
    return textOf(std::as_const(image_).bytes().subspan(offset));
  };
  // string_view compares bytes as unsigned characters, as strcmp does.
  const auto less = [&](uint32_t a, uint32_t b) { return textAt(a) < textAt(b); };
  // A list sorted before keeps that order up to the entries added since,
  // at its end: only those are sorted, then merged into the sorted run.
  const auto sortedEnd = std::is_sorted_until(offsets.begin(), offsets.end(), less);
  std::sort(sortedEnd, offsets.end(), less);
  std::inplace_merge(offsets.begin(), sortedEnd, offsets.end(), less);
  // Only the slots whose entry changed are named changed.
  for (uint32_t i = 0; i < count_; ++i)
    if (offsetAt(i) != offsets[i]) setOffsetAt(i, offsets[i]);
  markTouched();
}

int StringTable::findPrefix(const char* text) const {
  if (!text) return -1;
  // Empty text gives 0 without looking at the table, even when it is empty.
  if (!*text) return 0;
  const std::string_view wanted(text);
  // On disk, entries are compared on at most their first 1000 bytes.
  uint8_t scratch[1000];
  // Compares an entry's first n bytes with the text: <0, 0 or >0.
  const auto compareEntry = [&](uint32_t index) {
    const std::string_view entry = textOf(rawEntry(index, scratch));
    return entry.substr(0, wanted.size()).compare(wanted);
  };
  // Lower-bound search for the first entry whose first wanted.size() bytes are not less than the
  // text. Entries that share the prefix sit together in a sorted table, so that entry matches
  // exactly when any entry does.
  uint32_t low = 0, high = count_;
  while (low < high) {
    // Computing the midpoint this way cannot overflow.
    const uint32_t middle = low + (high - low) / 2;
    if (compareEntry(middle) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return (low < count_ && compareEntry(low) == 0) ? static_cast<int>(low) : -1;
}

// Enlarges a table held in memory by `moreEntries` offset slots and
// `moreTextBytes` of text: the text area moves up to make room for the new
// slots. Returns the new text end (the old one when nothing could change).
uint32_t StringTable::grow(uint32_t moreEntries, uint32_t moreTextBytes) {
  const uint64_t shift = uint64_t{4} * moreEntries;
  if (!inMemory_ || tableSize() + shift + moreTextBytes > UINT32_MAX) return textEnd_;
  const uint64_t start = textStart();
  // The image is enlarged before the move so the room exists. Example: capacity 100, 3 entries and
  // grow(10, 500) move the text from 416 up to 456 and add 40 to each offset and to next_.
  // textEnd_ rises by 540.
  resizeImage(tableSize() + shift + moreTextBytes);
  std::memmove(image_.data() + start + shift, image_.data() + start, next_ - start);
  // The vacated bytes become the new slots, zeroed.
  std::memset(image_.data() + start, 0, shift);
  for (uint32_t i = 0; i < count_; ++i) setOffsetAt(i, offsetAt(i) + static_cast<uint32_t>(shift));
  next_ += static_cast<uint32_t>(shift);
  textEnd_ += static_cast<uint32_t>(shift + moreTextBytes);
  capacity_ += moreEntries;
  markAllChanged();
  return textEnd_;
}

// Shrinks a table held in memory to `spareEntries` free offset slots and
// `spareTextBytes` of free text, moving the text down. Returns the new
// table size (the old one when the spare entries exceed what is free).
uint32_t StringTable::compact(uint32_t spareEntries, uint32_t spareTextBytes) {
  if (!inMemory_ || uint64_t{capacity_} < uint64_t{count_} + spareEntries)
    return static_cast<uint32_t>(tableSize());
  const uint32_t newCapacity = count_ + spareEntries;
  // Example: capacity 100, count 3 and next_ 500 with compact(2, 100) give newCapacity 5 and
  // distance 380. newEnd is 500-380+100=220, so textEnd_ becomes 219 and next_ 120, and the text
  // moves from 416 to 36.
  const uint64_t newEnd = uint64_t{next_} - uint64_t{4} * (capacity_ - newCapacity) + spareTextBytes;
  if (newEnd == 0 || newEnd > UINT32_MAX) return static_cast<uint32_t>(tableSize());
  const uint32_t distance = 4 * (capacity_ - newCapacity);
  const uint64_t start = textStart();
  // The move comes before resizeImage, so shrinking never cuts text that still has to move.
  std::memmove(image_.data() + start - distance, image_.data() + start, next_ - start);
  for (uint32_t i = 0; i < count_; ++i) setOffsetAt(i, offsetAt(i) - distance);
  next_ -= distance;
  capacity_ = newCapacity;
  textEnd_ = static_cast<uint32_t>(newEnd - 1);
  // The image follows the new size, also when the spare text asked for
  // is more than the move freed; the free text is zero again.
  resizeImage(tableSize());
  std::memset(image_.data() + next_, 0, image_.size() - next_);
  markAllChanged();
  return static_cast<uint32_t>(tableSize());
}

void StringTable::statistics(uint32_t* capacity, uint32_t* count, uint32_t* freeEntries, double* percentTextUsed,
                             Int64Value* tableSize, uint32_t* freeTextBytes) const {
  // A null pointer skips that value.
  if (capacity) *capacity = capacity_;
  if (count) *count = count_;
  if (freeEntries) *freeEntries = capacity_ - count_;
  if (tableSize) *tableSize = Int64Value::fromU64(this->tableSize());
  // This is 0 when next_ lies past textEnd_.
  if (freeTextBytes) *freeTextBytes = textEnd_ >= next_ ? textEnd_ - next_ : 0;
  if (percentTextUsed) {
    // A text area of 20000 bytes or less always counts as nearly full.
    const double area = double(textEnd_) - double(textStart());
    *percentTextUsed = area <= 20000 ? 99.9 : (double(next_) - double(textStart())) / area * 100.0;
  }
}

// The word order matches what create writes and open reads.
void StringTable::storeHeader(uint8_t* out) const {
  storeU32(out, capacity_);
  storeU32(out + 4, count_);
  storeU32(out + 8, next_);
  storeU32(out + 12, textEnd_);
}

bool StringTable::writeBack(bool keepOpen) {
  // A closed table has nothing to write, which counts as success.
  if (fd_ < 0) return true;
  bool written = true;
  if (dirty() && inMemory_) {
    // The header goes into the image and is marked changed, so it is written along with the other
    // changed ranges.
    storeHeader(image_.data());
    markChanged(0, kHeaderSize);
    written = writeImageBack("string table: cannot write the table back");
  } else if (dirty()) {
    // A table worked on disk holds its entries there already; only the
    // header is behind.
    uint8_t header[kHeaderSize];
    storeHeader(header);
    written = filebytes::writeAt(fd_, base_.U64(), header, sizeof header) && filebytes::sync(fd_);
    if (written)
      markWrittenBack();
    else
      reportIndexError(__LINE__, "string table: cannot write the table back");
  }
  if (!keepOpen) reset();
  return written;
}

bool StringTable::closeAt(int fd, FilePos newBase) {
  if (!inMemory_) return false;
  storeHeader(image_.data());
  // Marking everything changed sends the whole image, not only the touched ranges, to the new
  // place.
  markAllChanged();
  const bool written =
      writeBackAtClose(fd, newBase, [this] { return writeImageBack("string table: cannot write the table back"); });
  reset();
  return written;
}

void StringTable::discard() { reset(); }

void StringTable::reset() { releaseImage(); }

int compareFileNameEntry(uint32_t slotValue, const HashKey& key, void* table) {
  const auto* names = static_cast<const StringTable*>(table);
  // Returns 0 for a null table or key text, or for a slot value beyond int range. It also returns
  // 0 when the path does not fit in kPathBuffer.
  if (!names || !key.text || slotValue > INT32_MAX) return 0;
  char buffer[kPathBuffer];
  const char* path = names->getPath(static_cast<int>(slotValue), buffer, sizeof buffer);
  if (!path || !*path) return 0;  // deleted entries match no key
  const std::string_view stored(path);
  const std::string_view wanted(key.text);
  // Example: a stored "name\tsuffix" matches the key "name"; a key that has its own TAB must match
  // the whole stored path.
  const size_t tab = stored.find('\t');
  if (tab != std::string_view::npos && wanted.find('\t') == std::string_view::npos)
    return stored.substr(0, tab) == wanted;
  return stored == wanted;
}
