#include "index/query/word_similarity.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kLongestCompared = 254;  // the table's cells are bytes
constexpr int kFullScore = 100;
constexpr int kNearScore = 80;

}  // namespace

int allowedMissingLetters(size_t typedLength) {
  // Five to seven letters may miss one, eight and nine two; longer words go
  // on by the same step of one letter per four.
  if (typedLength < 5) return 0;
  return static_cast<int>(typedLength / 4);
}

int wordSimilarity(std::string_view typed, std::string_view word, std::string* mask) {
  const size_t n = typed.size();
  const size_t m = word.size();
  if (mask) mask->assign(m, '\0');
  if (n > kLongestCompared || m > kLongestCompared) return 0;

  // L[i][j]: the longest such subsequence of typed[i..] and word[j..].
  const size_t columns = m + 1;
  std::vector<uint8_t> table((n + 1) * columns, 0);
  auto at = [&](size_t i, size_t j) -> uint8_t& { return table[i * columns + j]; };
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      const bool near = (i > j ? i - j : j - i) < 3;
      if (typed[i] == word[j] && near)
        at(i, j) = static_cast<uint8_t>(at(i + 1, j + 1) + 1);
      else
        at(i, j) = std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  const size_t matched = at(0, 0);

  if (mask) {
    // Equal letters are copied along the table's path; this walk does not
    // apply the distance limit.
    size_t p = 0, q = 0;
    while (q < n && p < m) {
      if (typed[q] == word[p]) {
        (*mask)[p] = word[p];
        ++p;
        ++q;
      } else if (at(q + 1, p) < at(q, p + 1)) {
        ++p;
      } else {
        ++q;
      }
    }
  }

  if (matched == n) return kFullScore;
  if (n < 5) return 0;
  return matched + allowedMissingLetters(n) >= n ? kNearScore : 0;
}
