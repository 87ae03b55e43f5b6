/*
 * Measures UTF-8 sequences, checks them against the well-formedness rules, and encodes code
 * points. utf8WellFormedLength asks utf8CharLength how many bytes the lead byte claims, then
 * checks those bytes.
 */
#include "wlib/utf8.h"

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads from 0xF5 up would exceed
// U+10FFFF. Those, like continuation bytes, count as 1.
size_t utf8CharLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

size_t utf8WellFormedLength(std::string_view text, size_t at) {
  // `at` must lie inside `text`; the first byte is read without a bounds check.
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return 1;
  const size_t n = utf8CharLength(b0);
  if (n == 1 || at + n > text.size()) return 0;
  // Only the second byte carries the limits that depend on the lead. For example, ED A0 80 would
  // encode a surrogate and is refused.
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  if (!isContinuation(b1)) return 0;
  if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
  if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
  if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
  if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
  for (size_t k = 2; k < n; ++k)
    if (!isContinuation(static_cast<unsigned char>(text[at + k]))) return 0;
  return n;
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // For U+00E9, the high bits 0xE9 >> 6 = 3 give 0xC3 and the low six bits 0x29 give 0xA9.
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
