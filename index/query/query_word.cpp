/*
 * Builds query words, keeps the highlight list ordered and free of duplicates, and cuts criteria
 * texts into words. A fuzzy word's mask becomes its display string, and addUnique looks up the
 * kind and text before a sorted insert.
 */
#include "index/query/query_word.h"

#include <memory>

#include "index/text/text_folds.h"

QueryWord::QueryWord(std::string_view text, const std::string* mask, uint8_t kind) : text(text), kind(kind) {
  if (!mask) return;
  // For text "house" with mask bytes h, o, 0, s, e, the display is "ho_se"; bytes past a shorter
  // mask stay '_'.
  std::string shown(text.size(), '_');
  for (size_t i = 0; i < shown.size() && i < mask->size(); ++i)
    if ((*mask)[i] != '\0') shown[i] = (*mask)[i];
  display = std::move(shown);
}

QueryWord::QueryWord(const QueryWord& other)
    : ListNode(), text(other.text), display(other.display), kind(other.kind), flag(other.flag) {}

int compareQueryWords(const ListNode* a, const ListNode* b) {
  const auto* left = static_cast<const QueryWord*>(a);
  const auto* right = static_cast<const QueryWord*>(b);
  if (left->kind != right->kind) return left->kind < right->kind ? -1 : 1;
  // std::string compares as unsigned bytes.
  const int order = left->text.compare(right->text);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void QueryWordList::Sort() {
  SetOrder(compareQueryWords);
  SortedList::Sort();
}

QueryWord* QueryWordList::find(uint8_t kind, std::string_view text) const {
  for (ListNode* node = GetHead(); node; node = node->GetNext()) {
    auto* word = static_cast<QueryWord*>(node);
    if (word->kind == kind && word->text == text) return word;
  }
  return nullptr;
}

QueryWord* QueryWordList::addUnique(QueryWord* word) {
  // Owning the word first means it is destroyed when a duplicate is found.
  std::unique_ptr<QueryWord> owned(word);
  if (QueryWord* present = find(word->kind, word->text)) return present;
  InsertSorted(owned.release());
  return word;
}

std::vector<std::string> cutAtWordSeparators(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  // Letting i reach the size treats the end as a separator, so the last word is kept.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isWordSeparator(text[i])) continue;
    if (i > start) words.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
}
