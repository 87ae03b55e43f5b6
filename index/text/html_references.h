// The character references of HTML text ("&nbsp;", "&euro;", "&#233;",
// "&#xE9;"), read as the characters they stand for, as a browser shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends `raw` text of a page to `out` with its character references
// replaced: the named ones of HTML 4 (and "&apos;"), decimal and hexadecimal
// numbers. A number that names no character gives U+FFFD; 0x80 to 0x9F read
// as Windows-1252, as browsers read them. The Latin-1 names and the four
// markup names ("&amp", "&lt", "&gt", "&quot") are also read without their
// ';', numbers too; any other '&' stays as it stands.
void appendHtmlText(std::string_view raw, std::string& out);
