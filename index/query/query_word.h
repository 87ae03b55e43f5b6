// QueryWord: one word of a search (in its folded form) or the whole exact
// phrase, with the match mask of a fuzzy match; and QueryWordList, the list
// of the words to highlight in the results: one word per kind and text,
// ordered by kind, then by the bytes of the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wlib/sortedlist.h"

class QueryWord : public ListNode {
 public:
  static constexpr uint8_t kWord = 0;
  static constexpr uint8_t kPhrase = 1;

  // `mask` is the match mask of a fuzzy match: for each byte of `text`, the
  // byte itself where it matched the typed word and 0 elsewhere; the mask
  // shows those zeros as "_". No mask: a word taken as typed.
  QueryWord(std::string_view text, const std::string* mask, uint8_t kind);
  // A copy that is in no list.
  QueryWord(const QueryWord& other);
  QueryWord& operator=(const QueryWord&) = delete;

  std::string text;
  std::optional<std::string> display;
  uint8_t kind = kWord;
  uint8_t flag = 0;
};

// By kind, then by the bytes of the text.
int compareQueryWords(const ListNode* a, const ListNode* b);

class QueryWordList : public SortedList {
 public:
  QueryWordList() = default;

  // Installs the order of compareQueryWords and sorts; later sorted inserts
  // keep that order.
  void Sort() override;

  // Takes the word: when the list holds a word of its kind and text, the
  // new one is destroyed and the old one returned; else the new one is
  // inserted in the list's order and returned.
  QueryWord* addUnique(QueryWord* word);

  QueryWord* find(uint8_t kind, std::string_view text) const;
};

// The words of a criteria text: the pieces between word separators that
// are not empty, in their order.
std::vector<std::string> cutAtWordSeparators(std::string_view text);
