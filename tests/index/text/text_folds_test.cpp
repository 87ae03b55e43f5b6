#include "index/text/text_folds.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "index/text/word_pair_tokenizer.h"

namespace {

std::string wordFold(std::string s) {
  normalizeWordChars(s);
  return s;
}
std::string nameFold(std::string s) {
  foldAccentsUpper(s);
  return s;
}
std::string blankFold(std::string s) {
  collapseSpaces(s);
  return s;
}

TEST(TextFolds, BlankFoldThenWordFold) {
  const std::string blanks = blankFold("  Hello,\tWorld! ");
  EXPECT_EQ(blanks, "Hello, World! ");
  EXPECT_EQ(wordFold(blanks), "HELLO  WORLD  ");
  EXPECT_EQ(blankFold("   \t\r\n "), "");
  EXPECT_EQ(blankFold(""), "");
  EXPECT_EQ(wordFold(""), "");
  EXPECT_EQ(collapseSpaces(static_cast<char*>(nullptr)), nullptr);
}

TEST(TextFolds, BlankFoldReturnsTheTerminator) {
  char text[] = " a  b ";
  char* end = collapseSpaces(text);
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(end - text, 4);
}

struct FoldCase {
  const char* input;
  const char* word;
  const char* name;
};

// UTF-8 inputs; each character folds as its Windows-1252 code would.
// Letters fold to plain letters; spaces, punctuation and symbols are blanks
// in the word form, as their ASCII counterparts are.
const FoldCase kCases[] = {
    {"Cr\u00e8me br\u00fbl\u00e9e", "CREME BRULEE", "CREME BRULEE"},
    {"Stra\u00dfe", "STRABE", "STRABE"},
    {"1920\u00d71080", "1920X1080", "1920X1080"},  // the multiplication sign reads as the letter typed for it
    {"\u00f7", " ", "\u00f7"},                 // division sign: a blank, or itself in a name
    {"\u00a7", " ", "S"},                      // section sign
    {"\u00bd", " ", "\u00bd"},                 // one half stays in a name
    {"R\u00e9sum\u00e9*.DOC", "RESUME  DOC", "RESUME*.DOC"},
    {"mail@host", "MAIL@HOST", "MAIL@HOST"},   // the at sign is a word character
    {"\u0161\u017e\u0178\u0160", "SZYS", "SZYS"},
    {"\u0192", "A", "F"},                      // the code page's 83
    {"100\u20ac", "100 ", "100\u20ac"},         // the code page's 80
    {"\u00b5\u00b6", "U ", "U\u00b6"},
    {"\u0153uvre", " UVRE", "\u0152UVRE"},     // small oe: a blank word character, a capital in a name
    {"a\u00a0b", "A B", "A\u00a0B"},          // the no-break space separates words
    {"mot\u202f:", "MOT  ", "MOT\u202f:"},      // so does the narrow one of French typography
    {"wait\u2026what", "WAIT WHAT", "WAIT\u2026WHAT"},  // the ellipsis (85)
    {"\u201eja\u201c \u201aja\u2018", " JA   JA ", "\u201eJA\u201c \u201aJA\u2018"},  // low quotes (84, 82)
    {"\u0416\u4e2d", "  ", "\u0416\u4e2d"},    // outside the code page: one blank per character
    {"x\xC3y", "X Y", "X\xC3Y"},               // a stray byte is one unmapped character
    {"tab\there", "TAB HERE", "TAB HERE"},
    {"1,5-2", "1 5 2", "1,5-2"},
};

TEST(TextFolds, WordAndNameFormsOfUtf8Text) {
  for (const FoldCase& c : kCases) {
    EXPECT_EQ(wordFold(c.input), c.word) << c.input;
    EXPECT_EQ(nameFold(c.input), c.name) << c.input;
  }
}

TEST(TextFolds, FoldsDoNotDependOnTheProcessLocale) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(wordFold("\u00e9t\u00e9"), "ETE");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(wordFold("\u00e9t\u00e9"), "ETE");
}

TEST(TextFolds, WordSeparators) {
  EXPECT_EQ(std::string(wordSeparators).size(), 27u);
  for (char c : std::string(" \t\r\n,.:;()<>{}[]-+*?!_&=/|\\")) EXPECT_TRUE(isWordSeparator(c)) << c;
  for (char c : std::string("@aZ0'\"#$%~")) EXPECT_FALSE(isWordSeparator(c)) << c;
}

TEST(WordPairTokenizer, YieldsOverlappingPairs) {
  struct Case {
    const char* text;
    std::vector<std::string> pairs;
  } cases[] = {
      {"a b c", {"A B", "B C"}},
      {"one", {}},
      {"a b ", {"A B", "B "}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    WordPairTokenizer tokenizer;
    tokenizer.startTokens(text.data());
    std::vector<std::string> got;
    while (char* pair = tokenizer.nextToken()) got.emplace_back(pair);
    EXPECT_EQ(got, c.pairs) << c.text;
  }
}

}  // namespace
