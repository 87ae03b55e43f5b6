/*
 * Converts the mail password to and from its setting text. The key is eight hexadecimal words.
 * Text is padded to an even length, run through ByteScrambler and hex-encoded; reading reverses
 * these steps and cuts at the first zero byte. The stored text joins the password and a time with
 * a line feed.
 */
#include "core/password_scrambler.h"

#include <cstdio>
#include <vector>

#include "wlib/crc32.h"
#include "wlib/hex_text.h"

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Any other character counts as 0, so unscrambleFromHex never fails on bad digits.
  return 0;
}

}  // namespace

std::string formatPasswordKey(const PasswordKey& key) {
  std::string text;
  for (uint32_t word : key) {
    char part[12];
    // Each word is eight upper-case digits with a blank only between words; for example, words 1
    // and 0xABC begin the text "00000001 00000ABC".
    std::snprintf(part, sizeof part, "%s%08X", text.empty() ? "" : " ", word);
    text += part;
  }
  return text;
}

std::optional<PasswordKey> parsePasswordKey(std::string_view text) {
  PasswordKey key{};
  size_t word = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A ninth word makes the whole text fail rather than being dropped.
    if (word == key.size()) return std::nullopt;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] != ' '; ++i, ++digits) {
      const char c = text[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      // A word longer than eight digits fails, so the value always fits in 32 bits; a text of
      // blanks or with fewer than eight words fails at the count check below.
      if (!hex || digits == 8) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(digitValue(c));
    }
    key[word++] = static_cast<uint32_t>(value);
  }
  if (word != key.size()) return std::nullopt;
  return key;
}

std::string scrambleToHex(std::string_view text, const PasswordKey& key) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The padding zero byte is removed again on reading by the cut at the first zero.
  if (bytes.size() % 2) bytes.push_back(0);
  ByteScrambler(bytes.data(), static_cast<int>(bytes.size()), key.data(), static_cast<int>(key.size()),
                ScrambleDirection::Scramble);
  return hexText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string unscrambleFromHex(std::string_view hex, const PasswordKey& key) {
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2 + 1);
  for (size_t i = 0; i < hex.size(); i += 2) {
    // An odd final digit becomes the high half of its byte, with 0 below it.
    const int low = i + 1 < hex.size() ? digitValue(hex[i + 1]) : 0;
    bytes.push_back(static_cast<uint8_t>((digitValue(hex[i]) << 4) | low));
  }
  ByteScrambler(bytes.data(), static_cast<int>(bytes.size()), key.data(), static_cast<int>(key.size()),
                ScrambleDirection::Unscramble);
  std::string text(bytes.begin(), bytes.end());
  const size_t zero = text.find('\0');
  // Any text after the first zero byte is lost, the padding byte included.
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::string composeStoredPassword(std::string_view password, std::string_view timeText) {
  std::string text(password);
  text += '\n';
  text += timeText;
  return text;
}

std::string passwordOfStoredText(std::string_view text) {
  const size_t feed = text.find('\n');
  // Without a line feed the result is the empty password, not the whole text.
  return feed == std::string_view::npos ? std::string() : std::string(text.substr(0, feed));
}
