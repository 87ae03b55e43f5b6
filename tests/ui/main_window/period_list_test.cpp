#include "ui/period_list.h"

#include <gtest/gtest.h>

#include "search/search_criteria.h"
#include "tests/ui/main_window/lang_fixture.h"

TEST(PeriodList, OffersEveryPeriodButTwelveInItsOrderWithItsText) {
  TestLanguage language("84\tno period\n85\ttoday\n92\ttwo years\n94\tthis month\n106\tlast of all\n");
  const auto items = periodListItems(language.texts());
  ASSERT_EQ(items.size(), 21u);
  std::vector<std::string> keys;
  for (const auto& item : items) keys.push_back(item.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"00", "01", "02", "03", "04", "09", "10", "11", "13", "14", "15",
                                            "16", "17", "18", "19", "20", "21", "05", "06", "07", "08"}));
  EXPECT_EQ(items[0].text, "no period");
  EXPECT_EQ(items[1].text, "today");
  EXPECT_EQ(items[5].text, "this month");
  EXPECT_EQ(items[16].text, "last of all");
  EXPECT_EQ(items[20].text, "two years");
}

TEST(PeriodList, TextIdsOfKeys) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"00", 84}, {"08", 92}, {"09", 94}, {"12", 97}, {"21", 106}, {"22", 0}, {"", 0}, {"1", 0}, {"x1", 0}};
  for (const auto& [key, id] : cases) {
    SearchCriteria criteria;
    copyCriteriaText(criteria.PeriodKey, SearchCriteria::kPeriodKeySize, key);
    EXPECT_EQ(periodStringId(criteria), id) << key;
  }
  EXPECT_EQ(periodStringId(-1), 0);
}
