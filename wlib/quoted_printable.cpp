/*
 * Decides whether a mail body must be quoted-printable encoded, and encodes it. Both functions
 * track the length of the current line. The encoder writes every line end as CR LF and keeps each
 * output line within 76 characters, counting the soft break's '='.
 */
#include "wlib/quoted_printable.h"

namespace {

constexpr size_t kMaxSmtpLine = 998;
constexpr size_t kMaxEncodedLine = 76;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool needsQuotedPrintable(std::string_view body) {
  size_t lineLength = 0;
  for (const char c : body) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    lineLength = isLineEnd(c) ? 0 : lineLength + 1;
    if (lineLength > kMaxSmtpLine) return true;
  }
  return false;
}

std::string encodeQuotedPrintable(std::string_view body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(body.size() + body.size() / 8);
  size_t lineLength = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (isLineEnd(c)) {
      // A CR followed by LF is taken as one line end, so "\r\n" gives a single CR LF and not two.
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      text += "\r\n";
      lineLength = 0;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    const bool atLineEnd = i + 1 == body.size() || isLineEnd(body[i + 1]);
    const bool plain = (byte >= 33 && byte <= 126 && byte != '=') || ((byte == ' ' || byte == '\t') && !atLineEnd);
    const std::string piece = plain ? std::string(1, c) : std::string{'=', kHex[byte >> 4], kHex[byte & 15]};
    // Room for the soft break's "=".
    if (lineLength + piece.size() > kMaxEncodedLine - 1) {
      text += "=\r\n";
      lineLength = 0;
    }
    text += piece;
    lineLength += piece.size();
  }
  return text;
}
