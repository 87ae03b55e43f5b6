/*
 * Tests the CRC-32 helpers and ByteScrambler. StringCrc32 and Crc32Update return the register
 * without a final inversion, so the standard check value appears only after ~. Crc32Update carries
 * a register across calls and is compared with a bitwise reference for several offsets and
 * lengths. ByteScrambler works on two halves of a buffer through keyed rounds, and running it with
 * Unscramble, the same keys and the same round count must restore the input.
 */
#include "wlib/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bit-by-bit CRC without a table, as an independent reference.
uint32_t referenceRegister(const std::string& bytes) {
  // Starts with all ones and ends without a final XOR, matching what the functions under test
  // return.
  uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    reg ^= b;
    // One shift per bit, folding in the constant whenever the bit shifted out is set.
    for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return reg;
}

TEST(StringCrc32, FixedValues) {
  // Pins one table entry, so a table built from different constants fails here before the longer
  // checks.
  EXPECT_EQ(crc32Table()[1], 0x77073096u);
  // An empty string leaves the starting register untouched.
  EXPECT_EQ(StringCrc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(StringCrc32("abc"), 0xCADBBE3Du);
  // The ~ is needed because the function leaves the register uninverted.
  EXPECT_EQ(~StringCrc32("123456789"), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(StringCrc32(std::string_view("abc")), 0xCADBBE3Du);
}

TEST(StringCrc32, StopsAtNulAndHashesHighBytesUnsigned) {
  // As a const char*, the literal ends at the embedded NUL, so only "ab" is hashed.
  EXPECT_EQ(StringCrc32("ab\0cd"), StringCrc32("ab"));
  // Bytes must be read as unsigned: a sign-extended char would XOR ones into the upper register
  // bits and differ from the reference.
  for (const std::string s : {"\xE9", "Cr\xC3\xA8me", "\xFF\x80\x7F"})
    EXPECT_EQ(StringCrc32(s.c_str()), referenceRegister(s)) << s;
}

// The register over any length and any start, carried on from a register
// that is not the first, as a byte at a time gives it.
TEST(StringCrc32, EightBytesAStepGiveTheSameRegister) {
  std::string text;
  // 300 bytes cover the largest start plus length, 8 + 250 = 258.
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>(i * 131 + 7));
  for (const size_t start : {0, 1, 3, 8}) {
    // Lengths 7, 8, 9, 16 and 23 sit around eight-byte steps, and starts 1 and 3 make the data
    // unaligned.
    for (const size_t length : {0, 1, 7, 8, 9, 16, 23, 64, 250}) {
      const auto* data = reinterpret_cast<const uint8_t*>(text.data()) + start;
      const std::string part = text.substr(start, length);
      EXPECT_EQ(Crc32Update(0xFFFFFFFFu, data, length), referenceRegister(part)) << start << " " << length;
      // Splitting at length / 2, e.g. 23 into 11 and 12, shows a register passed back in continues
      // exactly where it stopped.
      const uint32_t half = Crc32Update(0xFFFFFFFFu, data, length / 2);
      EXPECT_EQ(Crc32Update(half, data + length / 2, length - length / 2), referenceRegister(part));
    }
  }
  // Starting from all ones, Crc32Update gives the same value as StringCrc32("abc").
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>("abc"), 3), 0xCADBBE3Du);
}

std::vector<uint8_t> bytes(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

TEST(ByteScrambler, RoundTripsForEvenAndOddLengths) {
  const uint32_t keys[] = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0xDEADBEEFu};
  for (int length : {2, 3, 16, 17, 101}) {
    for (int rounds : {1, 2, 4}) {
      const auto original = bytes(length);
      auto buffer = original;
      ByteScrambler(buffer.data(), length, keys, rounds, ScrambleDirection::Scramble);
      EXPECT_NE(buffer, original) << length << "/" << rounds;
      if (length % 2) {
        // With an odd length, the last byte belongs to neither half and stays as it was.
        EXPECT_EQ(buffer.back(), original.back());
      }
      ByteScrambler(buffer.data(), length, keys, rounds, ScrambleDirection::Unscramble);
      EXPECT_EQ(buffer, original) << length << "/" << rounds;
    }
  }
}

// Outputs worked out by hand from the rounds (even: A from B forwards; odd:
// B from A backwards). Scrambled passwords are stored in the user's settings
// file, so the bytes themselves must never change.
TEST(ByteScrambler, FixedOutputs) {
  // The five-byte case equals the four-byte output followed by an untouched 'e', so the odd tail
  // does not affect the halves.
  const uint32_t keys[] = {0x12345678u, 0x9ABCDEF0u};
  const struct {
    std::vector<uint8_t> input;
    std::vector<uint8_t> scrambled;
  } cases[] = {
      {{'a', 'b', 'c', 'd'}, {0xb8, 0x28, 0x1d, 0x74}},
      {{'a', 'b', 'c', 'd', 'e'}, {0xb8, 0x28, 0x1d, 0x74, 'e'}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0x6a, 0x2b, 0xd1, 0x36, 0x16, 0x08, 0x20, 0x50, 0xa3, 0x8f}},
  };
  for (const auto& c : cases) {
    auto buffer = c.input;
    ByteScrambler(buffer.data(), static_cast<int>(buffer.size()), keys, 2, ScrambleDirection::Scramble);
    EXPECT_EQ(buffer, c.scrambled) << buffer.size();
    ByteScrambler(buffer.data(), static_cast<int>(buffer.size()), keys, 2, ScrambleDirection::Unscramble);
    EXPECT_EQ(buffer, c.input) << buffer.size();
  }
}

TEST(ByteScrambler, FirstRoundChangesOnlyHalfA) {
  // With 20 bytes the halves are bytes 0–9 and 10–19: one round changes only the first half, and a
  // second round changes the other half.
  const uint32_t keys[] = {1, 2};
  const auto original = bytes(20);
  auto one = original;
  ByteScrambler(one.data(), 20, keys, 1, ScrambleDirection::Scramble);
  EXPECT_NE(std::vector<uint8_t>(one.begin(), one.begin() + 10),
            std::vector<uint8_t>(original.begin(), original.begin() + 10));
  EXPECT_EQ(std::vector<uint8_t>(one.begin() + 10, one.end()),
            std::vector<uint8_t>(original.begin() + 10, original.end()));
  auto two = original;
  ByteScrambler(two.data(), 20, keys, 2, ScrambleDirection::Scramble);
  EXPECT_NE(std::vector<uint8_t>(two.begin() + 10, two.end()),
            std::vector<uint8_t>(original.begin() + 10, original.end()));
}

TEST(ByteScrambler, TooShortOrNoRoundsIsUnchanged) {
  const uint32_t keys[] = {5};
  uint8_t one[1] = {42};
  // A single byte cannot be split into halves, and zero rounds change nothing at any length.
  ByteScrambler(one, 1, keys, 1, ScrambleDirection::Scramble);
  EXPECT_EQ(one[0], 42);
  auto buffer = bytes(8);
  const auto original = buffer;
  ByteScrambler(buffer.data(), 8, keys, 0, ScrambleDirection::Scramble);
  EXPECT_EQ(buffer, original);
}

}  // namespace
