#include "index/text/text_folds.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kNotInCodePage = -1;

// Unicode points of the Windows-1252 characters 0x80 to 0x9F. The five codes
// the code page leaves undefined stand for the control points of the same
// number, as the system's conversion does.
constexpr std::array<uint16_t, 32> kHighCodePoints = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The Windows-1252 code of a Unicode point, or kNotInCodePage.
int codePageByte(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (size_t i = 0; i < kHighCodePoints.size(); ++i)
    if (kHighCodePoints[i] == cp) return static_cast<int>(0x80 + i);
  return kNotInCodePage;
}

// Decodes one UTF-8 character at `p`; returns its length in bytes (at least
// 1) and the code point, or kNotInCodePage's stand-in 0xFFFFFFFF for a byte
// that starts no valid sequence (it then counts as one unmapped character).
size_t decodeUtf8(const unsigned char* p, uint32_t* cp) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  size_t length = 0;
  uint32_t value = 0;
  uint32_t lowest = 0;
  if ((b & 0xE0) == 0xC0) {
    length = 2, value = b & 0x1F, lowest = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, value = b & 0x0F, lowest = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, value = b & 0x07, lowest = 0x10000;
  } else {
    *cp = 0xFFFFFFFF;
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {  // also stops at the terminating NUL
      *cp = 0xFFFFFFFF;
      return 1;
    }
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    *cp = 0xFFFFFFFF;
    return 1;
  }
  *cp = value;
  return length;
}

// The word map, by Windows-1252 code. Lower-case letters are upper-cased
// after the map. Letters fold to plain letters, and the multiplication sign
// (D7) to the x typed for it ("1920x1080"); every space, punctuation mark
// and other symbol is a blank, so that it separates words as its ASCII
// counterparts do: the no-break space (A0) of French typography and of
// generated pages, the euro sign (80), the low quotes (82, 84), the
// ellipsis (85) and the pilcrow (B6).
constexpr std::array<char, 256> makeWordMap() {
  std::array<char, 256> m{};
  for (int c = 1; c < 256; ++c) m[c] = ' ';
  for (int c = '0'; c <= '9'; ++c) m[c] = static_cast<char>(c);
  for (int c = '@'; c <= 'Z'; ++c) m[c] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) m[c] = static_cast<char>(c);
  m[0x83] = 'a';
  m[0x8A] = 'S', m[0x8C] = 'O', m[0x8E] = 'Z', m[0x9A] = 's', m[0x9E] = 'z', m[0x9F] = 'Y';
  m[0xB5] = 'u';
  const char upper[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPB";  // C0-DF
  const char lower[] = "aaaaaaaceeeeiiiionooooo ouuuuyby";  // E0-FF (F7 a blank)
  static_assert(sizeof(upper) == 33 && sizeof(lower) == 33);
  for (int i = 0; i < 32; ++i) {
    m[0xC0 + i] = upper[i];
    m[0xE0 + i] = lower[i];
  }
  return m;
}

// The name map: control characters become blanks, a few high characters
// plain letters, everything else stays; 0 marks "keep the character".
constexpr std::array<char, 256> makeNameMap() {
  constexpr std::array<char, 256> word = makeWordMap();
  std::array<char, 256> m{};
  for (int c = 1; c < 0x20; ++c) m[c] = ' ';
  for (int c = 0x20; c < 0x80; ++c) m[c] = static_cast<char>(c);
  m[0x83] = 'f', m[0x8A] = 'S', m[0x8E] = 'Z', m[0x9A] = 's', m[0x9E] = 'z', m[0x9F] = 'Y';
  m[0xA7] = 'S', m[0xB5] = 'u';
  for (int c = 0xC0; c <= 0xFF; ++c) m[c] = word[c];
  m[0xF7] = 0;
  return m;
}

constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The word map with its letters upper-cased already: the word fold runs over
// every byte of the indexed text, one look-up each.
constexpr std::array<char, 256> makeUpperWordMap() {
  std::array<char, 256> m = makeWordMap();
  for (char& c : m) c = upperAscii(c);
  return m;
}

constexpr std::array<char, 256> kWordMap = makeUpperWordMap();
constexpr std::array<char, 256> kNameMap = makeNameMap();

}  // namespace

char* collapseSpaces(char* text) {
  if (!text) return nullptr;
  char* out = text;
  bool lastWasBlank = true;
  for (const char* in = text; *in; ++in) {
    const char c = (static_cast<unsigned char>(*in) < 0x20) ? ' ' : *in;
    if (c != ' ') {
      *out++ = c;
      lastWasBlank = false;
    } else if (!lastWasBlank) {
      *out++ = ' ';
      lastWasBlank = true;
    }
  }
  *out = '\0';
  return out;
}

char* normalizeWordChars(char* text) {
  if (!text) return nullptr;
  auto* in = reinterpret_cast<unsigned char*>(text);
  char* out = text;
  while (*in) {
    if (*in < 0x80) {  // the common case: one byte, one table look-up
      *out++ = kWordMap[*in++];
      continue;
    }
    uint32_t cp;
    in += decodeUtf8(in, &cp);
    const int code = cp == 0xFFFFFFFF ? kNotInCodePage : codePageByte(cp);
    *out++ = code == kNotInCodePage ? ' ' : kWordMap[code];
  }
  *out = '\0';
  return out;
}

char* foldAccentsUpper(char* text) {
  if (!text) return nullptr;
  auto* in = reinterpret_cast<unsigned char*>(text);
  char* out = text;
  while (*in) {
    if (*in < 0x80) {
      *out++ = upperAscii(kNameMap[*in++]);
      continue;
    }
    uint32_t cp;
    const size_t length = decodeUtf8(in, &cp);
    const int code = cp == 0xFFFFFFFF ? kNotInCodePage : codePageByte(cp);
    const char mapped = code == kNotInCodePage ? 0 : kNameMap[code];
    if (mapped) {
      *out++ = upperAscii(mapped);
    } else if (cp == 0x0153) {  // the small ligature oe has its capital in the code page
      *out++ = static_cast<char>(0xC5);
      *out++ = static_cast<char>(0x92);
    } else {
      std::memmove(out, in, length);  // out never passes in
      out += length;
    }
    in += length;
  }
  *out = '\0';
  return out;
}

void collapseSpaces(std::string& text) {
  text.resize(static_cast<size_t>(collapseSpaces(text.data()) - text.data()));
}

void normalizeWordChars(std::string& text) {
  text.resize(static_cast<size_t>(normalizeWordChars(text.data()) - text.data()));
}

void foldAccentsUpper(std::string& text) {
  text.resize(static_cast<size_t>(foldAccentsUpper(text.data()) - text.data()));
}
