/*
 * Checks the main window's text builders against small language modules. `TestLanguage` turns
 * lines of "number, tab, text" into a module, and `texts()` gives the `LangString` that the
 * builders look their texts up in. The tests cover placeholders being replaced literally rather
 * than printf-formatted, the choice among the result-count texts, the tray tip's progress texts,
 * and counts grouped by the module's locale.
 */
#include "ui/main_window_texts.h"

#include <gtest/gtest.h>

#include "tests/ui/main_window/lang_fixture.h"

TEST(MainWindowTexts, PlaceholdersAreFilledNeverFormatted) {
  EXPECT_EQ(fillTextArgument("%d files", "7"), "7 files");
  EXPECT_EQ(fillTextArgument("%ld %% done", "42"), "42 % done");
  // Only the first placeholder takes the argument; the second `%s` stays as written.
  EXPECT_EQ(fillTextArgument("%s and %s", "a"), "a and %s");
  EXPECT_EQ(fillTextArgument("100%", "x"), "100%");
  // `%n` and `%x` are left untouched, not filled.
  EXPECT_EQ(fillTextArgument("%n %x", "x"), "%n %x");
}

TEST(MainWindowTexts, ResultCountPicksOneOfThreeTexts) {
  TestLanguage language("36\t%d files found\n37\tOne file found\n38\tThe first %d files\n");
  const LangString texts = language.texts();
  EXPECT_EQ(resultCountText(7, 500, texts), "7 files found");
  EXPECT_EQ(resultCountText(1, 500, texts), "One file found");
  // A count equal to the limit (500 of 500) picks text 38, and zero takes the plural text 36.
  EXPECT_EQ(resultCountText(500, 500, texts), "The first 500 files");
  EXPECT_EQ(resultCountText(0, 500, texts), "0 files found");
}

TEST(MainWindowTexts, TrayTipFollowsTheIndexProgress) {
  TestLanguage language("110\tIndexing: %d%%\n111\t%d files indexed\n113\tBrisvane desktop search\n");
  const LangString texts = language.texts();
  EXPECT_EQ(trayTipText("Reading folders", 5, 10, 0, true, texts), "Reading folders");
  EXPECT_EQ(trayTipText("", 0, 0, 0, true, texts), "Brisvane desktop search");
  // 1 of 3 gives 33, the fraction cut down, and the module's `%%` becomes one `%`.
  EXPECT_EQ(trayTipText("", 1, 3, 0, true, texts), "Indexing: 33%");
  // The entries of a build count its folders; the files indexed do not.
  EXPECT_EQ(trayTipText("", 5, 5, 3, false, texts), "3 files indexed");
  // A 300-character phase comes back cut to 127 characters.
  EXPECT_EQ(trayTipText(std::string(300, 'a'), 0, 0, 0, false, texts).size(), 127u);
  TestLanguage empty("");
  EXPECT_EQ(trayTipText("", 0, 0, 0, false, empty.texts()), "??");
}

// The tip and the balloon after a build group the count's digits as the
// module's language does (its locale name, text 3).
TEST(MainWindowTexts, IndexedCountsAreGroupedAsTheLanguageWritesThem) {
  const struct {
    const char* module;
    std::int32_t count;
    const char* expected;
  } cases[] = {
      {"3\ten_US.UTF-8\n111\t%d files indexed\n", 10041, "10,041 files indexed"},
      {"3\tes_ES.UTF-8\n111\t%d archivos indexados\n", 10041, "10.041 archivos indexados"},
      {"3\tfr_FR.UTF-8\n111\t%d fichiers index\u00e9s\n", 10041, "10\u00A0" "041 fichiers index\u00e9s"},
      {"3\tfr_FR.UTF-8\n111\t%d fichiers index\u00e9s\n", 999, "999 fichiers index\u00e9s"},
  };
  // The balloon and the tip must give the same grouped text; the French 999 shows that short
  // counts stay ungrouped.
  for (const auto& c : cases) {
    TestLanguage language(c.module);
    const LangString texts = language.texts();
    EXPECT_EQ(indexingDoneText(c.count, texts), c.expected) << c.module;
    EXPECT_EQ(trayTipText("", 5, 5, c.count, false, texts), c.expected) << c.module;
  }
}
