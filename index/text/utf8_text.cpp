#include "index/text/utf8_text.h"

namespace {

// Windows-1252 0x80..0x9F; 0 marks the five bytes the code page leaves
// undefined, which become U+FFFD.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at text[i], 0 when it is not one (an
// overlong form, a surrogate, a code point above U+10FFFF, a stray or
// missing continuation byte, or a sequence cut by the end of `text`).
size_t wellFormedLength(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return 1;
  size_t n = utf8CharLength(b0);
  if (n == 1 || i + n > text.size()) return 0;
  const auto b1 = static_cast<unsigned char>(text[i + 1]);
  if (!isContinuation(b1)) return 0;
  if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
  if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
  if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
  if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
  for (size_t k = 2; k < n; ++k)
    if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  return n;
}

}  // namespace

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

size_t utf8CharLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

void appendCp1252AsUtf8(unsigned char byte, std::string& out) {
  if (byte >= 0x80 && byte < 0xA0) {
    char32_t cp = kCp1252High[byte - 0x80];
    appendUtf8(cp ? cp : 0xFFFD, out);
  } else {
    appendUtf8(byte, out);
  }
}

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // A run of ASCII, most of a typical text, is copied at once.
    size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    if (run > i) {
      out.append(bytes.substr(i, run - i));
      i = run;
      continue;
    }
    size_t n = wellFormedLength(bytes, i);
    if (n == 0) {
      appendCp1252AsUtf8(static_cast<unsigned char>(bytes[i]), out);
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

size_t incompleteUtf8Tail(std::string_view bytes) {
  // A lead byte at most three bytes back whose sequence runs past the end.
  // Whether the held-back bytes really are well formed is decided once the
  // next block has joined them.
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (isContinuation(lead)) continue;
    return utf8CharLength(lead) > back ? back : 0;
  }
  return 0;
}

size_t utf8CutLength(std::string_view text, size_t maxBytes) {
  if (maxBytes >= text.size()) return text.size();
  size_t cut = maxBytes;
  while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}
