#include "core/app_language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>

#include "tests/test_support.h"

namespace {

TEST(LanguageChoice, CodeOfLocaleName) {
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
  ASSERT_EQ(languages.GetCount(), 2);
  const auto* first = static_cast<const LanguageEntry*>(languages.GetAt(0));
  const auto* second = static_cast<const LanguageEntry*>(languages.GetAt(1));
  EXPECT_EQ(first->code, "EN");
  EXPECT_EQ(first->name, "English");
  EXPECT_EQ(second->code, "FR");
  EXPECT_EQ(second->name, "Fran\xC3\xA7" "ais");
}

TEST(ProcessLocale, NumbersKeepTheirPointWhateverTheLanguage) {
  // The French module's locale where the system has it; numbers stay "C" either way.
  initProcessLocale("fr_FR.UTF-8");
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", 1.03);
  EXPECT_STREQ(text, "1.03");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
