/*
 * Checks how the interface language is chosen and then used. A locale name maps to a two-letter
 * code and a module file name. Modules found beside the program become a list of code and display
 * name. The language then drives number grouping and the order of the day and month, both when a
 * date is written and when it is read. Through all of this the process keeps "C" number
 * formatting. Each module is a small text file whose line holds a number, a tab and a value, and
 * the tests write such files to a temporary folder.
 */
#include "core/app_language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>

#include "tests/test_support.h"
#include "wlib/langstring.h"

namespace {

TEST(LanguageChoice, CodeOfLocaleName) {
  // Only French and Spanish map to their own codes, written either as a two-letter code or as an
  // English language name in any case. A longer code that starts the same way, such as "fry",
  // gives EN, and so does every other name, including "C" and the empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"fr_FR.UTF-8", "FR"}, {"FRENCH_Canada.1252", "FR"}, {"fr", "FR"},       {"es_ES.UTF-8", "ES"},
      {"spanish_Mexico", "ES"}, {"es@euro", "ES"},       {"German_Germany", "EN"}, {"et_EE.UTF-8", "EN"},
      {"Estonian_Estonia", "EN"}, {"fry_NL", "EN"},      {"C", "EN"},            {"", "EN"},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(languageCodeForLocale(locale), code) << locale;
  EXPECT_EQ(languageModuleName("FR"), "BVLangFR.lng");
}

TEST(LanguageChoice, InstalledLanguagesAreTheModulesBesideTheProgram) {
  testsupport::TempFolder folder;
  std::ofstream(folder / "BVLangFR.lng") << "2\tFran\xC3\xA7" "ais\n";
  std::ofstream(folder / "BVLangEN.lng") << "2\tEnglish\n";
  std::ofstream(folder / "BVLangEN.lng.bak") << "2\tOld\n";
  std::ofstream(folder / "notes.txt") << "";
  SortedList languages;
  findInstalledLanguages(folder.path(), languages);
  // The .bak copy and notes.txt are not modules, so exactly two entries come back. They are
  // ordered by code, EN before FR, although FR was written first.
  ASSERT_EQ(languages.GetCount(), 2);
  const auto* first = static_cast<const LanguageEntry*>(languages.GetAt(0));
  const auto* second = static_cast<const LanguageEntry*>(languages.GetAt(1));
  EXPECT_EQ(first->code, "EN");
  EXPECT_EQ(first->name, "English");
  EXPECT_EQ(second->code, "FR");
  EXPECT_EQ(second->name, "Fran\xC3\xA7" "ais");
}

// Sizes and dates shown to the user follow the interface language, whatever
// locales the system has.
TEST(LanguageForms, NumbersAndDatesOfEachLanguage) {
  const struct {
    const char* module;
    std::uint64_t number;
    const char* numberText;
    const char* dateText;  // of 5 March 2026
  } cases[] = {
      {"3\ten_US.UTF-8\n", 3296, "3,296", "03/05/2026"},
      {"3\ten_US.UTF-8\n", 1234567, "1,234,567", "03/05/2026"},
      {"3\tes_ES.UTF-8\n", 3296, "3.296", "05/03/2026"},
      // French groups with a no-break space, which every font draws with
      // its width (the narrow one draws as nothing in many).
      {"3\tfr_FR.UTF-8\n", 1234567, "1\u00A0" "234\u00A0" "567", "05/03/2026"},
      {"3\tfr_FR.UTF-8\n", 999, "999", "05/03/2026"},
      {"2\tno locale\n", 100000, "100,000", "03/05/2026"},
  };
  testsupport::TempFolder folder;
  // The default module name is global state, so it is saved here and restored after the loop for
  // the tests that follow.
  const std::string previous = LangString::DefaultName();
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets a distinct file name, so every SetDefaultName points to fresh contents.
    const std::string module = folder / ("BVLang" + std::to_string(n++) + ".lng");
    std::ofstream(module) << c.module;
    LangString::SetDefaultName(module);
    // The code comes from the module just installed. The last module carries no locale line, yet
    // it still gets comma grouping and month-first dates.
    const std::string code = interfaceLanguageCode();
    EXPECT_EQ(languageNumberText(code, c.number), c.numberText) << c.module;
    EXPECT_EQ(languageDateText(code, 2026, 3, 5), c.dateText) << c.module;
  }
  LangString::SetDefaultName(previous);
}

TEST(LanguageDate, ATypedDateIsReadInTheLanguagesOrder) {
  const struct {
    const char* code;
    const char* text;
    std::optional<CalendarDay> date;
  } cases[] = {
      {"EN", "03/05/2026", CalendarDay{2026, 3, 5}},
      {"ES", "03/05/2026", CalendarDay{2026, 5, 3}},
      {"FR", "3.5.2026", CalendarDay{2026, 5, 3}},
      {"EN", " 12-31-99 ", CalendarDay{1999, 12, 31}},
      {"FR", "1 1 26", CalendarDay{2026, 1, 1}},
      {"EN", "02/29/2024", CalendarDay{2024, 2, 29}},
      {"EN", "02/29/2026", std::nullopt},  // no such day
      {"ES", "31/04/2026", std::nullopt},
      {"EN", "13/01/2026", std::nullopt},
      {"EN", "03/05", std::nullopt},
      {"EN", "03/05/2026/1", std::nullopt},
      {"EN", "3/5/202", std::nullopt},
      {"EN", "March 5 2026", std::nullopt},
      {"EN", "", std::nullopt},
  };
  // The order of day and month follows the language: EN puts the month first, ES and FR the day.
  // Slash, dash, dot and space all separate the parts, surrounding blanks are trimmed, and
  // two-digit years land as shown. An impossible day, two or four parts, a three-digit year, a
  // month name or empty text gives no date.
  for (const auto& c : cases) EXPECT_EQ(parseLanguageDate(c.code, c.text), c.date) << c.code << " " << c.text;
  // What the box writes reads back.
  for (const char* code : {"EN", "ES", "FR"})
    EXPECT_EQ(parseLanguageDate(code, languageDateText(code, 2025, 11, 7)), (CalendarDay{2025, 11, 7})) << code;
}

TEST(ProcessLocale, NumbersKeepTheirPointWhateverTheLanguage) {
  // The French module's locale where the system has it; numbers stay "C" either way.
  initProcessLocale("fr_FR.UTF-8");
  char text[16];
  // After initProcessLocale with a French locale, printf still writes a point and LC_NUMERIC reads
  // "C". The final setlocale resets the whole process for later tests.
  std::snprintf(text, sizeof text, "%.2f", 1.03);
  EXPECT_STREQ(text, "1.03");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
