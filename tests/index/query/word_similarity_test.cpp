#include "index/query/word_similarity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SimilarityCase {
  const char* typed;
  const char* word;
  int score;
  const char* mask;  // with '_' for the bytes that did not match; null: not checked
};

std::string shown(const std::string& mask) {
  std::string text = mask;
  for (char& c : text)
    if (c == '\0') c = '_';
  return text;
}

TEST(WordSimilarity, ScoresAndMasks) {
  const SimilarityCase cases[] = {
      {"HOUSE", "HOUSES", 100, "HOUSE_"},
      {"HOUSE", "HORSE", 80, "HO_SE"},
      {"HOUSE", "MOUSE", 80, "_OUSE"},
      {"HOUZE", "HOUSE", 80, "HOU_E"},
      {"CAT", "CAR", 0, "CA_"},
      {"CAT", "CATALOG", 100, "CAT____"},
      {"ABCDEFGH", "ABDCEFGH", 80, nullptr},
      {"ABCDEFGH", "EFGHABCD", 0, nullptr},
      // A letter matched more than two places away does not count.
      {"AXXXB", "BAXXX", 80, nullptr},
      {"ABCDE", "EABCD", 80, nullptr},
      {"ABCDE", "DEABC", 0, nullptr},
      // Five to seven letters may miss one, eight and nine two.
      {"HOUSE", "HOXXE", 0, nullptr},
      {"ABCDEFGH", "ABXDEFXH", 80, nullptr},
      {"ABCDEFGHI", "ABXDEFXHX", 0, nullptr},
      // Ten letters or more: one missing letter per four typed ones.
      {"ABCDEFGHIJ", "ABXDEFXHIJ", 80, nullptr},
      {"ABCDEFGHIJ", "ABXDEXGHXJ", 0, nullptr},
      {"INFORMATION", "INFORMATOIN", 80, nullptr},
      {"ABCDEFGHIJKL", "ABXDEXGHXJKL", 80, nullptr},
      {"ABCDEFGHIJKL", "XBCXEFXHIXKL", 0, nullptr},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", 80, nullptr},
      {"ABCDEFGHIJ", "ABCDEFGHIJKLMN", 100, nullptr},
  };
  for (const SimilarityCase& c : cases) {
    std::string mask;
    EXPECT_EQ(wordSimilarity(c.typed, c.word, &mask), c.score) << c.typed << " / " << c.word;
    EXPECT_EQ(mask.size(), std::string(c.word).size());
    if (c.mask) {
      EXPECT_EQ(shown(mask), c.mask) << c.typed << " / " << c.word;
    }
  }
}

TEST(WordSimilarity, WordsBeyondTheTableScoreZero) {
  const std::string longWord(255, 'A');
  EXPECT_EQ(wordSimilarity(longWord, longWord), 0);
  EXPECT_EQ(wordSimilarity("AAAA", longWord), 0);
  EXPECT_EQ(wordSimilarity(std::string(254, 'A'), std::string(254, 'A')), 100);
}

}  // namespace
