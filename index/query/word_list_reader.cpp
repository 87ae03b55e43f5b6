/*
 * Looks up the index's in-memory word list by prefix. The constructor measures the run of entries
 * in nondecreasing order from the start. visitPrefix binary-searches that run, then scans every
 * later entry, and hands each hit to a callback that returns false to stop. findPrefix stops at
 * the first hit, wordsWithPrefix keeps each distinct text, and fuzzyMatches scores each distinct
 * word that begins with the typed word's first letter. A reader whose tables fail to open, or
 * whose word list is not in memory, keeps no table and finds nothing.
 */
#include "index/query/word_list_reader.h"

#include <unordered_set>

#include "index/query/word_similarity.h"
#include "index/store/index_database.h"

WordListReader::WordListReader(IndexDatabase& index) {
  if (!index.openQueryTables() || !index.bvWL().isInMemory()) return;
  const StringTable& table = index.bvWL();
  table_ = &table;
  count_ = table.count();
  // For the words a, b, a, c the run stops at 2, so positions 2 and 3 are searched as tail; an
  // empty list gives 0.
  sorted_ = count_ > 0 ? 1 : 0;
  while (sorted_ < count_ && word(sorted_ - 1) <= word(sorted_)) ++sorted_;
}

std::string_view WordListReader::word(int position) const {
  if (!table_ || position < 0 || position >= count_) return {};
  return table_->text(position);
}

template <typename Visit>
void WordListReader::visitPrefix(std::string_view prefix, Visit visit) const {
  if (!table_ || prefix.empty()) return;
  // The first word of the sorted run not below the prefix.
  int low = 0, high = sorted_;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (word(middle) < prefix)
      low = middle + 1;
    else
      high = middle;
  }
  // Walking on from the lower bound stops at the first word without the prefix, because in sorted
  // order all words that have it stand together.
  for (int i = low; i < sorted_ && word(i).starts_with(prefix); ++i)
    if (!visit(i)) return;
  for (int i = sorted_; i < count_; ++i)
    if (word(i).starts_with(prefix) && !visit(i)) return;
}

int WordListReader::findPrefix(std::string_view prefix) const {
  int found = -1;
  visitPrefix(prefix, [&](int position) {
    found = position;
    return false;
  });
  return found;
}

bool WordListReader::hasFirstLetter(std::string_view typed) const {
  return !typed.empty() && findPrefix(typed.substr(0, 1)) >= 0;
}

std::vector<std::string> WordListReader::wordsWithPrefix(std::string_view prefix) const {
  std::vector<std::string> words;
  std::unordered_set<std::string_view> seen;
  visitPrefix(prefix, [&](int position) {
    const std::string_view text = word(position);
    if (seen.insert(text).second) words.emplace_back(text);
    return true;
  });
  return words;
}

std::vector<FuzzyMatch> WordListReader::fuzzyMatches(std::string_view typed) const {
  std::vector<FuzzyMatch> matches;
  if (typed.empty()) return matches;
  std::unordered_set<std::string_view> seen;
  visitPrefix(typed.substr(0, 1), [&](int position) {
    const std::string_view text = word(position);
    if (!seen.insert(text).second) return true;
    std::string mask;
    if (wordSimilarity(typed, text, &mask) >= kFuzzyMatchScore) matches.push_back({std::string(text), mask});
    return true;
  });
  return matches;
}

int findWordPrefix(IndexDatabase& index, const char* text) {
  if (!text) return -1;
  return WordListReader(index).findPrefix(text);
}
