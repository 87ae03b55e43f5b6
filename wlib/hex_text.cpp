/*
 * Each byte becomes two lower-case digits, high nibble first. Decoding reads pairs and treats any
 * non-hex character as 0, so "zz" gives a zero byte; a trailing odd digit is dropped.
 */
#include "wlib/hex_text.h"

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

std::string hexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string bytesOfHexText(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes += static_cast<char>((digitValue(text[i]) << 4) | digitValue(text[i + 1]));
  return bytes;
}
