/*
 * Tests the wildcard matcher by exact result code, with only code 1 meaning a match and
 * WildcardMatch required to be true exactly then. The cases show the rules: matching is
 * case-sensitive, "!" or "^" negates a class, a reversed range still matches, a backslash escapes,
 * and "?" takes one whole UTF-8 character. validateWildcardPattern is checked for each negative
 * error code, isWildcardPattern for which characters make a pattern, and matching for its running
 * time with many stars.
 */
#include "wlib/wildcard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  int result;
};

TEST(Wildcard, Matches) {
  const MatchCase cases[] = {
      {"*.TXT", "A.TXT", 1},
      {"A?C", "ABC", 1},
      {"A?C", "AC", 3},
      {"A*B", "AXXB", 1},
      {"A*B", "AXXBC", 3},
      {"*X*Y", "AXBY", 1},
      {"[A-C]X", "BX", 1},
      {"[!A-C]X", "BX", 4},
      {"[^A-C]X", "DX", 1},
      {"[C-A]", "B", 1},
      {"\\*", "*", 1},
      {"\\*", "A", 5},
      {"A*", "A", 1},
      {"A**", "A", 1},   // trailing stars match the empty rest
      {"A*?*", "A", 3},  // but a "?" still needs a character
      {"*", "", 1},
      {"", "", 1},
      {"", "A", 2},
      {"[]", "A", 6},
      {"[!]", "A", 6},
      {"A\\", "A", 3},
      {"A\\", "AB", 6},
      {"a.txt", "A.TXT", 5},
      {"*.TXT", "a.txt", 3},
      {"[AB\\]]", "]", 1},
      {"R*.D?C", "REPORT.DOC", 1},
      {"*.DOC|*.PDF", "A.DOC", 3},  // "|" is a plain character to the matcher
      {"?", "\xC3\x89", 1},          // one UTF-8 character, two bytes
      {"?X", "\xC3\x89X", 1},
      {"[\xC3\x80-\xC3\x9D]", "\xC3\x89", 1},
      {"*[\xC3\x89]", "AB\xC3\x89", 1},
  };
  for (const MatchCase& k : cases) {
    EXPECT_EQ(matchWildcard(k.pattern, k.text), k.result) << k.pattern << " ~ " << k.text;
    EXPECT_EQ(WildcardMatch(k.pattern, k.text), k.result == 1) << k.pattern << " ~ " << k.text;
  }
}

TEST(Wildcard, Validation) {
  struct Case { const char* pattern; int error; };
  const Case cases[] = {
      {"*.TXT", 0}, {"[A-C]", 0}, {"\\[", 0},  {"A\\", -1}, {"[A\\", -1}, {"[A-]", -2},
      {"[A-", -2},  {"[A", -3},   {"[", -3},   {"[]", -4},  {"[!]", -4},  {"[^]", -4},
      {"[!", -3},   {"[C-\\", -1}, {"", 0},
  };
  for (const Case& k : cases) {
    // Starting from 99 shows that validation writes the error even on success, where it sets 0.
    int error = 99;
    EXPECT_EQ(validateWildcardPattern(k.pattern, &error), k.error == 0) << k.pattern;
    EXPECT_EQ(error, k.error) << k.pattern;
  }
}

TEST(Wildcard, EveryValidPatternCanBeMatchedWithoutMalformedResult) {
  for (const char* p : {"[!A]", "[A-C]*", "\\**", "?[^X]\\?"}) {
    int error = 0;
    ASSERT_TRUE(validateWildcardPattern(p, &error)) << p;
    // A pattern that passes validation must never get code 6, the code that empty classes and a
    // dangling backslash get in Matches.
    EXPECT_NE(matchWildcard(p, "ABCDEF"), 6) << p;
  }
}

TEST(Wildcard, PatternTest) {
  // A lone backslash counts as a pattern, while "-" outside a class does not.
  for (const char* p : {"*", "a?", "[x]", "\\"}) EXPECT_TRUE(isWildcardPattern(p)) << p;
  for (const char* p : {"", "plain.txt", "a-b"}) EXPECT_FALSE(isWildcardPattern(p)) << p;
}

TEST(Wildcard, ManyStarsStayFast) {
  const std::string text(200, 'a');
  const auto start = std::chrono::steady_clock::now();
  // Six stars over 200 "a"s with no "b" allow a great many ways to split the text, and the
  // one-second bound checks the matcher does not try them all.
  EXPECT_EQ(matchWildcard("*a*a*a*a*a*b", text.c_str()), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
