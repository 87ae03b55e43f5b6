/*
 * Checks Base64Codec against the RFC 4648 vectors, its optional line breaking, round trips over
 * every length up to 200 in both modes, and how Decode treats whitespace, padding, truncated
 * groups and foreign characters. Decode writes into a caller's string and returns whether the text
 * was accepted; the tests start that string as "stale" to show it is replaced, and left empty on
 * refusal, rather than appended to.
 */
#include "wlib/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives a fixed, repeatable byte pattern of any length; because 37 is odd, the values step through
// all 256 bytes, so high bytes above 0x7F are covered too.
std::string bytesOfLength(size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

TEST(Base64CodecTest, EncodesTheVectorsOfRfc4648) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  Base64Codec codec;
  for (const auto& c : cases) {
    EXPECT_EQ(codec.Encode(c.bytes), c.text) << c.bytes;
    std::string decoded;
    EXPECT_TRUE(codec.Decode(c.text, &decoded)) << c.text;
    EXPECT_EQ(decoded, c.bytes);
  }
}

// The sizes follow from 3 bytes per 4 characters: 54 bytes give 72 characters plus CRLF, so 74,
// which shows a full last line still ends in CRLF. 55 bytes give 76 characters, so 72, CRLF and 4
// more make 78, and 55 mod 3 = 1 leaves "==". 108 bytes give two full lines, 148. 16 bytes give 24
// characters and no break.
TEST(Base64CodecTest, BreaksLinesAfterEvery72Characters) {
  Base64Codec codec(true);
  const std::string line72 = codec.Encode(bytesOfLength(54)).substr(0, 72);
  EXPECT_EQ(codec.Encode(bytesOfLength(54)).size(), 74u);
  EXPECT_EQ(codec.Encode(bytesOfLength(54)).substr(72), "\r\n");
  const std::string of55 = codec.Encode(bytesOfLength(55));
  ASSERT_EQ(of55.size(), 78u);
  EXPECT_EQ(of55.substr(72, 2), "\r\n");
  EXPECT_EQ(of55.substr(76), "==");
  const std::string of108 = codec.Encode(bytesOfLength(108));
  ASSERT_EQ(of108.size(), 148u);
  EXPECT_EQ(of108.substr(72, 2), "\r\n");
  EXPECT_EQ(of108.substr(146), "\r\n");
  EXPECT_EQ(codec.Encode(bytesOfLength(16)).size(), 24u);
  // Line breaking only inserts CRLF; the characters of a full line match the unbroken encoding.
  EXPECT_EQ(line72, Base64Codec().Encode(bytesOfLength(54)));
}

TEST(Base64CodecTest, RoundTripsEveryLengthUpTo200) {
  for (bool lineBreaks : {false, true}) {
    Base64Codec codec(lineBreaks);
    for (size_t n = 0; n <= 200; ++n) {
      const std::string bytes = bytesOfLength(n);
      std::string decoded = "stale";
      ASSERT_TRUE(codec.Decode(codec.Encode(bytes), &decoded)) << n << " " << lineBreaks;
      ASSERT_EQ(decoded, bytes) << n << " " << lineBreaks;
    }
  }
}

TEST(Base64CodecTest, DecodesOrRefusesText) {
  const struct {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {" Zm9v\r\nYm\tFy ", true, "foobar"},  // whitespace anywhere is skipped
      {"Zm9vYg==garbage!!", true, "foob"},   // everything after "=" is ignored
      {"Zm9vY=", false, ""},                 // one character before "=" holds no byte
      {"=Zm9v", true, ""},                   // "=" at a group start ends the data
      {"Zm9vY", false, ""},                  // ends after 1 character of a group
      {"Zm9vYm", false, ""},                 // ... after 2
      {"Zm9vYmF", false, ""},                // ... after 3
      {"Zm9v!mFy", false, ""},               // a foreign character
      {"Zm-v", false, ""},                   // the URL-safe alphabet is foreign
  };
  // Each row is checked for both the result and what was left in the output, so a refused text
  // must leave it empty.
  Base64Codec codec;
  for (const auto& c : cases) {
    std::string decoded = "stale";
    EXPECT_EQ(codec.Decode(c.text, &decoded), c.ok) << c.text;
    EXPECT_EQ(decoded, c.bytes) << c.text;
  }
}

}  // namespace
