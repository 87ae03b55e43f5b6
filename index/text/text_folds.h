// The in-place text folds of the index engine. Every text that is indexed or
// searched passes through them, so that a word in a file and a word typed
// into a search meet in one form:
//   collapseSpaces     the blank fold (control characters become blanks,
//                      runs of blanks become one, leading blanks go);
//   normalizeWordChars the word form: digits, A-Z, '@' and blanks only;
//                      every space, punctuation mark and symbol is a
//                      blank, in ASCII and beyond;
//   foldAccentsUpper   the name form of file names, paths and patterns:
//                      accents off, upper case, punctuation kept.
// Texts are UTF-8. The folds decode each character and apply the Western
// (Windows-1252) character maps by code point; characters outside that code
// page are treated like its unmapped high characters (a blank in the word
// form, unchanged in the name form). Upper-casing is fixed here and never
// depends on the process locale, so indexing and searching always agree.
// No fold allocates; each output is never longer than its input.
#pragma once

#include <array>
#include <string>

// The 27 characters at which query and file texts are cut into words.
inline constexpr char wordSeparators[] = " \t\r\n,.:;()<>{}[]-+*?!_&=/|\\";

// One look-up per character: the tokenizers of the index run on every byte
// of the indexed text.
inline constexpr std::array<bool, 256> kWordSeparatorTable = [] {
  std::array<bool, 256> table{};
  for (const char* s = wordSeparators; *s; ++s) table[static_cast<unsigned char>(*s)] = true;
  return table;
}();

inline bool isWordSeparator(char c) { return kWordSeparatorTable[static_cast<unsigned char>(c)]; }

// Each returns the position of the folded text's terminating NUL, or null
// for a null text.
char* collapseSpaces(char* text);
char* normalizeWordChars(char* text);
char* foldAccentsUpper(char* text);

// The same folds on a string, which is shortened to the folded text.
void collapseSpaces(std::string& text);
void normalizeWordChars(std::string& text);
void foldAccentsUpper(std::string& text);
