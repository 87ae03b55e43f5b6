// Positioned reads and writes on an index file descriptor, and the
// little-endian words the index file is made of. Index files are always
// written field by field through these, never by copying structures.
//
// Every change of an index file passes here: a write, a cut or extension of
// its length and a flush. A descriptor with a journal attached hands them to
// the journal instead (the rollback journal of a live index, which keeps
// what they overwrite until they are committed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace filebytes {

// A run of bytes of a buffer: `bytes` bytes from `offset` on.
struct Run {
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

// What the writes of one descriptor go through (see attachJournal).
class WriteJournal {
 public:
  virtual ~WriteJournal() = default;
  virtual bool write(uint64_t pos, const void* data, size_t n) = 0;
  // Writes the runs of `data` at `pos` plus their offsets, as one write.
  virtual bool writeRuns(uint64_t pos, const uint8_t* data, std::span<const Run> runs) {
    for (const Run& run : runs)
      if (!write(pos + run.offset, data + run.offset, static_cast<size_t>(run.bytes))) return false;
    return true;
  }
  // Sets the file's length (shorter or longer).
  virtual bool resize(uint64_t size) = 0;
  virtual bool sync() = 0;
  // The bytes of [from, from + n) were just written, as they stood, at
  // `to`: a journal may point to that copy for what they held instead of
  // keeping them again when they are overwritten.
  virtual void copied(uint64_t /*from*/, uint64_t /*n*/, uint64_t /*to*/) {}
};

// From now on the writes, resizes and flushes of `fd` go to `journal`
// (until detachJournal); one journal per descriptor.
void attachJournal(int fd, WriteJournal* journal);
void detachJournal(int fd);

// Tells the journal of `fd`, if any, that the bytes of [from, from + n)
// were just written, as they stood, at `to` (a table moved up in the file).
void noteCopied(int fd, uint64_t from, uint64_t n, uint64_t to);

// The same operations straight on the file, past any journal: for the
// journal itself.
bool writeDirect(int fd, uint64_t pos, const void* data, size_t n);
bool resizeDirect(int fd, uint64_t size);

// What the reads of a descriptor see in place of the file: the file as it
// was before a change that did not finish and that cannot be undone in the
// file, which may not be written. `size` is its length then; each of
// `pages`, by its position (a multiple of 4096), holds bytes read in place
// of the file's there.
struct ReadOverlay {
  uint64_t size = 0;
  std::map<uint64_t, std::vector<uint8_t>> pages;
};
// From now on the reads and the size of `fd` go through `overlay` (until
// detachReadOverlay); one overlay per descriptor.
void attachReadOverlay(int fd, std::shared_ptr<const ReadOverlay> overlay);
void detachReadOverlay(int fd);
// Reads up to `n` bytes at `pos` as `overlay` shows `fd`: its pages' bytes
// where it has pages, the file's elsewhere, nothing from its size on.
size_t readThrough(const ReadOverlay& overlay, int fd, uint64_t pos, void* buffer, size_t n);

// Called after every write, resize and flush of an index file and every
// step of a journal, on the thread that made it: a test stops a process
// there at a chosen moment. None by default.
using StepHook = void (*)();
void setStepHook(StepHook hook);
void step();

// Reads exactly `n` bytes at `pos`; false on an error or a short read.
bool readAt(int fd, uint64_t pos, void* buffer, size_t n);
// Reads up to `n` bytes at `pos`; returns how many were read (0 on error).
size_t readUpTo(int fd, uint64_t pos, void* buffer, size_t n);
// Writes exactly `n` bytes at `pos`.
bool writeAt(int fd, uint64_t pos, const void* data, size_t n);
// Writes the runs of `data` (ascending, apart) at `pos` plus their
// offsets: the changed pages of a table's image. A journal keeps what all
// of them overwrite before it writes the first.
bool writeRuns(int fd, uint64_t pos, const uint8_t* data, std::span<const Run> runs);
// Writes `n` copies of `byte` at `pos` in blocks of 4096 bytes.
bool fill(int fd, uint64_t pos, uint8_t byte, uint64_t n);
// Extends the file to `end` bytes when it is shorter.
bool extendTo(int fd, uint64_t end);
// Cuts the file to `end` bytes when it is longer.
bool cutTo(int fd, uint64_t end);
// Flushes the file's data to the device.
bool sync(int fd);
// The file's size, or 0 when it cannot be read.
uint64_t sizeOf(int fd);

inline uint16_t loadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t loadU64(const uint8_t* p) { return loadU32(p) | (uint64_t{loadU32(p + 4)} << 32); }
inline void storeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void storeU64(uint8_t* p, uint64_t v) {
  storeU32(p, static_cast<uint32_t>(v));
  storeU32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace filebytes
