// UTF-8 helpers of the text extraction: every text a handler hands out is
// valid UTF-8 and is cut only at character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 form of a code point (a valid one: not a surrogate,
// at most U+10FFFF).
void appendUtf8(char32_t cp, std::string& out);

// Appends the UTF-8 form of a Windows-1252 byte (bytes below 0x80 as they
// are, 0xA0..0xFF as Latin-1, 0x80..0x9F by the code page's table).
void appendCp1252AsUtf8(unsigned char byte, std::string& out);

// `bytes` as valid UTF-8: well-formed sequences are kept, every other byte
// is taken as a Windows-1252 character, so Latin-1 and cp1252 text files
// read right too.
std::string toValidUtf8(std::string_view bytes);

// How many bytes at the end of `bytes` start a UTF-8 sequence that is
// well-formed so far but incomplete (0 to 3): a reader holds them back
// until the next block arrives.
size_t incompleteUtf8Tail(std::string_view bytes);

// The largest length <= maxBytes at which valid UTF-8 `text` may be cut
// without splitting a character. May be 0 when the first character is
// longer than maxBytes.
size_t utf8CutLength(std::string_view text, size_t maxBytes);

// The byte length of the UTF-8 character that starts with `lead` (1 for a
// byte that starts none).
size_t utf8CharLength(unsigned char lead);
