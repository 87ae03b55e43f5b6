// SearchRequest: one search as the index engine evaluates it. The search
// thread fills the criteria texts, the fuzzy switch and the date and size
// bounds; prepareQuery folds the texts and fills the word lists;
// evaluateQuery evaluates it against one index and asks matchesFile about
// each candidate file.
//
// Sizes are 64-bit byte counts, so bounds beyond 2 GB work. Dates are
// FILETIME counts (100 ns since 1601, UTC).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/query/query_word.h"
#include "wlib/sortedlist.h"

class SearchRequest {
 public:
  SearchRequest() = default;
  SearchRequest(const SearchRequest&) = delete;
  SearchRequest& operator=(const SearchRequest&) = delete;

  // The criteria texts; none when not given.
  std::optional<std::string> exactPhrase;
  std::optional<std::string> allWordsText;
  std::optional<std::string> anyWordText;
  std::optional<std::string> noneOfThoseText;
  std::optional<std::string> fileNamePatterns;  // see namePatternPieces
  bool isFuzzy = false;
  bool hasDateFrom = false;
  uint64_t dateFrom = 0;  // inclusive
  bool hasDateTo = false;
  uint64_t dateTo = 0;  // exclusive
  int64_t sizeFrom = 0;  // bytes, inclusive; 0 or less: no bound
  int64_t sizeTo = 0;    // bytes, inclusive; 0 or less: no bound

  // Lists of QueryWord in the order the words were added.
  SortedList allWords;
  SortedList anyWord;
  SortedList noneOfThose;
  QueryWordList wordsToHighlight;
  QueryWordList* highlightTarget = nullptr;  // not owned; handed to each result

  // Set by normalize when the text is given and not empty.
  bool hasExactPhrase = false;
  bool hasAllWords = false;
  bool hasAnyWord = false;
  bool hasNoneOfThose = false;
  bool hasFileName = false;

  // A size bound from the decimal kilobytes of a criteria text: the value
  // times 1024, 0 for an empty text or one that is no number.
  static int64_t sizeBoundFromKilobytes(std::string_view text);

  // Folds the word texts (blank fold, then the word form) and the file-name
  // text (the name form) in place and sets the presence flags.
  void normalize();

  // Takes the word into wordsToHighlight (see QueryWordList::addUnique).
  QueryWord* addHighlightWord(QueryWord* word);

  // Whether the file passes the file-name, date, size and phrase criteria.
  // `storedText` is what the index keeps after the path: the last-write
  // time and the size. A drive-less path has no place on this machine (a
  // path of a medium that is not mounted where the search looks, or a
  // relative path); its text is never read. `acceptDriveless`: such a path
  // may pass, and so may a file whose text cannot be had for the phrase.
  bool matchesFile(const std::string& path, const char* storedText, bool acceptDriveless,
                   bool drivelessPath) const;
  // The same, with every path that is not absolute taken as drive-less.
  bool matchesFile(const std::string& path, const char* storedText, bool acceptDriveless) const;

  bool matchesFileName(const std::string& path) const;
  bool matchesDateAndSize(const char* storedText) const;
  bool containsPhrase(const std::string& path, bool acceptUnreadable) const;
};

// The patterns of a file-name text: separated by '|' or ';' (as users type
// them), and by blanks where every blank-separated part holds a wildcard.
// The cut stops at an empty piece.
std::vector<std::string> namePatternPieces(const std::string& patterns);

// The callbacks of a search: the number of candidates (before the walk)
// and of hits (after it); and one call per hit with the file's text (path,
// TAB, stored time and size), the request's highlight target and the
// index's description, volume label and volume identity.
using SearchCountFn = void (*)(int count);
using SearchResultFn = void (*)(void* userData, const char* fileText, QueryWordList* highlightTarget,
                                const char* description, const char* volumeLabel, const char* volumeIdText);
