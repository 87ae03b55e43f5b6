/*
 * Encodes three bytes at a time into four alphabet characters and pads a short last group with
 * "=". Decoding looks each character up in a 256-entry table, built on first use, that gives a
 * six-bit value, a skip mark for blanks, or a foreign mark. Decoding packs six bits per character
 * into a group and emits three bytes per four characters. When the data ends, what is left of the
 * group gives one or two more bytes.
 */
#include "wlib/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kCharactersPerLine = 72;

}  // namespace

std::string Base64Codec::Encode(std::string_view bytes) const {
  std::string text;
  // Four characters per three bytes rounded up, plus CR LF for every 54 bytes (one 72-character
  // line) and one spare pair. For example, 100 bytes reserve 136 + 4 = 140.
  text.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() / 54 + 1) * 2);
  int onLine = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // A last group of one byte ends in "==" and a last group of two bytes ends in "=".
    const size_t inGroup = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t bits = static_cast<uint8_t>(bytes[i]) << 16;
    if (inGroup > 1) bits |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (inGroup > 2) bits |= static_cast<uint8_t>(bytes[i + 2]);
    text += kAlphabet[(bits >> 18) & 63];
    text += kAlphabet[(bits >> 12) & 63];
    text += inGroup > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
    text += inGroup > 2 ? kAlphabet[bits & 63] : '=';
    onLine += 4;
    // 72 characters is 18 whole groups, and the count is checked only after a whole group, so a
    // group is never split by a line break.
    if (lineBreaks_ && onLine == kCharactersPerLine) {
      text += "\r\n";
      onLine = 0;
    }
  }
  return text;
}

void Base64Codec::BuildDecodeTable() {
  decodeTable_.fill(kForeign);
  for (uint8_t value = 0; value < 64; ++value) decodeTable_[static_cast<uint8_t>(kAlphabet[value])] = value;
  for (char skipped : {'\t', '\n', '\r', ' '}) decodeTable_[static_cast<uint8_t>(skipped)] = kSkipped;
}

bool Base64Codec::Decode(std::string_view text, std::string* out) {
  // Once the table is built, entry 0 (NUL) holds the foreign mark, so a 0 there means it was never
  // built.
  if (decodeTable_[0] == 0) BuildDecodeTable();
  out->clear();
  uint32_t group = 0;
  int inGroup = 0;
  bool padded = false;
  for (char c : text) {
    // Anything after the first "=" is ignored, whatever it is.
    if (c == '=') {
      padded = true;
      break;
    }
    const uint8_t value = decodeTable_[static_cast<uint8_t>(c)];
    if (value == kSkipped) continue;
    if (value == kForeign) {
      out->clear();
      return false;
    }
    // The group holds up to 24 bits; four characters give three bytes, highest first.
    group = (group << 6) | value;
    if (++inGroup == 4) {
      *out += static_cast<char>(group >> 16);
      *out += static_cast<char>(group >> 8);
      *out += static_cast<char>(group);
      group = 0;
      inGroup = 0;
    }
  }
  // The data ended (by "=" or by the end of the text) after `inGroup`
  // characters of a group: two give one byte, three give two bytes.
  if (inGroup == 2) {
    *out += static_cast<char>(group >> 4);
  } else if (inGroup == 3) {
    *out += static_cast<char>(group >> 10);
    *out += static_cast<char>(group >> 2);
  }
  // A text ending on a whole group succeeds, with or without "=". A tail of two or three
  // characters succeeds only when "=" ended it. A missing "=" or a lone sixth-bit character fails,
  // and the bytes already written are dropped.
  if (inGroup == 0) return true;
  if (padded && inGroup > 1) return true;
  out->clear();
  return false;
}
