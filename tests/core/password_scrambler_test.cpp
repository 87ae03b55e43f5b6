/*
 * Tests the hex scrambling of passwords under a PasswordKey of eight 32-bit words: output length,
 * fixed outputs, round trips, damaged input, the text form of a key and the id hashed from a
 * machine id. composeStoredPassword joins a password and a time with a line feed, and
 * passwordOfStoredText gives an empty password for text without one.
 */
#include "core/password_scrambler.h"

#include <gtest/gtest.h>

#include "core/appsettings.h"
#include "core/machine_identity.h"

namespace {

const PasswordKey kKey = {0x5A3C96E1, 0x0B7D24F8, 0xC1E6539A, 0x7F20B4D3,
                          0xE84A1C67, 0x29D5F03B, 0x96B8E712, 0x4C0F7A5D};

TEST(Scrambler, OddTextTakesItsZeroAlong) {
  const std::string hex = scrambleToHex("abcde", kKey);
  // Five bytes give twelve hex digits: the odd length takes a zero byte along, making six bytes.
  EXPECT_EQ(hex.size(), 12u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  // 6162636465 would be the plain bytes in hex; the first ten digits must differ from them.
  EXPECT_NE(hex.substr(0, 10), "6162636465");
  EXPECT_EQ(unscrambleFromHex(hex, kKey), "abcde");
}

// The stored form of a password under the default key: fixed, so that a
// settings file moved to another copy of the program stays readable.
TEST(Scrambler, FixedStoredForms) {
  EXPECT_EQ(scrambleToHex("secret", kKey), "388650dceb8e");
  EXPECT_EQ(scrambleToHex("abcde", kKey), "37e1f3a35660");
  EXPECT_EQ(unscrambleFromHex("388650dceb8e", kKey), "secret");
  // kDefaultPasswordKeyText is expected to parse to kKey, so the fixed forms above are those of
  // the default key.
  EXPECT_EQ(*parsePasswordKey(kDefaultPasswordKeyText), kKey);
}

TEST(Scrambler, RoundTrips) {
  // Covers empty text, one byte, UTF-8 with a line feed and a time, and 1500 bytes.
  for (const std::string& text : {std::string(), std::string("x"), std::string("p\xC3\xA4ss w\xC3\xB6rd\n14/12/26 10:00:00"),
                                 std::string(1500, 'q')})
    EXPECT_EQ(unscrambleFromHex(scrambleToHex(text, kKey), kKey), text) << text.size();
}

TEST(Scrambler, DamagedStoredTextGivesNoCrashAndNoPassword) {
  // Non-hex digits, an odd digit count and a lone digit must not crash, and the password read from
  // the result holds no line feed.
  for (const char* damaged : {"zz", "abc", "!", "0"})
    EXPECT_EQ(passwordOfStoredText(unscrambleFromHex(damaged, kKey)).find('\n'), std::string::npos);
  EXPECT_EQ(passwordOfStoredText("no line feed"), "");
  // An empty password composed with a time reads back as empty.
  EXPECT_EQ(passwordOfStoredText(composeStoredPassword("", "12/14/26 10:00:00")), "");
  EXPECT_EQ(passwordOfStoredText(composeStoredPassword("secret", "12/14/26 10:00:00")), "secret");
}

TEST(Scrambler, KeyText) {
  const std::string text = formatPasswordKey(kKey);
  // Upper-case hex, eight digits per word with leading zeros, words separated by one blank.
  EXPECT_EQ(text, "5A3C96E1 0B7D24F8 C1E6539A 7F20B4D3 E84A1C67 29D5F03B 96B8E712 4C0F7A5D");
  EXPECT_EQ(parsePasswordKey(text), kKey);
  // Rejected: empty text, too few or too many words, a non-hex digit, and a word of nine digits.
  for (const char* bad : {"", "1 2 3", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 G", "123456789 2 3 4 5 6 7 8"})
    EXPECT_FALSE(parsePasswordKey(bad)) << bad;
}

TEST(ProductId, HashedMachineId) {
  // The trailing line feed is ignored, as the next check shows; the id has 32 characters and is
  // not the machine id itself.
  const std::string id = productIdFromMachineId("0123456789abcdef0123456789abcdef\n");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_NE(id, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(productIdFromMachineId("0123456789abcdef0123456789abcdef"), id);
  EXPECT_NE(productIdFromMachineId("1123456789abcdef0123456789abcdef"), id);
  // An empty or uninitialized machine id gives "0000".
  EXPECT_EQ(productIdFromMachineId(""), "0000");
  EXPECT_EQ(productIdFromMachineId("uninitialized\n"), "0000");
  EXPECT_FALSE(getWindowsProductId().empty());
}

}  // namespace
