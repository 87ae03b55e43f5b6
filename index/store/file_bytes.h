// Positioned reads and writes on an index file descriptor, and the
// little-endian words the index file is made of. Index files are always
// written field by field through these, never by copying structures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace filebytes {

// Reads exactly `n` bytes at `pos`; false on an error or a short read.
bool readAt(int fd, uint64_t pos, void* buffer, size_t n);
// Reads up to `n` bytes at `pos`; returns how many were read (0 on error).
size_t readUpTo(int fd, uint64_t pos, void* buffer, size_t n);
// Writes exactly `n` bytes at `pos`.
bool writeAt(int fd, uint64_t pos, const void* data, size_t n);
// Writes `n` copies of `byte` at `pos` in blocks of 4096 bytes.
bool fill(int fd, uint64_t pos, uint8_t byte, uint64_t n);
// Extends the file to `end` bytes when it is shorter.
bool extendTo(int fd, uint64_t end);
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
