// Glob matching of file names: "?" one character, "*" any run (empty
// included), "[set]" with ranges and "!"/"^" negation, "\" escapes. The
// matcher compares exactly; callers that want case-insensitive matching fold
// pattern and text first. Texts are UTF-8: "?" and set members stand for one
// character, not one byte, and ranges compare code points.
#pragma once

// Results of matchWildcard.
enum WildcardResult {
  kWildcardMatch = 1,         // the text matches
  kWildcardPatternEnded = 2,  // the pattern ended while text remained
  kWildcardTextEnded = 3,     // the text ended while pattern remained
  kWildcardSetRejected = 4,   // a set did not accept the text character
  kWildcardLiteral = 5,       // a literal character differed
  kWildcardMalformed = 6,     // the pattern is malformed
};

// Codes of validateWildcardPattern.
enum WildcardPatternError {
  kPatternValid = 0,
  kPatternTrailingEscape = -1,  // a backslash at the end of the pattern or a set
  kPatternOpenRange = -2,       // a range lacks its upper bound
  kPatternUnclosedSet = -3,     // a set is not closed
  kPatternEmptySet = -4,        // a set is empty: "[]", "[!]" or "[^]"
};

// True when the text contains "*", "?", "[" or "\".
bool isWildcardPattern(const char* text);

// True for a pattern that the matcher can use; false with the code of the
// first fault otherwise.
bool validateWildcardPattern(const char* pattern, int* error);

int matchWildcard(const char* pattern, const char* text);
// The part of the matcher that handles "*": `pattern` stands at the star.
int matchAfterStar(const char* pattern, const char* text);

bool WildcardMatch(const char* pattern, const char* text);
