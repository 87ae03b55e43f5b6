/*
 * Tests which periods the list offers, in what order and with what texts, how period keys map to
 * text ids, and what date range each period covers. The MadridTime fixture switches the process
 * time zone before each of its tests and restores it afterwards, so `at()` and the code under test
 * read local times in the same zone.
 */
#include "ui/period_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "search/search_criteria.h"
#include "tests/ui/main_window/lang_fixture.h"

TEST(PeriodList, OffersEveryPeriodButTwelveInItsOrderWithItsText) {
  TestLanguage language("84\tno period\n85\ttoday\n92\ttwo years\n94\tthis month\n106\tlast of all\n");
  const auto items = periodListItems(language.texts());
  // Keys "00" to "21" make 22 periods; leaving out "12" leaves 21.
  ASSERT_EQ(items.size(), 21u);
  std::vector<std::string> keys;
  for (const auto& item : items) keys.push_back(item.key);
  // The keys of 05 to 08 come after 21, at the end of the list.
  EXPECT_EQ(keys, (std::vector<std::string>{"00", "01", "02", "03", "04", "09", "10", "11", "13", "14", "15",
                                            "16", "17", "18", "19", "20", "21", "05", "06", "07", "08"}));
  EXPECT_EQ(items[0].text, "no period");
  EXPECT_EQ(items[1].text, "today");
  EXPECT_EQ(items[5].text, "this month");
  EXPECT_EQ(items[16].text, "last of all");
  // Item 20 has key "08", whose text id is 92.
  EXPECT_EQ(items[20].text, "two years");
}

// Each two-digit key from "00" to "21" maps to 84 plus its number, so "12" gives 97. Other keys
// and period -1 give 0.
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

namespace {

// Local times in a zone with summer time, whatever the machine's zone.
class MadridTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // An optional tells an unset TZ apart from an empty one, so TearDown can unset it again.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Madrid", 1);
    // tzset makes the new TZ take effect for later mktime calls.
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static std::time_t at(int year, int month, int day, int hour = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    // A value of -1 lets mktime decide whether summer time applies on that date.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
  }
  std::optional<std::string> saved_;
};

}  // namespace

TEST_F(MadridTime, PeriodsRunFromTheFirstDayStartToTheStartOfTheDayAfterTheLast) {
  struct Case {
    const char* name;
    int period;
    std::time_t now, from, to;
  };
  const Case cases[] = {
      // 13 December 2026 is a Sunday.
      {"this week on a Sunday", 3, at(2026, 12, 13, 15), at(2026, 12, 7), at(2026, 12, 14)},
      {"last Sunday on a Sunday", 15, at(2026, 12, 13, 15), at(2026, 12, 6), at(2026, 12, 7)},
      {"last Saturday on a Sunday", 21, at(2026, 12, 13, 15), at(2026, 12, 12), at(2026, 12, 13)},
      {"twelve months in December", 13, at(2026, 12, 13, 15), at(2026, 1, 1), at(2026, 12, 14)},
      {"twelve months in March", 13, at(2026, 3, 10, 9), at(2025, 4, 1), at(2026, 3, 11)},
      {"two years in December", 14, at(2026, 12, 13, 15), at(2025, 1, 1), at(2026, 12, 14)},
      // 730 days back over 29 February 2028.
      {"730 days", 8, at(2028, 3, 1, 12), at(2026, 3, 2), at(2028, 3, 2)},
      {"today, on the day summer time starts", 1, at(2026, 3, 29, 12), at(2026, 3, 29), at(2026, 3, 30)},
      {"last year", 7, at(2026, 6, 1), at(2025, 1, 1), at(2026, 1, 1)},
      {"this month", 5, at(2026, 6, 17, 23), at(2026, 6, 1), at(2026, 6, 18)},
  };
  for (const Case& c : cases) {
    const auto dates = periodDates(c.period, c.now);
    // ASSERT ends the loop before `dates` is dereferenced when a period gives no range.
    ASSERT_TRUE(dates) << c.name;
    EXPECT_EQ(dates->from, c.from) << c.name;
    EXPECT_EQ(dates->to, c.to) << c.name;
  }
  // Periods outside 1 to 21 give no range.
  for (int none : {0, 22, -1}) EXPECT_FALSE(periodDates(none, at(2026, 12, 13))) << none;
}

TEST_F(MadridTime, AHandSetDayEndsAtTheNextMidnightAlsoOnADaylightSavingDay) {
  // 29 March 2026 has 23 hours in Madrid, 25 October 2026 has 25.
  EXPECT_EQ(localDayStart(at(2026, 3, 29, 10), 1) - at(2026, 3, 29), 23 * 3600);
  EXPECT_EQ(localDayStart(at(2026, 10, 25, 10), 1) - at(2026, 10, 25), 25 * 3600);
  // Only a two-digit key is read as a number; "7" gives -1.
  EXPECT_EQ(periodNumber("07"), 7);
  EXPECT_EQ(periodNumber("7"), -1);
}
