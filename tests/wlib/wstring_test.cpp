/*
 * Tests WString's C-string copies, printf-style formatting, character removal, the fixed European
 * number layout, padded whole numbers and dates built from parts, from short text and from a time
 * value. Each case table pairs an input with the exact text expected, and the failure message
 * names the input. The CLocale fixture pins the locale so that month and weekday names are
 * predictable, and the number-layout test builds its own comma-decimal locale to show that the
 * process locale is ignored.
 */
#include "wlib/wstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "tests/test_support.h"

namespace {

// Names of months and weekdays come from the user's locale; the tests pin it.
class CLocale : public ::testing::Test {
 protected:
  // Setting LC_ALL to "C" before each test gives the English names the date pictures expect, such
  // as "Thursday" and "March".
  void SetUp() override { env_.set("LC_ALL", "C"); }
  testsupport::EnvironmentOverride env_;
};

// `first` is read again after the empty request, so an empty text must neither free nor reuse an
// earlier copy.
TEST(WStringCopy, EachRequestMakesAFreshCopyAndEmptyKeepsTheOld) {
  WString s("abc");
  const char* first = s.CopyText();
  EXPECT_STREQ(first, "abc");
  s.str() = "";
  const char* empty = s.CopyText();
  EXPECT_STREQ(empty, "");
  EXPECT_STREQ(first, "abc");  // still valid: an empty request releases nothing
  s.str() = "xyz";
  const char* second = s.CopyText();
  EXPECT_STREQ(second, "xyz");
}

// The copy is a snapshot: changing the text afterwards leaves what it points to as "before".
TEST(WStringCopy, CopyReflectsTheTextWhenMade) {
  WString s("before");
  const char* copy = s.c_str();
  s.str() = "after";
  EXPECT_STREQ(copy, "before");
}

// `ca` and `cb` must differ after copy construction, and `ca` must still read "one" after `c = a`,
// so neither a copy nor an assignment takes over the source's buffer.
TEST(WStringCopy, CopiesAndAssignmentsNeverShareACopy) {
  // Run under the sanitizers: every copy is released exactly once.
  WString a("one");
  const char* ca = a.CopyText();
  WString b(a);
  EXPECT_EQ(b, "one");
  const char* cb = b.CopyText();
  EXPECT_NE(ca, cb);
  WString c("two");
  c.CopyText();
  c = a;  // releases c's own copy
  EXPECT_STREQ(c.CopyText(), "one");
  EXPECT_STREQ(ca, "one");
}

TEST(WString, FormatAndRemoveChar) {
  WString s;
  s.format("%s-%03d", "id", 7);
  EXPECT_EQ(s, "id-007");
  struct Case { const char* text; char c; const char* expected; };
  // RemoveChar drops every occurrence ("1,234,5" becomes "12345"); empty text and text without the
  // character stay as they are.
  for (const Case& k : {Case{"1,234,5", ',', "12345"}, Case{"", ',', ""}, Case{"abc", 'x', "abc"}}) {
    WString r(k.text);
    r.RemoveChar(k.c);
    EXPECT_EQ(r, k.expected) << k.text;
  }
}

TEST(WString, NumberWithDecimalsIsEuropeanWhateverTheLocale) {
  struct Case { double value; int decimals; const char* expected; };
  const Case cases[] = {
      {1234567.891, 2, "1.234.567,89"},
      {0.5, 1, ",5"},
      {-1234.5, 1, "- 1.234,5"},
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1.000"},
      {12.345, 0, "12"},
      {1.03, 2, "1,03"},
  };
  // The layout groups thousands with a dot and uses a comma before decimals; a value below one has
  // no leading zero (0.5 gives ",5"), a negative gets "- " in front, and zero decimals give no
  // comma (12.345 gives "12").
  for (const Case& k : cases) EXPECT_EQ(WString(k.value, k.decimals), k.expected) << k.value;
}

// A process whose numbers use a comma and no grouping of their own still
// gets the European layout, neither doubled nor mixed.
TEST(WString, NumberLayoutDoesNotFollowTheProcessLocale) {
  // The locale is built in a temporary folder, and the test is skipped when the system cannot
  // build it.
  testsupport::TempFolder folder;
  const auto comma = testsupport::commaDecimalLocale(folder.path());
  if (!comma) GTEST_SKIP() << "localedef cannot make a test locale here (the package locales is missing)";
  testsupport::EnvironmentOverride env;
  // LOCPATH points setlocale at the folder that holds the built locale.
  env.set("LOCPATH", folder.path());
  // The current LC_NUMERIC is kept as a string so that it can be restored at the end.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, comma->c_str()), nullptr);
  // This confirms that the process really uses a comma before the WString checks rely on it.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(WString(1234.5, 1), "1.234,5");
  EXPECT_EQ(WString(-0.25, 2), "- ,25");
  EXPECT_EQ(WString(1234567.0, 0), "1.234.567");
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(WString, WholeNumber) {
  struct Case { int32_t value; uint16_t width; bool zeros; const char* expected; };
  const Case cases[] = {
      {42, 5, true, "00042"},   {-42, 5, true, "-0042"}, {0, 3, true, "000"},
      {-7, 2, true, "-7"},      {42, 5, false, "42"},    {-2147483647 - 1, 2, false, "-2147483648"},
      {123456, 3, true, "123456"},
  };
  // The minus sign counts toward the width (-42 at width 5 gives "-0042"); a width smaller than
  // the digits never cuts them, and with `zeros` false nothing is padded. The smallest int32 is
  // written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
  for (const Case& k : cases) EXPECT_EQ(WString(k.value, k.width, k.zeros), k.expected) << k.value;
}

TEST_F(CLocale, DateFromPartsFollowsThePicture) {
  struct Case { int y, m, d; const char* picture; const char* expected; };
  const Case cases[] = {
      {2024, 3, 7, "dd/MM/yyyy", "07/03/2024"},
      {2024, 3, 7, "d.M.yy", "7.3.24"},
      {2005, 1, 2, "yyyy-MM-dd", "2005-01-02"},
      {2024, 3, 7, "dddd d MMMM yyyy", "Thursday 7 March 2024"},
      {2024, 3, 7, "ddd MMM", "Thu Mar"},
      {2024, 3, 7, "'day' d 'o''clock'", "day 7 o'clock"},
      {2024, 2, 30, "dd/MM/yyyy", ""},  // no such date
      {2023, 2, 29, "dd/MM/yyyy", ""},
      {2024, 2, 29, "dd/MM/yyyy", "29/02/2024"},
  };
  // "d", "M" and "yy" are unpadded or short forms, four letters give full names and three give
  // abbreviations; quoted text is literal and a doubled quote gives one quote. A date that does
  // not exist (30 February, or 29 February 2023) gives empty text, while the leap year 2024
  // accepts 29 February.
  for (const Case& k : cases) EXPECT_EQ(WString(k.y, k.m, k.d, k.picture), k.expected) << k.picture;
}

TEST_F(CLocale, DateFromShortText) {
  struct Case { const char* text; int kind; const char* expected; };
  const Case cases[] = {
      {"31/12/69", 1, "2069-12-31"}, {"01/01/70", 1, "1970-01-01"}, {"15.06.99", 1, "1999-06-15"},
      {"31/12/69", 2, ""},           {"1/1/70", 1, ""},             {"", 1, ""},
      {"ab/cd/ef", 1, ""},           {"31/02/05", 1, ""},
  };
  // With kind 1, a two-digit year of 69 becomes 2069 and 70 becomes 1970; one-digit fields, empty
  // text, letters and 31 February all give empty text, as does the same text read with kind 2.
  for (const Case& k : cases)
    EXPECT_EQ(WString(WString(k.text), k.kind, "yyyy-MM-dd"), k.expected) << k.text;
}

TEST_F(CLocale, DateFromATimeUsesLocalTime) {
  // With TZ set to UTC, local time equals UTC, so 365 days after the epoch falls on 1971-01-01
  // because 1970 is not a leap year.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(WString(std::time_t{86400 * 365}, "yyyy-MM-dd"), "1971-01-01");
  unsetenv("TZ");
  tzset();
}

}  // namespace
