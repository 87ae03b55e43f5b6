// PackedNumber: the 1 to 4 byte code of unsigned numbers below 2^29 used by
// the chained entries of the file-name table and by the posting lists.
// High byte first, always the shortest form; the first byte's top bits tell
// the length: 0 (1 byte), 10 (2), 110 (3), 111 (4).
#pragma once

#include <cstddef>
#include <cstdint>

namespace PackedNumber {

inline constexpr uint32_t kLimit = 1u << 29;  // the first number without a code
inline constexpr size_t kMaxBytes = 4;

// Writes the code of `v` to `out` (room for 4 bytes); returns its length,
// or 0 when `v` has no code.
inline size_t encode(uint32_t v, uint8_t* out) {
  if (v < 0x80) {
    out[0] = static_cast<uint8_t>(v);
    return 1;
  }
  if (v < 0x4000) {
    out[0] = static_cast<uint8_t>(0x80 | (v >> 8));
    out[1] = static_cast<uint8_t>(v);
    return 2;
  }
  if (v < 0x200000) {
    out[0] = static_cast<uint8_t>(0xC0 | (v >> 16));
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
    return 3;
  }
  if (v < kLimit) {
    out[0] = static_cast<uint8_t>(0xE0 | (v >> 24));
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
    return 4;
  }
  return 0;
}

// The length of the code that starts with `first`.
inline size_t codeLength(uint8_t first) {
  if (first < 0x80) return 1;
  if (first < 0xC0) return 2;
  if (first < 0xE0) return 3;
  return 4;
}

// Reads a code from at most `available` bytes; returns its length, or 0
// when the bytes end inside the code.
inline size_t decode(const uint8_t* in, size_t available, uint32_t* v) {
  if (available == 0) return 0;
  const size_t length = codeLength(in[0]);
  if (length > available) return 0;
  static constexpr uint8_t kFirstMask[] = {0, 0x7F, 0x3F, 0x1F, 0x1F};
  uint32_t value = in[0] & kFirstMask[length];
  for (size_t i = 1; i < length; ++i) value = (value << 8) | in[i];
  *v = value;
  return length;
}

}  // namespace PackedNumber
