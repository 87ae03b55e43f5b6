/*
 * Tests the result cell's text helpers. mediumLines builds a medium's lines from its description
 * and label. fitLine cuts text into lines of a given width, measured here at one pixel per
 * character. highlightRuns and highlightColour turn per-byte codes into coloured runs. The local
 * lines helper calls fitLine over a whole text so each case can compare the full list of lines.
 */
#include "ui/result_cell_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every character one pixel wide (the texts below are ASCII but one).
int oneEach(std::string_view text) {
  int n = 0;
  // Counts a byte only when it is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) adds
  // one and the width equals the character count.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Cuts off the prefix fitLine returns, again and again; the loop ends only because fitLine takes
// at least one character, which the width 1 and width 0 cases check.
std::vector<std::string> lines(std::string text, int width) {
  std::vector<std::string> out;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t n = fitLine(rest, width, oneEach);
    out.emplace_back(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  return out;
}

TEST(ResultCellText, AMediumIsNamedByItsDescriptionAndLabelNeverByItsIdentity) {
  struct Case {
    const char* name;
    std::string description, label;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"both", "Photos stick", "PHOTOS", {"Photos stick", "PHOTOS"}},
      {"no label", "Photos stick", "", {"Photos stick"}},
      {"the label as its description", "PHOTOS", "PHOTOS", {"PHOTOS"}},
      {"nothing known", "", "", {}},
  };
  // The streamed name tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(mediumLines(c.description, c.label), c.expected) << c.name;
}

TEST(ResultCellText, LinesFitTheWidthAndBreakBeforeAWord) {
  const std::string word100(100, 'w');
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"fits whole", "tea for two", 40, {"tea for two"}},
      {"a long word breaks at the fitted length", word100, 30,
       {word100.substr(0, 30), word100.substr(30, 30), word100.substr(60, 30), word100.substr(90)}},
      // 26 letters, a space, then more: the line ends before the space.
      {"breaks at the last space within 20 characters",
       "abcdefghijklmnopqrstuvwxyz tail of the snippet here", 30,
       {"abcdefghijklmnopqrstuvwxyz", " tail of the snippet here"}},
      {"a space further back than 20 characters is not used",
       "ab " + std::string(40, 'x'), 30, {"ab " + std::string(27, 'x'), std::string(13, 'x')}},
      {"a one-pixel width still advances", "abc", 1, {"a", "b", "c"}},
      {"no width at all still advances", "ab", 0, {"a", "b"}},
      {"a character is never split", "\xC3\xA9t\xC3\xA9", 2, {"\xC3\xA9t", "\xC3\xA9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(c.text, c.width), c.expected) << c.name;
}

TEST(ResultCellText, RunsOfEqualCodeWithTheirColours) {
  // Equal neighbouring codes merge into half-open runs: {0,1,1,0,0,0,2} over 7 bytes gives [0,1)
  // [1,3) [3,6) [6,7).
  const auto runs = highlightRuns({0, 1, 1, 0, 0, 0, 2}, 7);
  ASSERT_EQ(runs.size(), 4u);
  const std::vector<std::tuple<std::size_t, std::size_t, int>> expected = {{0, 1, 0}, {1, 3, 1}, {3, 6, 0}, {6, 7, 2}};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].begin, std::get<0>(expected[i]));
    EXPECT_EQ(runs[i].end, std::get<1>(expected[i]));
    EXPECT_EQ(runs[i].code, std::get<2>(expected[i]));
  }
  EXPECT_EQ(highlightColour(1), 0x88FFFFu);
  EXPECT_EQ(highlightColour(2), 0xCCFFCCu);
  EXPECT_EQ(highlightColour(6), 0xFFCCCCu);
  // Code 7 gives the same colour as code 1.
  EXPECT_EQ(highlightColour(7), 0x88FFFFu);
  EXPECT_FALSE(highlightColour(0));
  // Codes shorter than the text count as plain.
  ASSERT_EQ(highlightRuns({3}, 4).size(), 2u);
  EXPECT_EQ(highlightRuns({3}, 4)[1].code, 0);
}

}  // namespace
