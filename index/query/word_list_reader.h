// WordListReader: the words of an index's word list (bvWL) by prefix, for
// the fuzzy scans of a search. The list is sorted when the index is closed;
// while it stays open, live updates append new words behind the sorted
// part. The reader measures the sorted run once, binary-searches it and
// reads the unsorted tail in full, so every word is found, also before the
// next close. The caller holds the database's read lock for the reader's
// lifetime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class IndexDatabase;
class StringTable;

struct FuzzyMatch {
  std::string word;
  std::string mask;  // see wordSimilarity
};

class WordListReader {
 public:
  // Opens the query tables of the index when they are not (bvWL loaded).
  explicit WordListReader(IndexDatabase& index);

  bool isOpen() const { return table_ != nullptr; }
  int count() const { return count_; }
  int sortedCount() const { return sorted_; }
  std::string_view word(int position) const;

  // The first entry that begins with `prefix`: in the sorted run, else in
  // the tail; -1 when none.
  int findPrefix(std::string_view prefix) const;

  // Every word that begins with `prefix`, each text once.
  std::vector<std::string> wordsWithPrefix(std::string_view prefix) const;

  // The fuzzy scan of a typed word: every word of its first letter whose
  // similarity makes it a match, each text once, with its mask. Empty when
  // no word begins with that letter.
  std::vector<FuzzyMatch> fuzzyMatches(std::string_view typed) const;

  // True when some word begins with the typed word's first letter.
  bool hasFirstLetter(std::string_view typed) const;

 private:
  template <typename Visit>
  void visitPrefix(std::string_view prefix, Visit visit) const;

  const StringTable* table_ = nullptr;
  int count_ = 0;
  int sorted_ = 0;
};

// The entry of bvWL of the first word that begins with `text`, -1 when
// none; also words that live updates appended behind the sorted part are
// found.
int findWordPrefix(IndexDatabase& index, const char* text);
