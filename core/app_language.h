// The languages of the user interface: the two-letter code chosen from the
// user's locale, the name of a language's module, the installed languages
// found beside the program, and the process locale, which is set once at
// start and never again (numbers are always written with a decimal point).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wlib/sortedlist.h"

// One installed language: its code ("EN") and its own name ("English").
class LanguageEntry : public ListNode {
 public:
  LanguageEntry(std::string code, std::string name) : code(std::move(code)), name(std::move(name)) {}
  std::string code;
  std::string name;
};

// Text ids of a language module that describe the module itself.
inline constexpr uint32_t kTextLanguageName = 2;
inline constexpr uint32_t kTextLocaleName = 3;

// "FR" for a French locale name, "ES" for a Spanish one, "EN" for any other.
// Takes the POSIX form ("fr_CA.UTF-8", "es") and the Windows form ("French_France").
std::string languageCodeForLocale(std::string_view localeName);

// The locale the user asked for messages: LC_ALL, else LC_MESSAGES, else LANG.
std::string userMessagesLocale();

// The code of the interface language in use: that of the locale its module
// names (text 3); "EN" without a module.
std::string interfaceLanguageCode();

// A whole number in digit groups of three, as the language of `code` writes
// it for the user: "1,234,567" in English, "1.234.567" in Spanish, and with
// no-break spaces (U+00A0) in French.
std::string languageNumberText(std::string_view code, std::uint64_t value);

// A date in the short form of the language of `code`: month first in
// English ("12/15/2026"), day first in Spanish and French ("15/12/2026").
std::string languageDateText(std::string_view code, int year, int month, int day);

struct CalendarDay {
  int year = 0, month = 0, day = 0;  // month and day from 1
  bool operator==(const CalendarDay&) const = default;
};
// A date typed in that short form: three numbers in the language's order,
// parted by '/', '.', '-' or blanks; a two-figure year is of 1970 to 2069.
// Nothing for any other text or a day that the month does not have.
std::optional<CalendarDay> parseLanguageDate(std::string_view code, std::string_view text);

// "BVLang<CC>.lng" of a code (its first two characters).
std::string languageModuleName(std::string_view code);

// Appends a LanguageEntry for every "BVLang??.lng" module in `folder` (in
// name order), with the module's own name (text 2).
void findInstalledLanguages(const std::string& folder, SortedList& languages);

// Sets the process locale from the user's environment, moved to the language
// module's locale (text 3) when the user's locale does not begin with it and
// that locale exists, and keeps numbers in the "C" form. Called once at start,
// before any worker thread runs.
void initProcessLocale(const std::string& moduleLocale);
