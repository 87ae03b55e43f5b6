// The in-place text folds of the index engine. Every text that is indexed or
// searched passes through them, so that a word in a file and a word typed
// into a search meet in one form:
//   collapseSpaces     the blank fold (control characters become blanks,
//                      runs of blanks become one, leading blanks go);
//   normalizeWordChars the word form: digits, A-Z, '@', the no-break space
//                      and blanks only;
//   foldAccentsUpper   the name form of file names, paths and patterns:
//                      accents off, upper case, punctuation kept.
// Texts are UTF-8. The folds decode each character and apply the Western
// (Windows-1252) character maps by code point; characters outside that code
// page are treated like its unmapped high characters (a blank in the word
// form, unchanged in the name form). Upper-casing is fixed here and never
// depends on the process locale, so indexing and searching always agree.
// No fold allocates; each output is never longer than its input.
#pragma once

#include <string>

// The 27 characters at which query and file texts are cut into words.
inline constexpr char wordSeparators[] = " \t\r\n,.:;()<>{}[]-+*?!_&=/|\\";

// One flag per byte value: the test runs for every character of every
// indexed text.
inline constexpr struct WordSeparatorTable {
  bool flag[256] = {};
  constexpr WordSeparatorTable() {
    for (const char* s = wordSeparators; *s; ++s) flag[static_cast<unsigned char>(*s)] = true;
  }
} kWordSeparatorTable{};

inline bool isWordSeparator(char c) { return kWordSeparatorTable.flag[static_cast<unsigned char>(c)]; }

// Each returns the position of the folded text's terminating NUL, or null
// for a null text.
char* collapseSpaces(char* text);
char* normalizeWordChars(char* text);
char* foldAccentsUpper(char* text);

// The same folds on a string, which is shortened to the folded text.
void collapseSpaces(std::string& text);
void normalizeWordChars(std::string& text);
void foldAccentsUpper(std::string& text);
