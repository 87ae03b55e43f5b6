/*
 * Turns an RTF document into UTF-8 text in one pass. RtfParser walks the bytes, keeps a stack
 * holding the skipping flag of each open group, and sends every control word through the keyword
 * table. The table decides whether the word writes a character, makes the rest of its group
 * skipped, changes nothing, or switches into hex or binary reading. rtfOpen reads the whole file
 * into memory first, parses it, and hands the text out by lines; the text parsed before an error
 * is kept.
 */
#include "index/text/rtf_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "index/text/utf8_text.h"
#include "platform/regular_file.h"

namespace {

// A Char keyword writes `character`, a Destination skips the rest of its group, a Property changes
// nothing, and a Special acts by its `special` value.
enum class KeywordKind { Char, Destination, Property, Special };
enum class Special { Bin, SkipDestination, Hex };

struct Keyword {
  const char* name;
  KeywordKind kind;
  char character;  // Char
  Special special; // Special
};

// These helpers fill the unused fields with 0 and Special::Bin; only the kind decides which field
// is read.
constexpr Keyword kChar(const char* n, char c) { return {n, KeywordKind::Char, c, Special::Bin}; }
constexpr Keyword kDest(const char* n) { return {n, KeywordKind::Destination, 0, Special::Bin}; }
constexpr Keyword kProp(const char* n) { return {n, KeywordKind::Property, 0, Special::Bin}; }
constexpr Keyword kSpec(const char* n, Special s) { return {n, KeywordKind::Special, 0, s}; }

// Character, paragraph, section and document properties change no text;
// they are listed so that they are known keywords.
const Keyword kKeywords[] = {
    kProp("b"),        kProp("ul"),       kProp("i"),         kProp("li"),       kProp("ri"),
    kProp("fi"),       kProp("cols"),     kProp("sbknone"),   kProp("sbkcol"),   kProp("sbkeven"),
    kProp("sbkodd"),   kProp("sbkpage"),  kProp("pgnx"),      kProp("pgny"),     kProp("pgndec"),
    kProp("pgnucrm"),  kProp("pgnlcrm"),  kProp("pgnucltr"),  kProp("pgnlcltr"), kProp("qc"),
    kProp("ql"),       kProp("qr"),       kProp("qj"),        kProp("paperw"),   kProp("paperh"),
    kProp("margl"),    kProp("margr"),    kProp("margt"),     kProp("margb"),    kProp("pgnstart"),
    kProp("facingp"),  kProp("landscape"),
    kChar("par", '\n'), kChar("\n", '\n'), kChar("\r", '\n'), kChar("tab", '\t'),
    kChar("ldblquote", '"'), kChar("rdblquote", '"'), kChar("{", '{'), kChar("}", '}'), kChar("\\", '\\'),
    kSpec("bin", Special::Bin), kSpec("*", Special::SkipDestination), kSpec("'", Special::Hex),
    kDest("author"),   kDest("buptim"),   kDest("colortbl"),  kDest("comment"),  kDest("creatim"),
    kDest("doccomm"),  kDest("fonttbl"),  kDest("footer"),    kDest("footerf"),  kDest("footerl"),
    kDest("footerr"),  kDest("footnote"), kDest("ftncn"),     kDest("ftnsep"),   kDest("ftnsepc"),
    kDest("header"),   kDest("headerf"),  kDest("headerl"),   kDest("headerr"),  kDest("info"),
    kDest("keywords"), kDest("operator"), kDest("pict"),      kDest("printim"),  kDest("private1"),
    kDest("revtim"),   kDest("rxe"),      kDest("stylesheet"), kDest("subject"), kDest("tc"),
    kDest("title"),    kDest("txe"),      kDest("xe"),
};

// Deeper nesting than this is refused rather than followed.
constexpr size_t kMaxGroupDepth = 10000;

class RtfParser {
 public:
  RtfParser(std::string_view rtf, std::string& text) : in_(rtf), out_(text) {}

  // Example: "{\fonttbl x}y" pushes false at '{'; "fonttbl" sets skipping_, so 'x' is dropped; '}'
  // restores false, and only "y" is written.
  RtfResult run() {
    while (at_ < in_.size()) {
      auto ch = static_cast<unsigned char>(in_[at_++]);
      RtfResult r = kRtfOk;
      // This check comes before the switch, so braces and backslashes inside binary data change no
      // state. For "\bin3 abc", binaryLeft_ counts 2, 1, 0 over 'a', 'b' and 'c', so exactly three
      // bytes are consumed.
      if (inBinary_) {
        if (--binaryLeft_ <= 0) inBinary_ = false;  // binary data is never text
        continue;
      }
      switch (ch) {
        case '{':
          // The depth cap bounds the stack's memory; going past it ends the parse with the text
          // written so far.
          if (saved_.size() >= kMaxGroupDepth) return kRtfStackOverflow;
          saved_.push_back(skipping_);
          break;
        case '}':
          if (saved_.empty()) return kRtfStackUnderflow;
          skipping_ = saved_.back();
          saved_.pop_back();
          break;
        case '\\':
          r = parseKeyword();
          break;
        // Bare line breaks are no text; only "\par" and an escaped line break write '\n'.
        case '\r':
        case '\n':
          break;
        default:
          // After "\'", the next two bytes are read as hex digits instead of text.
          r = inHex_ ? hexDigit(ch) : emit(ch);
      }
      if (r != kRtfOk) return r;
    }
    // Input that ends inside a group still keeps its text, but reports kRtfUnmatchedBrace.
    return saved_.empty() ? kRtfOk : kRtfUnmatchedBrace;
  }

 private:
  // Inside a skipped destination the byte is consumed and nothing is written.
  RtfResult emit(unsigned char ch) {
    if (!skipping_) appendCp1252AsUtf8(ch, out_);
    return kRtfOk;
  }

  // For "\'e9", 'e' gives 14, then '9' gives 14 << 4 | 9 = 0xE9, which is written as Windows-1252.
  // A byte that is not a hex digit ends the parse.
  RtfResult hexDigit(unsigned char ch) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else return kRtfInvalidHex;
    hexValue_ = hexValue_ << 4 | v;
    if (++hexDigits_ < 2) return kRtfOk;
    inHex_ = false;
    auto b = static_cast<unsigned char>(hexValue_);
    hexValue_ = 0;
    hexDigits_ = 0;
    return emit(b);
  }

  static bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

  // A backslash followed by a non-letter is a control symbol, looked up by that one character
  // ("\{", "\'", "\*"). A control word takes at most 30 letters; letters past that stay in the
  // input and are read as text.
  RtfResult parseKeyword() {
    if (at_ >= in_.size()) return kRtfEndOfFile;
    auto ch = static_cast<unsigned char>(in_[at_++]);
    if (!isLetter(ch)) return translate(std::string(1, static_cast<char>(ch)), false, 0);
    std::string name(1, static_cast<char>(ch));
    while (at_ < in_.size() && isLetter(static_cast<unsigned char>(in_[at_])) && name.size() < 30)
      name.push_back(in_[at_++]);
    bool negative = false;
    if (at_ < in_.size() && in_[at_] == '-') {
      negative = true;
      ++at_;
    }
    bool hasParameter = false;
    long parameter = 0;
    size_t digits = 0;
    while (at_ < in_.size() && isDigit(static_cast<unsigned char>(in_[at_]))) {
      // Digits past the tenth are consumed but not added, so "\bin12" gives 12 and a long run of
      // digits stays bounded.
      if (digits++ < 10) parameter = parameter * 10 + (in_[at_] - '0');
      hasParameter = true;
      ++at_;
    }
    if (negative) parameter = -parameter;
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;  // the blank belongs to the control word
    return translate(name, hasParameter, parameter);
  }

  // The keyword table is searched in order. An unknown word skips its group only when it directly
  // follows "\*"; every keyword clears skipIfUnknown_, so "\*" acts on the next control word only.
  RtfResult translate(const std::string& name, bool hasParameter, long parameter) {
    const Keyword* keyword = nullptr;
    for (const Keyword& k : kKeywords) {
      if (name == k.name) {
        keyword = &k;
        break;
      }
    }
    if (!keyword) {
      if (skipIfUnknown_) skipping_ = true;
      skipIfUnknown_ = false;
      return kRtfOk;
    }
    skipIfUnknown_ = false;
    switch (keyword->kind) {
      case KeywordKind::Property:
        return kRtfOk;
      case KeywordKind::Char:
        return emit(static_cast<unsigned char>(keyword->character));
      case KeywordKind::Destination:
        // Skipping lasts until the group's '}' restores the saved flag.
        skipping_ = true;
        return kRtfOk;
      case KeywordKind::Special:
        // While skipping, "\*" and "\'" are dropped, but "\bin" still applies, so the binary bytes
        // of a skipped picture are never read as braces.
        if (skipping_ && keyword->special != Special::Bin) return kRtfOk;
        switch (keyword->special) {
          case Special::Bin:
            // A "\bin" without a positive parameter changes nothing.
            if (hasParameter && parameter > 0) {
              inBinary_ = true;
              binaryLeft_ = parameter;
            }
            return kRtfOk;
          case Special::SkipDestination:
            skipIfUnknown_ = true;
            return kRtfOk;
          case Special::Hex:
            inHex_ = true;
            hexValue_ = 0;
            hexDigits_ = 0;
            return kRtfOk;
        }
        return kRtfBadTable;
    }
    return kRtfBadTable;
  }

  std::string_view in_;
  std::string& out_;
  size_t at_ = 0;
  std::vector<bool> saved_;  // `skipping_` of each open group
  bool skipping_ = false;
  bool skipIfUnknown_ = false;
  bool inBinary_ = false;
  long binaryLeft_ = 0;
  bool inHex_ = false;
  int hexValue_ = 0;
  int hexDigits_ = 0;
};

// RTF files above this size are not read (they are pictures, not text).
constexpr size_t kMaxRtfBytes = 256u << 20;

// Reads in 64 KB blocks and retries on EINTR. It fails on a read error or when the data would pass
// kMaxRtfBytes; in both cases rtfOpen gives no reader.
bool readAll(int fd, std::string& data) {
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (data.size() + static_cast<size_t>(n) > kMaxRtfBytes) return false;
    data.append(block, static_cast<size_t>(n));
  }
}

}  // namespace

RtfResult rtfParse(std::string_view rtf, std::string& text) { return RtfParser(rtf, text).run(); }

std::unique_ptr<TextReader> rtfOpen(const std::string& path) {
  int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  std::string data;
  bool ok = readAll(fd, data);
  ::close(fd);
  if (!ok) return nullptr;
  std::string text;
  // The parse result is ignored.
  rtfParse(data, text);  // a damaged document gives the text read up to the damage
  return std::make_unique<ChunkTextReader>(ChunkTextReader::byLines(std::move(text)));
}
