// Bytes as lower-case hexadecimal text, two digits per byte, and back.
#pragma once

#include <string>
#include <string_view>

std::string hexText(std::string_view bytes);
// Pairs of hexadecimal digits to bytes; a pair with another character counts
// that character as 0, and a last lone digit is dropped.
std::string bytesOfHexText(std::string_view text);
