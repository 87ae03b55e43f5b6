// The scrambled hexadecimal form of the stored mail password, for computers
// without a secret service: the password, a line feed and the time of
// storing, scrambled with the byte scrambler under an eight-word key and
// written as lower-case hexadecimal. Scrambling only hides the password from
// a glance; the file that holds it is kept readable by its owner only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using PasswordKey = std::array<uint32_t, 8>;

// The key's setting text: eight hexadecimal words separated by blanks.
std::string formatPasswordKey(const PasswordKey& key);
std::optional<PasswordKey> parsePasswordKey(std::string_view text);

// Forward: the text (a zero byte added when its length is odd) scrambled and
// written as two hexadecimal digits per byte.
std::string scrambleToHex(std::string_view text, const PasswordKey& key);
// Backward: the bytes read from the digits (any other character counts as
// 0), unscrambled, up to the first zero byte.
std::string unscrambleFromHex(std::string_view hex, const PasswordKey& key);

// "password\ntime" and back: the password is the text before the first line
// feed; a text without one gives the empty password.
std::string composeStoredPassword(std::string_view password, std::string_view timeText);
std::string passwordOfStoredText(std::string_view text);
