/*
 * Recognises and builds the names of sync temporary files. `hasForm` checks a name's length,
 * prefix, suffix and random part; the long form must match exactly and the short form may be in
 * any ASCII case. `makeSyncTemporaryName` builds from the same constants, so every name it makes
 * passes `isSyncTemporaryName`.
 */
#include "core/sync_temporary_name.h"

namespace {

constexpr std::string_view kLongPrefix = ".~bvsync-";
constexpr std::string_view kLongSuffix = ".tmp";
constexpr size_t kLongRandomLength = 8;
constexpr std::string_view kShortPrefix = "~BV";
constexpr std::string_view kShortSuffix = ".TMP";
constexpr size_t kShortRandomLength = 5;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringAsciiCase(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (lowerAscii(text[i]) != lowerAscii(pattern[i])) return false;
  return true;
}

// `prefix`, `length` letters of a-z0-9 (either case when `anyCase`), then
// `suffix`.
bool hasForm(std::string_view name, std::string_view prefix, size_t length, std::string_view suffix, bool anyCase) {
  // The size check comes first, so both substr calls below stay within the name.
  if (name.size() != prefix.size() + length + suffix.size()) return false;
  const std::string_view head = name.substr(0, prefix.size());
  const std::string_view tail = name.substr(prefix.size() + length);
  if (anyCase ? !sameIgnoringAsciiCase(head, prefix) || !sameIgnoringAsciiCase(tail, suffix)
              : head != prefix || tail != suffix)
    return false;
  for (const char c : name.substr(prefix.size(), length)) {
    // With anyCase, upper-case letters are lowered before the a-z0-9 test.
    const char letter = anyCase ? lowerAscii(c) : c;
    if (!((letter >= 'a' && letter <= 'z') || (letter >= '0' && letter <= '9'))) return false;
  }
  return true;
}

}  // namespace

bool isSyncTemporaryName(std::string_view name) {
  return hasForm(name, kLongPrefix, kLongRandomLength, kLongSuffix, false) ||
         hasForm(name, kShortPrefix, kShortRandomLength, kShortSuffix, true);
}

bool isSyncTemporaryPath(std::string_view path) {
  // A path without '/' is itself the name; a trailing '/' leaves an empty name, which matches
  // neither form.
  const size_t slash = path.rfind('/');
  return isSyncTemporaryName(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string makeSyncTemporaryName(bool shortForm, unsigned (*random)()) {
  static constexpr char kLower[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const char* letters = shortForm ? kUpper : kLower;
  std::string name(shortForm ? kShortPrefix : kLongPrefix);
  for (size_t i = 0; i < (shortForm ? kShortRandomLength : kLongRandomLength); ++i)
    name += letters[random() % (sizeof kLower - 1)];
  name += shortForm ? kShortSuffix : kLongSuffix;
  return name;
}
