// Base64Codec: standard Base64 (alphabet "A-Za-z0-9+/", "=" padding) for the
// mail authentication and the portable device id. Encoding can put CR LF
// after every 72 characters; decoding skips TAB, LF, CR and blanks and stops
// at the first "=". Results are whole strings, so no output can overflow.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Base64Codec {
 public:
  explicit Base64Codec(bool lineBreaks = false) : lineBreaks_(lineBreaks) {}

  // The Base64 text of `bytes`; with line breaks, CR LF follows every 72
  // encoded characters (also after the last group when it fills a line).
  std::string Encode(std::string_view bytes) const;

  // Decodes `text` into `out`. False (and `out` empty) on a character outside
  // the alphabet, or when the text ends inside a group of four characters,
  // or when a group holds a single character before "=" (no byte can come
  // of six bits).
  bool Decode(std::string_view text, std::string* out);

 private:
  static constexpr uint8_t kForeign = 255;
  static constexpr uint8_t kSkipped = 254;

  void BuildDecodeTable();

  bool lineBreaks_;
  // Value of each byte as a Base64 character; not built while entry 0 is 0.
  std::array<uint8_t, 256> decodeTable_{};
};
