/*
 * Tests Int64Value, a 64-bit value held as High and Low 32-bit words, and FilePos. Addition,
 * subtraction and multiplication wrap modulo 2^64, and division and remainder treat the value as
 * signed, with fixed results for a zero divisor, while comparisons are unsigned. Parse, both
 * Format overloads, and formatting from several threads at once are checked. FilePos is run
 * against a real temporary file for size and seeks.
 */
#include "wlib/int64value.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Largest signed value, the quotient for a zero divisor with a non-negative dividend.
constexpr uint64_t kMax = 0x7FFFFFFFFFFFFFFFull;

TEST(Int64Value, Arithmetic) {
  struct Case { uint64_t a, b, sum, diff, product; };
  // Row one carries from the low word into the high word. Row two wraps 0 − 1 to all ones. Row
  // three treats all ones as −1, so adding 2 gives 1 and multiplying by 2 gives ...FE.
  const Case cases[] = {
      {4294967295u, 1, 0x100000000ull, 4294967294u, 4294967295u},
      {0, 1, 1, 0xFFFFFFFFFFFFFFFFull, 0},
      {0xFFFFFFFFFFFFFFFFull, 2, 1, 0xFFFFFFFFFFFFFFFDull, 0xFFFFFFFFFFFFFFFEull},
  };
  for (const Case& k : cases) {
    const Int64Value a = Int64Value::fromU64(k.a), b = Int64Value::fromU64(k.b);
    EXPECT_EQ((a + b).U64(), k.sum);
    EXPECT_EQ((a - b).U64(), k.diff);
    EXPECT_EQ((a * b).U64(), k.product);
  }
  const Int64Value sum = Int64Value(4294967295u) + 1u;
  EXPECT_EQ(sum.High(), 1u);
  EXPECT_EQ(sum.Low(), 0u);
}

TEST(Int64Value, SignedDivisionAndZeroDivisor) {
  struct Case { uint64_t a, b, quotient, remainder; };
  // A zero divisor gives kMax with the dividend as remainder. Otherwise the quotient truncates
  // toward zero and the remainder takes the dividend's sign: −7 / 2 = −3, remainder −1.
  const Case cases[] = {
      {7, 0, kMax, 7},
      {0, 0, kMax, 0},
      {7, 2, 3, 1},
      {static_cast<uint64_t>(-7), 2, static_cast<uint64_t>(-3), static_cast<uint64_t>(-1)},
      {7, static_cast<uint64_t>(-2), static_cast<uint64_t>(-3), 1},
      {static_cast<uint64_t>(-7), static_cast<uint64_t>(-2), 3, static_cast<uint64_t>(-1)},
  };
  for (const Case& k : cases) {
    const Int64Value a = Int64Value::fromU64(k.a), b = Int64Value::fromU64(k.b);
    EXPECT_EQ((a / b).U64(), k.quotient) << k.a << "/" << k.b;
    EXPECT_EQ((a % b).U64(), k.remainder) << k.a << "%" << k.b;
  }
  // A negative dividend over zero gives −kMax, held as High 0x80000000 and Low 1.
  const Int64Value negative = Int64Value::fromU64(0xFFFFFFFFFFFFFFFFull) / Int64Value(0u);
  EXPECT_EQ(negative.High(), 2147483648u);
  EXPECT_EQ(negative.Low(), 1u);
}

TEST(Int64Value, ComparisonsAreUnsignedHighWordFirst) {
  // The constructor takes the low word first, so big is 2^32.
  const Int64Value big(0, 1), one(1u);
  EXPECT_FALSE(big < one);
  EXPECT_TRUE(one < big);
  // 1 << 63 would be negative if signed, yet it compares greater, so comparison is unsigned.
  EXPECT_TRUE(Int64Value::fromU64(1ull << 63) > one);
  EXPECT_TRUE(one <= one && one >= one && one == Int64Value(1, 0) && one != big);
}

TEST(Int64Value, InPlaceOperationsCarryAndBorrow) {
  Int64Value v(0xFFFFFFFFu, 0);
  v.AddInPlace(1, 0);
  EXPECT_EQ(v.U64(), 0x100000000ull);
  v.SubInPlace(1, 0);
  EXPECT_EQ(v.U64(), 0xFFFFFFFFull);
  v += 1u;
  v += Int64Value(0, 2);
  EXPECT_EQ(v.U64(), 0x300000000ull);
}

TEST(Int64Value, ParseAndFormat) {
  EXPECT_EQ(Int64Value().Parse("").U64(), 0u);
  EXPECT_EQ(Int64Value().Parse(static_cast<const char*>(nullptr)).U64(), 0u);
  const Int64Value parsed("4294967296");
  EXPECT_EQ(parsed.High(), 1u);
  EXPECT_EQ(parsed.Low(), 0u);
  EXPECT_EQ(parsed.Format(), "4294967296");
  EXPECT_EQ(Int64Value(0u).Format(), "0");
  EXPECT_EQ(Int64Value::fromU64(kMax).Format(), "9223372036854775807");
  EXPECT_EQ(Int64Value("18446744073709551617").U64(), 1u);  // wraps modulo 2^64

  // Format(buffer, size) fills size − 1 places right-aligned and zero-padded, and returns a
  // pointer to the first significant digit. So 12345 keeps only "345", and 7 returns "7" while the
  // buffer holds "007".
  char buffer[4];
  const char* text = Int64Value(0u).Format(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "000");
  EXPECT_EQ(text, buffer + 2);
  EXPECT_STREQ(Int64Value(12345u).Format(buffer, sizeof buffer), "345");
  EXPECT_STREQ(Int64Value(7u).Format(buffer, sizeof buffer), "7");
  EXPECT_STREQ(buffer, "007");
}

TEST(Int64Value, FormatGivesEachCallerItsOwnText) {
  // Threads formatting at once must never see each other's digits.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (uint32_t t = 1; t <= 8; ++t) {
    threads.emplace_back([t, &wrong] {
      // For t of 5 or more, the base exceeds 2^32 and the high word is used; each thread's range
      // differs, so mixed-up digits would show.
      const uint64_t base = uint64_t{t} * 1000000007ull;
      for (uint64_t i = 0; i < 20000; ++i) {
        const uint64_t v = base + i;
        if (Int64Value::fromU64(v).Format() != std::to_string(v)) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(FilePos, SeekAndFileSize) {
  // mkstemp replaces the XXXXXX in place, which is why path is a writable array.
  char path[] = "/tmp/bvfileposXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "0123456789", 10), 10);
  FilePos size;
  EXPECT_EQ(size, FilePos(0u));
  ASSERT_TRUE(size.GetFileSize(fd));
  EXPECT_EQ(size.U64(), 10u);
  FilePos pos(4u);
  ASSERT_TRUE(pos.SeekFile(fd, Int64Value::SeekFrom::Start));
  char c;
  ASSERT_EQ(read(fd, &c, 1), 1);
  EXPECT_EQ(c, '4');
  FilePos back(0u);
  // Seeking zero from the end stores the resulting position, the file's length, back in the value.
  ASSERT_TRUE(back.SeekFile(fd, Int64Value::SeekFrom::End));
  EXPECT_EQ(back.U64(), 10u);
  close(fd);
  unlink(path);
  // A failed seek returns false and leaves the stored value unchanged.
  FilePos bad(3u);
  EXPECT_FALSE(bad.SeekFile(-1, Int64Value::SeekFrom::Start));
  EXPECT_EQ(bad.U64(), 3u);
}

}  // namespace
