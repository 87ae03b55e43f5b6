/*
 * Matches glob patterns against UTF-8 texts through two functions that call each other.
 * matchWildcard walks pattern and text together and hands off to matchAfterStar at a star.
 * matchAfterStar retries the rest of the pattern at successive text positions by calling
 * matchWildcard again. Both return a WildcardResult giving the reason a match stopped, and
 * matchAfterStar uses that reason to decide whether moving further along the text can help.
 * validateWildcardPattern checks the same set and escape syntax ahead of time, while the matcher
 * reports a malformed pattern when it meets one.
 */
#include "wlib/wildcard.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 character at `p` and returns its code point, setting
// `length` to its bytes. A byte that does not start a well-formed sequence
// stands for itself.
uint32_t decode(const char* p, int* length) {
  // A NUL fails the continuation test, so decoding never reads past the end of the string; a cut
  // sequence counts as one byte.
  const auto b0 = static_cast<unsigned char>(p[0]);
  *length = 1;
  if (b0 < 0x80) return b0;
  int extra = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
  else return b0;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if ((b & 0xC0) != 0x80) return b0;
    cp = (cp << 6) | (b & 0x3F);
  }
  *length = extra + 1;
  return cp;
}

// Every remaining pattern character is a star.
bool onlyStars(const char* p) {
  while (*p == '*') ++p;
  // With only stars left, the pattern still matches an empty remainder.
  return *p == '\0';
}

}  // namespace

bool isWildcardPattern(const char* text) {
  // A null text holds no wildcard.
  if (text == nullptr) return false;
  for (const char* p = text; *p; ++p)
    if (*p == '*' || *p == '?' || *p == '[' || *p == '\\') return true;
  return false;
}

bool validateWildcardPattern(const char* pattern, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return false;
  };
  if (error) *error = kPatternValid;
  // A null pattern counts as valid.
  if (pattern == nullptr) return true;
  const char* p = pattern;
  while (*p) {
    if (*p == '\\') {
      if (p[1] == '\0') return fail(kPatternTrailingEscape);
      p += 2;
      continue;
    }
    if (*p != '[') {
      ++p;
      continue;
    }
    ++p;
    // A negated set must still hold a member: "[!]" can never match.
    if (*p == '!' || *p == '^') {
      if (p[1] == ']') return fail(kPatternEmptySet);
      if (p[1] == '\0') return fail(kPatternUnclosedSet);
      ++p;
    }
    // A "]" right after the opening bracket, or after its negation, closes an empty set; it never
    // stands for itself as a member.
    if (*p == ']') return fail(kPatternEmptySet);
    if (*p == '\0') return fail(kPatternUnclosedSet);
    while (*p != ']') {
      if (*p == '\0') return fail(kPatternUnclosedSet);
      if (*p == '\\') {
        if (p[1] == '\0') return fail(kPatternTrailingEscape);
        p += 2;
      } else {
        ++p;
      }
      // A "-" after a member opens a range, and an upper bound (escaped or not) must follow:
      // "[a-]" fails as an open range.
      if (*p == '-') {
        ++p;
        if (*p == '\0' || *p == ']') return fail(kPatternOpenRange);
        if (*p == '\\') ++p;
        if (*p == '\0') return fail(kPatternTrailingEscape);
        ++p;
      }
    }
    ++p;  // over the "]"
  }
  return true;
}

int matchWildcard(const char* p, const char* t) {
  if (p == nullptr) p = "";
  if (t == nullptr) t = "";
  while (*p) {
    // This check comes before the switch, so "?" and sets never consume the terminating NUL.
    if (*t == '\0') return onlyStars(p) ? kWildcardMatch : kWildcardTextEnded;
    switch (*p) {
      case '?': {
        int length = 1;
        // Only the length matters: "?" skips one UTF-8 character, or a single byte that starts no
        // sequence.
        decode(t, &length);
        t += length;
        ++p;
        break;
      }
      case '*':
        return matchAfterStar(p, t);
      case '[': {
        ++p;
        bool invert = false;
        if (*p == '!' || *p == '^') {
          invert = true;
          ++p;
        }
        if (*p == ']') return kWildcardMalformed;
        int textLength = 1;
        // The text character is decoded once and compared with each member as a code point: "é"
        // (U+E9) falls in "[à-ú]" (U+E0 to U+FA).
        const uint32_t c = decode(t, &textLength);
        bool member = false;
        while (!member && *p != ']') {
          if (*p == '\\') ++p;
          if (*p == '\0') return kWildcardMalformed;
          int length = 1;
          uint32_t low = decode(p, &length);
          uint32_t high = low;
          p += length;
          if (*p == '-') {
            ++p;
            if (*p == '\0' || *p == ']') return kWildcardMalformed;
            if (*p == '\\') {
              ++p;
              if (*p == '\0') return kWildcardMalformed;
            }
            high = decode(p, &length);
            p += length;
          }
          // Reversed bounds are swapped, so "[z-a]" accepts the same characters as "[a-z]".
          if (low > high) {
            const uint32_t swap = low;
            low = high;
            high = swap;
          }
          // A member that does not match, with the pattern already at its end, means the set was
          // never closed.
          if (c >= low && c <= high) member = true;
          else if (*p == '\0') return kWildcardMalformed;
        }
        // The set rejects either way: no member matched a plain set, or one matched a negated set.
        if (member == invert) return kWildcardSetRejected;
        // Skip the rest of the set.
        while (*p != ']') {
          if (*p == '\0') return kWildcardMalformed;
          if (*p == '\\') {
            ++p;
            if (*p == '\0') return kWildcardMalformed;
          }
          ++p;
        }
        ++p;
        t += textLength;
        break;
      }
      case '\\':
        ++p;
        if (*p == '\0') return kWildcardMalformed;
        [[fallthrough]];
      default:
        // Literals compare byte by byte, so a multi-byte character matches over several turns of
        // the loop. After a backslash, the escaped byte is compared here too.
        if (*p != *t) return kWildcardLiteral;
        ++p;
        ++t;
        break;
    }
  }
  // Text left over when the pattern ends is a mismatch; a trailing star returns before reaching
  // this point.
  return *t ? kWildcardPatternEnded : kWildcardMatch;
}

int matchAfterStar(const char* p, const char* t) {
  // A run of stars and "?" collapses: extra stars add nothing, and each "?" must consume one
  // character right away, failing if the text has run out.
  while (*p == '?' || *p == '*') {
    if (*p == '?') {
      if (*t == '\0') return kWildcardTextEnded;
      int length = 1;
      decode(t, &length);
      t += length;
    }
    ++p;
  }
  if (*p == '\0') return kWildcardMatch;
  // The next literal byte filters start positions. The rest of the pattern is tried only where the
  // text shows that byte, or at every position when a set follows.
  char next = *p;
  if (next == '\\') {
    next = p[1];
    if (next == '\0') return kWildcardMalformed;
  }
  int result = 0;
  for (;;) {
    if (*t == next || next == '[') result = matchWildcard(p, t);
    // At the end of the text the star cannot absorb more, so the loop stops there even when no
    // attempt was made.
    if (*t == '\0') result = kWildcardTextEnded;
    // A differing literal, a rejected set or leftover text lets the star absorb one more
    // character. Running out of text, or a malformed pattern, cannot improve further along, since
    // each step only shortens the text.
    if (result == kWildcardMatch || result == kWildcardTextEnded || result == kWildcardMalformed)
      return result;
    int length = 1;
    decode(t, &length);
    t += length;
  }
}

bool WildcardMatch(const char* pattern, const char* text) {
  // Only a full match counts; every other result, a malformed pattern included, gives false.
  return matchWildcard(pattern, text) == kWildcardMatch;
}
