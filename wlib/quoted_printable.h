// Quoted-printable (RFC 2045 6.7): the transfer encoding of a mail body whose
// lines are too long for SMTP (more than 998 octets) or hold bytes beyond
// ASCII. Decoded, the text is the original byte for byte.
#pragma once

#include <string>
#include <string_view>

// Whether a body must be encoded to travel by SMTP unchanged.
bool needsQuotedPrintable(std::string_view body);

// Encodes `body` (lines ended by CR LF, LF or CR, each written with CR LF):
// '=', control characters but tab, and bytes beyond ASCII as "=XX"; a blank
// at a line's end likewise; lines longer than 76 characters broken with a
// soft break ("=" at the end of a line).
std::string encodeQuotedPrintable(std::string_view body);
