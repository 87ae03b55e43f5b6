/*
 * Builds the reflected CRC-32 table at compile time. From it come eight slice tables, so
 * Crc32Update can fold eight bytes per step. Both StringCrc32 overloads and the tail of
 * Crc32Update use the single-byte step. ByteScrambler runs keyed rounds over the two halves of a
 * buffer. Each round XORs one half with a CRC stream drawn from the other half, and the rounds
 * alternate direction.
 */
#include "wlib/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Eight shift-and-XOR steps per entry with 0xEDB88320, the reflected IEEE polynomial.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x77073096u);

// kSlices[k][n]: the register of byte n followed by k zero bytes, so that
// eight bytes are taken in one step.
constexpr std::array<std::array<uint32_t, 256>, 8> makeSlices() {
  std::array<std::array<uint32_t, 256>, 8> slices{};
  slices[0] = kTable;
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n) slices[k][n] = (slices[k - 1][n] >> 8) ^ kTable[slices[k - 1][n] & 0xFF];
  return slices;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kSlices = makeSlices();

inline uint32_t step(uint32_t reg, uint8_t byte) { return (reg >> 8) ^ kTable[(reg ^ byte) & 0xFF]; }

// One round: the target half changes from the source half; even rounds walk
// forwards over (A from B), odd rounds backwards over (B from A).
void scrambleRound(uint8_t* buffer, int half, uint32_t key, int round) {
  uint8_t* a = buffer;
  uint8_t* b = buffer + half;
  const bool even = round % 2 == 0;
  uint8_t* target = even ? a : b;
  const uint8_t* source = even ? b : a;
  uint32_t c = key;
  // The stream depends only on the key and the source half, which the round leaves untouched.
  // Running the same round again therefore XORs the same values and restores the target.
  for (int n = 0; n < half; ++n) {
    // With an odd length the byte at index 2 * half lies in neither half.
    const int i = even ? n : half - 1 - n;
    const uint8_t s = source[i];
    c = step(c, s);
    target[i] = static_cast<uint8_t>(target[i] ^ s ^ (c & 0xFF));
  }
}

}  // namespace

const uint32_t* crc32Table() { return kTable.data(); }

uint32_t StringCrc32(const char* text) {
  uint32_t reg = 0xFFFFFFFFu;
  // A null text gives the start value, the same as an empty string.
  if (text == nullptr) return reg;
  for (const char* p = text; *p; ++p) reg = step(reg, static_cast<uint8_t>(*p));
  return reg;
}

uint32_t Crc32Update(uint32_t reg, const uint8_t* bytes, size_t n) {
  // The first four bytes are XORed into the register little-endian, whatever the host order. Each
  // byte then uses the slice for the number of bytes that follow it, 7 down to 0.
  for (; n >= 8; n -= 8, bytes += 8) {
    const uint32_t low = reg ^ (uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24);
    reg = kSlices[7][low & 0xFF] ^ kSlices[6][(low >> 8) & 0xFF] ^ kSlices[5][(low >> 16) & 0xFF] ^
          kSlices[4][low >> 24] ^ kSlices[3][bytes[4]] ^ kSlices[2][bytes[5]] ^ kSlices[1][bytes[6]] ^
          kSlices[0][bytes[7]];
  }
  // The remaining 0 to 7 bytes are taken one at a time.
  for (; n > 0; --n, ++bytes) reg = step(reg, *bytes);
  return reg;
}

uint32_t StringCrc32(std::string_view text) {
  uint32_t reg = 0xFFFFFFFFu;
  // A NUL inside the view is hashed, whereas the char* overload stops at it.
  for (char ch : text) reg = step(reg, static_cast<uint8_t>(ch));
  return reg;
}

void ByteScrambler(uint8_t* buffer, int length, const uint32_t* roundKeys, int rounds,
                   ScrambleDirection direction) {
  if (buffer == nullptr || length < 2 || rounds <= 0 || roundKeys == nullptr) return;
  const int half = length / 2;
  if (direction == ScrambleDirection::Scramble) {
    for (int r = 0; r < rounds; ++r) scrambleRound(buffer, half, roundKeys[r], r);
  } else {
    // Each round undoes itself, so unscrambling replays the same rounds with the same keys from
    // last to first.
    for (int r = rounds - 1; r >= 0; --r) scrambleRound(buffer, half, roundKeys[r], r);
  }
}
