// WordPairTokenizer: cuts a text into overlapping word pairs ("A B C" gives
// "A B", then "B C") for the token table of an index. It works in place on
// the caller's text, cutting each pair off with a terminator that the next
// call puts back; each caller keeps its own tokenizer.
#pragma once

class WordPairTokenizer {
 public:
  // Folds the text (blank fold, then word fold) and makes it the current
  // text; any earlier cut is forgotten.
  void startTokens(char* text);
  // The next word pair, terminated inside the text, or null when no further
  // pair exists.
  char* nextToken();

 private:
  char* current_ = nullptr;
  char* cut_ = nullptr;  // the blank replaced by a terminator, if any
};
