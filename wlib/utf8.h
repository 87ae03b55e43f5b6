// UTF-8 sequences, byte by byte: how long the character at a place is, and
// the bytes of a code point. The program's texts are UTF-8, but the bytes it
// reads (file names, files written in a single-byte code page) need not be.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The byte length of the UTF-8 character that starts with `lead` (1 for a
// byte that starts none).
size_t utf8CharLength(unsigned char lead);

// The length of the well-formed sequence at text[at], 0 when it is not one
// (an overlong form, a surrogate, a code point above U+10FFFF, a stray or
// missing continuation byte, or a sequence cut by the end of `text`).
size_t utf8WellFormedLength(std::string_view text, size_t at);

// Appends the UTF-8 bytes of the code point `cp` (at most U+10FFFF).
void appendUtf8(char32_t cp, std::string& out);
