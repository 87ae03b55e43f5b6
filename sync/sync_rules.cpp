#include "sync/sync_rules.h"

#include <locale.h>

#include <cwctype>

#include "core/file_type_list.h"

namespace {

constexpr int64_t kTolerance = 3LL * 10000000;  // 3 s in FILETIME units
constexpr int64_t kHour = 3600LL * 10000000;

int64_t absolute(int64_t value) { return value < 0 ? -value : value; }

// The code point of the UTF-8 sequence at `at` and its length; length 0 when
// the bytes there are no valid sequence.
char32_t decodeUtf8(std::string_view text, size_t at, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  *length = 0;
  size_t count = 0;
  char32_t code = 0;
  if (first < 0x80) {
    *length = 1;
    return first;
  }
  if (first >= 0xC2 && first <= 0xDF) {
    count = 2;
    code = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    count = 3;
    code = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    count = 4;
    code = first & 0x07;
  } else {
    return 0;
  }
  if (at + count > text.size()) return 0;
  for (size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t least = count == 2 ? 0x80 : count == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  *length = count;
  return code;
}

void encodeUtf8(char32_t code, std::string* text) {
  if (code < 0x80) {
    *text += static_cast<char>(code);
  } else if (code < 0x800) {
    *text += static_cast<char>(0xC0 | (code >> 6));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *text += static_cast<char>(0xE0 | (code >> 12));
    *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *text += static_cast<char>(0xF0 | (code >> 18));
    *text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A code point as volumes that don't tell case apart compare it, by
// Unicode's tables whatever the user's locale (the C.UTF-8 locale has them
// all): the lower case of its upper case. exFAT compares names by their
// upper case, so letters with one capital and two small forms (σ and ς of
// Σ) are one there; taken to lower case alone they would stay two.
char32_t foldedCase(char32_t code) {
  static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (code >= 'A' && code <= 'Z') return code - 'A' + 'a';
  if (code < 0x80 || !unicode) return code;
  const auto valid = [](wint_t value, char32_t otherwise) {
    return value == 0 || value > 0x10FFFF ? otherwise : static_cast<char32_t>(value);
  };
  const char32_t upper = valid(::towupper_l(static_cast<wint_t>(code), unicode), code);
  return valid(::towlower_l(static_cast<wint_t>(upper), unicode), upper);
}

}  // namespace

bool syncTimesEqual(uint64_t first, uint64_t second) {
  const int64_t difference = absolute(static_cast<int64_t>(first - second));
  return difference < kTolerance || absolute(difference - kHour) < kTolerance;
}

bool isSyncTypeTaken(std::string_view fileTypes, std::string_view fileName) {
  if (fileTypes.empty() || (fileTypes.size() > 1 && fileTypes[1] == '*')) return true;
  const std::string list(fileTypes);
  return findExtension(list.c_str(), extensionTextOf(fileName).c_str()) != nullptr;
}

bool folderIsWithin(std::string_view folder, std::string_view root) {
  if (root.empty() || folder.size() < root.size() || folder.compare(0, root.size(), root) != 0) return false;
  return folder.size() == root.size() || root.back() == '/' || folder[root.size()] == '/';
}

std::string joinSyncPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string parentSyncFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string foldNameCase(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    size_t length = 0;
    const char32_t code = decodeUtf8(name, at, &length);
    if (length == 0) {
      folded += name[at++];  // not UTF-8: the byte as it is
      continue;
    }
    encodeUtf8(foldedCase(code), &folded);
    at += length;
  }
  return folded;
}
