/*
 * Checks when quoted-printable is needed (only a line past 998 bytes or a byte beyond ASCII) and
 * how encoding escapes '=', a blank before a line end and such bytes, and soft-breaks long lines.
 */
#include "wlib/quoted_printable.h"

#include <gtest/gtest.h>

TEST(QuotedPrintable, OnlyLongLinesAndBytesBeyondAsciiNeedIt) {
  EXPECT_FALSE(needsQuotedPrintable("short\r\n.\r\n" + std::string(998, 'x')));
  EXPECT_TRUE(needsQuotedPrintable(std::string(999, 'x')));
  EXPECT_TRUE(needsQuotedPrintable("caf\xc3\xa9"));
}

TEST(QuotedPrintable, EncodesWithSoftBreaksAndEscapes) {
  // The blank before the bare \n becomes =20 and that \n becomes \r\n, while the blank and tab
  // inside the line stay as they are.
  EXPECT_EQ(encodeQuotedPrintable("a=b \tc \nd\r\n\xc3\xa9\x01"), "a=3Db \tc=20\r\nd\r\n=C3=A9=01");
  const std::string encoded = encodeQuotedPrintable(std::string(100, 'x'));
  // A soft break "=\r\n" follows the first 75 bytes, so with its '=' that line is 76 bytes long.
  EXPECT_EQ(encoded, std::string(75, 'x') + "=\r\n" + std::string(25, 'x'));
}
