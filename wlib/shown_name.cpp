/*
 * Turns name bytes into UTF-8 that can be shown, walking them one well-formed sequence at a time.
 * Bytes outside any such sequence are written as "\xHH", and so, on request, are control
 * characters.
 */
#include "wlib/shown_name.h"

#include "wlib/utf8.h"

namespace {

// A control character: C0, DEL, or C1 (U+0080 to U+009F, two bytes).
bool isControl(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  // C1 controls are encoded as 0xC2 followed by 0x80 to 0x9F; for example U+0085 arrives as C2 85
  // and is shown as "\xC2\x85".
  return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

std::string shown(std::string_view bytes, bool markControls) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(bytes.size());
  const auto mark = [&](unsigned char byte) {
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 15];
  };
  for (size_t at = 0; at < bytes.size();) {
    if (const size_t length = utf8WellFormedLength(bytes, at); length > 0) {
      const std::string_view character = bytes.substr(at, length);
      if (markControls && isControl(character)) {
        for (const char byte : character) mark(static_cast<unsigned char>(byte));
      } else {
        shown.append(character);
      }
      at += length;
      continue;
    }
    // A zero length means the byte at `at` starts no well-formed sequence. Only that byte is
    // marked and the scan goes on from the next, so a later valid character still shows as itself.
    mark(static_cast<unsigned char>(bytes[at++]));
  }
  return shown;
}

}  // namespace

std::string shownName(std::string_view bytes) { return shown(bytes, false); }

std::string shownOnOneLine(std::string_view bytes) { return shown(bytes, true); }
