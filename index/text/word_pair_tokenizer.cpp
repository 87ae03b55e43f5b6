/*
 * Hands out overlapping word pairs in place: each pair ends where its second blank becomes a
 * terminator, and the next call restores that blank.
 */
#include "index/text/word_pair_tokenizer.h"

#include <cstring>

#include "index/text/text_folds.h"

void WordPairTokenizer::startTokens(char* text) {
  collapseSpaces(text);
  normalizeWordChars(text);
  current_ = text;
  cut_ = nullptr;
}

char* WordPairTokenizer::nextToken() {
  if (!current_ || !*current_) return nullptr;
  if (cut_) {
    *cut_ = ' ';
    cut_ = nullptr;
  }
  char* firstBlank = std::strchr(current_, ' ');
  // With no blank left, a lone last word makes no pair.
  if (!firstBlank) return nullptr;
  char* secondBlank = std::strchr(firstBlank + 1, ' ');
  if (secondBlank) {
    *secondBlank = '\0';
    cut_ = secondBlank;
  }
  char* pair = current_;
  current_ = firstBlank + 1;
  return pair;
}
