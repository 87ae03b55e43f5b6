// StringCrc32: the hash of every word, path and name key of the index. It is
// part of the index file format and fixed bit for bit: the reflected CRC-32
// of IEEE 802.3 with the register started at 0xFFFFFFFF and no final
// inversion ("abc" gives 0xCADBBE3D).
//
// ByteScrambler: a keyed, reversible scrambling of a buffer in place, built on
// the same table. It only obscures; it is no encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 256-entry table (entry 1 is 0x77073096).
const uint32_t* crc32Table();

// Hash of the bytes before the first NUL.
uint32_t StringCrc32(const char* text);
// Hash of the bytes of a view (which must hold no NUL to agree with the above).
uint32_t StringCrc32(std::string_view text);

// The same register carried over `n` bytes from `reg` (0xFFFFFFFF to
// start): StringCrc32 of bytes that hold no NUL is
// Crc32Update(0xFFFFFFFF, bytes, n). Eight bytes a step, for long buffers.
uint32_t Crc32Update(uint32_t reg, const uint8_t* bytes, size_t n);

enum class ScrambleDirection { Scramble, Unscramble };

// Scrambles or restores `length` bytes with one round per key. A buffer
// shorter than 2 bytes, or no rounds, is left unchanged; with an odd length
// the last byte never changes.
void ByteScrambler(uint8_t* buffer, int length, const uint32_t* roundKeys, int rounds,
                   ScrambleDirection direction);
