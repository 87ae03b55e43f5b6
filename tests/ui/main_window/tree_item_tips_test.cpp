/*
 * Checks tooltip texts for tree items: a saved search shows its name, a blank line and one line
 * per set criterion under the loaded captions, and a fixed selection shows its medium's label only
 * when it is external.
 */
#include "ui/tree_item_tips.h"

#include <gtest/gtest.h>

#include "search/search_criteria.h"
#include "tests/ui/main_window/lang_fixture.h"

namespace {

// Captions with and without their own colon, as the criteria panel's
// labels have them ("All of these words:", "Tous ces mots :").
const char* const kTexts =
    "16\tSimilar words\n17\tExact phrase\n18\tAll words:\n19\tAny word\n20\tNone\n21\tFile name\n"
    "22\tDate\n23\tfrom :\n24\tto\n26\tSize\n27\tfrom\n28\tto\n29\tkB\n30\tkB\n31\tExternal\n50\tMedium\n"
    "83\tPeriod\n85\tToday\n";

// Seconds as plain digits keep the expected date text free of locale and time zone.
std::string shortDate(std::time_t t) { return std::to_string(t); }

}  // namespace

TEST(TreeItemTips, SavedSearchListsOnlyWhatIsSet) {
  TestLanguage language(kTexts);
  SearchCriteria fuzzyOnly;
  fuzzyOnly.FuzzyOn = 1;
  EXPECT_EQ(savedSearchToolTip("tea", &fuzzyOnly, language.texts(), shortDate), "tea\n\nSimilar words\n");

  SearchCriteria all;
  copyCriteriaText(all.AllWords, SearchCriteria::kCriteriaTextSize, std::string(120, 'w').c_str());
  copyCriteriaText(all.PeriodKey, SearchCriteria::kPeriodKeySize, "01");
  copyCriteriaText(all.SizeTo, SearchCriteria::kSizeTextSize, "20");
  all.HasDateFrom = 1;
  all.DateFrom = 86400;
  EXPECT_EQ(savedSearchToolTip("x", &all, language.texts(), shortDate),
            "x\n\nAll words: " + std::string(120, 'w') + "\nDate from : 86400\nPeriod: Today\nSize to: 20 kB\n");
  // With no criteria, only the name and the blank line remain.
  EXPECT_EQ(savedSearchToolTip("folder", nullptr, language.texts(), shortDate), "folder\n\n");
}

TEST(TreeItemTips, FixedSelectionShowsTheLabelOfAnExternalMedium) {
  TestLanguage language(kTexts);
  EXPECT_EQ(fixedSelectionToolTip(true, "HOLIDAY", language.texts()), "Medium: HOLIDAY");
  EXPECT_EQ(fixedSelectionToolTip(false, "DISK", language.texts()), "");
}
