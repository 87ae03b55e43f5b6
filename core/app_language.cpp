/*
 * Maps locale names to the language codes FR, ES and EN, and writes and reads numbers and dates in
 * each code's way; any code other than FR or ES puts the month first and groups digits with
 * commas. It also lists the installed language modules and sets the process locale, with numbers
 * always in the C locale.
 */
#include "core/app_language.h"

#include <strings.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "wlib/langstring.h"

namespace {

bool beginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The POSIX form: the language code alone or followed by '_', '.' or '@'.
bool isPosixLanguage(std::string_view name, std::string_view code) {
  // "fr_FR.UTF-8" and "fr" match the code "fr". "fred" does not, because 'e' follows the code.
  if (!beginsWithIgnoringCase(name, code)) return false;
  return name.size() == code.size() || name[code.size()] == '_' || name[code.size()] == '.' ||
         name[code.size()] == '@';
}

}  // namespace

std::string languageCodeForLocale(std::string_view localeName) {
  // Names such as "French_France.1252" match the prefix "Fre", and "fr_CA" matches the POSIX form.
  // Any other name gives EN.
  if (beginsWithIgnoringCase(localeName, "Fre") || isPosixLanguage(localeName, "fr")) return "FR";
  if (beginsWithIgnoringCase(localeName, "Spa") || isPosixLanguage(localeName, "es")) return "ES";
  return "EN";
}

std::string userMessagesLocale() {
  // LC_ALL comes before LC_MESSAGES, which comes before LANG, and empty values are passed over.
  // "C" is returned when none of them is set.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

std::string interfaceLanguageCode() { return languageCodeForLocale(LangString().Get(kTextLocaleName)); }

std::string languageNumberText(std::string_view code, std::uint64_t value) {
  // French groups with a no-break space: the narrow one (U+202F) draws as
  // nothing in many fonts, and the digits would run together.
  const char* separator = code == "FR" ? "\u00A0" : code == "ES" ? "." : ",";
  std::string digits = std::to_string(value);
  // Separators go in every three digits from the right, and the loop stops above 0 so none leads.
  // For 1234567, i runs 4 then 1, giving "1,234,567".
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), separator);
  return digits;
}

std::string languageDateText(std::string_view code, int year, int month, int day) {
  const bool monthFirst = code != "FR" && code != "ES";
  char text[32];
  // Day 7 of March 2024 is "03/07/2024" in EN and "07/03/2024" in FR or ES.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", monthFirst ? month : day, monthFirst ? day : month, year);
  return text;
}

std::optional<CalendarDay> parseLanguageDate(std::string_view code, std::string_view text) {
  int numbers[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  bool inNumber = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (!inNumber) {
        // A fourth number, or any number of more than four digits, rejects the text.
        if (count == 3) return std::nullopt;
        ++count;
        inNumber = true;
      }
      int& digitCount = digits[count - 1];
      if (++digitCount > 4) return std::nullopt;
      numbers[count - 1] = numbers[count - 1] * 10 + (c - '0');
    } else if (c == '/' || c == '.' || c == '-' || c == ' ' || c == '\t') {
      inNumber = false;
    } else {
      return std::nullopt;
    }
  }
  // Day and month take one or two digits, and the year takes two or four.
  if (count != 3 || digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4)) return std::nullopt;
  const bool monthFirst = code != "FR" && code != "ES";
  CalendarDay date{numbers[2], monthFirst ? numbers[0] : numbers[1], monthFirst ? numbers[1] : numbers[0]};
  // A two-digit year below 70 falls in the 2000s, so 69 gives 2069. From 70 up it falls in the
  // 1900s, so 70 gives 1970.
  if (digits[2] == 2) date.year += date.year < 70 ? 2000 : 1900;
  if (date.year < 1601 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  // February has 28 days unless the year is a leap year. 2000 is a leap year and 1900 is not.
  const int days = date.month == 2 && !leap ? 28 : kDays[date.month - 1];
  if (date.day > days) return std::nullopt;
  return date;
}

std::string languageModuleName(std::string_view code) {
  return "BVLang" + std::string(code.substr(0, 2)) + ".lng";
}

void findInstalledLanguages(const std::string& folder, SortedList& languages) {
  std::vector<std::filesystem::path> modules;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Only names of exactly 12 characters count: "BVLang", two code characters and ".lng", with
    // case ignored. The code is taken from positions 6 and 7.
    if (name.size() == 12 && beginsWithIgnoringCase(name, "BVLang") && strcasecmp(name.c_str() + 8, ".lng") == 0)
      modules.push_back(entry.path());
  }
  // Sorting gives a fixed load order, and a module that fails to load is skipped.
  std::sort(modules.begin(), modules.end());
  for (const auto& path : modules) {
    const auto module = LanguageModule::load(path.string());
    if (!module) continue;
    const std::string code = path.filename().string().substr(6, 2);
    languages.InsertSorted(new LanguageEntry(code, module->text(kTextLanguageName)));
  }
}

void initProcessLocale(const std::string& moduleLocale) {
  const char* current = std::setlocale(LC_ALL, "");
  const std::string name = current ? current : "C";
  // The environment's locale is kept unless it does not begin with the module's locale; then the
  // module's locale is set instead. LC_NUMERIC is then set to "C", so numbers are read and written
  // with '.' whatever the language.
  if (!moduleLocale.empty() && name.compare(0, moduleLocale.size(), moduleLocale) != 0)
    std::setlocale(LC_ALL, moduleLocale.c_str());
  std::setlocale(LC_NUMERIC, "C");
}
