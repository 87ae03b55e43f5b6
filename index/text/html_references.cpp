/*
 * Decodes HTML character references in raw text and appends the result as UTF-8. appendHtmlText
 * copies the text up to each '&' and hands the rest to appendReference. That function reads a
 * decimal or hex numeric reference, or looks a name up in one table built lazily from the Latin-1
 * list and the other HTML 4 names and sorted by name. appendCharacter then turns the chosen code
 * point into UTF-8. A '&' that starts no reference is kept as it is.
 */
#include "index/text/html_references.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "index/text/utf8_text.h"

namespace {

// The names of U+00A0 to U+00FF, in code order.
constexpr std::array<const char*, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// A name with its code point, for the names outside U+00A0 to U+00FF.
struct NamedReference {
  const char* name;
  char32_t character;
};

// The markup characters, then the rest of HTML 4: Latin Extended, spacing
// and punctuation, Greek, letter-like symbols, arrows, mathematics, shapes.
constexpr NamedReference kOtherNames[] = {
    {"quot", 34},      {"amp", 38},       {"apos", 39},      {"lt", 60},         {"gt", 62},
    {"OElig", 338},    {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},    {"Yuml", 376},
    {"fnof", 402},     {"circ", 710},     {"tilde", 732},    {"ensp", 8194},     {"emsp", 8195},
    {"thinsp", 8201},  {"zwnj", 8204},    {"zwj", 8205},     {"lrm", 8206},      {"rlm", 8207},
    {"ndash", 8211},   {"mdash", 8212},   {"lsquo", 8216},   {"rsquo", 8217},    {"sbquo", 8218},
    {"ldquo", 8220},   {"rdquo", 8221},   {"bdquo", 8222},   {"dagger", 8224},   {"Dagger", 8225},
    {"bull", 8226},    {"hellip", 8230},  {"permil", 8240},  {"prime", 8242},    {"Prime", 8243},
    {"lsaquo", 8249},  {"rsaquo", 8250},  {"oline", 8254},   {"frasl", 8260},    {"euro", 8364},
    {"Alpha", 913},    {"Beta", 914},     {"Gamma", 915},    {"Delta", 916},     {"Epsilon", 917},
    {"Zeta", 918},     {"Eta", 919},      {"Theta", 920},    {"Iota", 921},      {"Kappa", 922},
    {"Lambda", 923},   {"Mu", 924},       {"Nu", 925},       {"Xi", 926},        {"Omicron", 927},
    {"Pi", 928},       {"Rho", 929},      {"Sigma", 931},    {"Tau", 932},       {"Upsilon", 933},
    {"Phi", 934},      {"Chi", 935},      {"Psi", 936},      {"Omega", 937},     {"alpha", 945},
    {"beta", 946},     {"gamma", 947},    {"delta", 948},    {"epsilon", 949},   {"zeta", 950},
    {"eta", 951},      {"theta", 952},    {"iota", 953},     {"kappa", 954},     {"lambda", 955},
    {"mu", 956},       {"nu", 957},       {"xi", 958},       {"omicron", 959},   {"pi", 960},
    {"rho", 961},      {"sigmaf", 962},   {"sigma", 963},    {"tau", 964},       {"upsilon", 965},
    {"phi", 966},      {"chi", 967},      {"psi", 968},      {"omega", 969},     {"thetasym", 977},
    {"upsih", 978},    {"piv", 982},      {"weierp", 8472},  {"image", 8465},    {"real", 8476},
    {"trade", 8482},   {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},     {"rarr", 8594},
    {"darr", 8595},    {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},     {"uArr", 8657},
    {"rArr", 8658},    {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},   {"part", 8706},
    {"exist", 8707},   {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},     {"notin", 8713},
    {"ni", 8715},      {"prod", 8719},    {"sum", 8721},     {"minus", 8722},    {"lowast", 8727},
    {"radic", 8730},   {"prop", 8733},    {"infin", 8734},   {"ang", 8736},      {"and", 8743},
    {"or", 8744},      {"cap", 8745},     {"cup", 8746},     {"int", 8747},      {"there4", 8756},
    {"sim", 8764},     {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},       {"equiv", 8801},
    {"le", 8804},      {"ge", 8805},      {"sub", 8834},     {"sup", 8835},      {"nsub", 8836},
    {"sube", 8838},    {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},   {"perp", 8869},
    {"sdot", 8901},    {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},   {"rfloor", 8971},
    {"lang", 9001},    {"rang", 9002},    {"loz", 9674},     {"spades", 9824},   {"clubs", 9827},
    {"hearts", 9829},  {"diams", 9830},
};

// Every name with its character and whether it is also read without ';'.
struct NameEntry {
  // Views into the static name arrays, so the table needs no string storage of its own.
  std::string_view name;
  char32_t character;
  // Set for every Latin-1 name and for quot, amp, lt and gt; any other name, apos included, is
  // read only with its ';'.
  bool withoutSemicolon;
};

// Built once, on the first call, as a function-local static, and sorted so that findName can use a
// binary search.
const std::vector<NameEntry>& nameTable() {
  static const std::vector<NameEntry> table = [] {
    std::vector<NameEntry> entries;
    for (size_t i = 0; i < kLatin1Names.size(); ++i)
      entries.push_back({kLatin1Names[i], static_cast<char32_t>(0xA0 + i), true});
    for (const NamedReference& reference : kOtherNames)
      entries.push_back({reference.name, reference.character, reference.character < 0x80 && reference.character != 39});
    // findName's lower_bound relies on this order; the comparison is bytewise, so "Agrave" and
    // "agrave" stay distinct entries.
    std::sort(entries.begin(), entries.end(), [](const NameEntry& a, const NameEntry& b) { return a.name < b.name; });
    return entries;
  }();
  return table;
}

// Exact, case-sensitive match only: an empty or unknown name gives null, as does a prefix of a
// longer name, so "am" finds nothing.
const NameEntry* findName(std::string_view name) {
  const std::vector<NameEntry>& table = nameTable();
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const NameEntry& entry, std::string_view key) { return entry.name < key; });
  return it != table.end() && it->name == name ? &*it : nullptr;
}

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendCharacter(char32_t character, std::string& out) {
  // Code points 0x80 to 0x9F are taken as Windows-1252 bytes, so "&#150;" goes through
  // appendCp1252AsUtf8 rather than becoming a control character.
  if (character >= 0x80 && character < 0xA0) {
    appendCp1252AsUtf8(static_cast<unsigned char>(character), out);
    return;
  }
  // Zero, values past U+10FFFF and UTF-16 surrogates have no UTF-8 form of their own and become
  // U+FFFD.
  const bool none = character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF);
  appendUtf8(none ? char32_t{0xFFFD} : character, out);
}

// The reference at the start of `text` (which begins with '&') appended to
// `out`; the bytes it took, or 0 when `text` starts none.
size_t appendReference(std::string_view text, std::string& out) {
  size_t at = 1;
  if (at < text.size() && text[at] == '#') {
    ++at;
    // An 'x' or 'X' after '#' selects hex: "&#x4A;" reads 4 then A, giving 4*16+10 = 74, and takes
    // 6 bytes.
    const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    if (hex) ++at;
    const size_t digitsStart = at;
    char32_t value = 0;
    // The value is capped at 0x110000 so that a long run of digits cannot overflow. All the digits
    // are still consumed, and because the cap lies past U+10FFFF, appendCharacter turns it into
    // U+FFFD.
    for (int digit; at < text.size() && (digit = digitValue(text[at], hex)) >= 0; ++at)
      value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    // "&#;" or "&#x;" has no digits and is no reference.
    if (at == digitsStart) return 0;
    if (at < text.size() && text[at] == ';') ++at;
    appendCharacter(value, out);
    return at;
  }
  while (at < text.size() && isAsciiAlnum(text[at])) ++at;
  // The name is the whole run of ASCII letters and digits after '&', never a prefix of it:
  // "&copy2023" looks up "copy2023", finds nothing and returns 0.
  const NameEntry* entry = findName(text.substr(1, at - 1));
  if (!entry) return 0;
  const bool semicolon = at < text.size() && text[at] == ';';
  // Without ';', only names marked withoutSemicolon are read, so "&alpha " stays literal text.
  if (!semicolon && !entry->withoutSemicolon) return 0;
  appendCharacter(entry->character, out);
  return semicolon ? at + 1 : at;
}

}  // namespace

// Appends raw to out with every reference decoded; out is only appended to, never cleared, and
// text without '&' is copied in one piece.
void appendHtmlText(std::string_view raw, std::string& out) {
  size_t at = 0;
  while (at < raw.size()) {
    const size_t amp = raw.find('&', at);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(at));
      return;
    }
    out.append(raw.substr(at, amp - at));
    const size_t used = appendReference(raw.substr(amp), out);
    // A failed '&' is copied as itself and the scan resumes at the next byte, so "&&amp;" gives
    // "&&".
    if (used == 0) {
      out.push_back('&');
      at = amp + 1;
    } else {
      at = amp + used;
    }
  }
}
