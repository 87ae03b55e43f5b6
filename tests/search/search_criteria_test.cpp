/*
 * Tests the search criteria: the default range set for a given moment, and how buildSearchRequest
 * turns criteria into a SearchRequest. The request covers words, file patterns, flags, sizes in kB
 * made into bytes, and local dates made into UTC file times. A last test checks how texts are cut
 * to their fixed fields at UTF-8 character boundaries. The fixture pins the zone to Europe/Paris
 * and gives the previous zone back afterwards.
 */
#include "search/search_criteria.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <optional>
#include <string>

#include "index/query/search_request.h"
#include "platform/volumes.h"
#include "tests/test_support.h"

namespace {

class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The override is created before TZ is set, so that dropping it in TearDown restores the
    // earlier value.
    env_.emplace();
    env_->set("TZ", "Europe/Paris");
    tzset();
  }
  void TearDown() override {
    env_.reset();  // the zone of the other tests again
    tzset();
  }
  static std::time_t local(int year, int month, int day, int hour, int minute) {
    struct tm when {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    // With -1, mktime decides whether daylight saving applies on that date, so 14:05 stays 14:05
    // local time in both summer and winter.
    when.tm_isdst = -1;
    return mktime(&when);
  }
  static struct tm split(std::time_t t) {
    struct tm out {};
    localtime_r(&t, &out);
    return out;
  }
  std::optional<testsupport::EnvironmentOverride> env_;
};

// Going back one month from 31 March reaches 31 February, which runs on: 3 days past 28 February
// in 2026 gives 3 March, and 2 days past 29 February in 2024 gives 2 March.
TEST_F(LocalZone, DefaultRangeIsTheLastMonth) {
  struct Case {
    std::time_t now;
    int year, month, day;  // of DateFrom
  } cases[] = {
      {local(2026, 3, 31, 14, 5), 2026, 3, 3},   // 31 February runs on to 3 March
      {local(2024, 3, 31, 14, 5), 2024, 3, 2},   // leap year
      {local(2026, 1, 15, 14, 5), 2025, 12, 15},
      {local(2026, 7, 10, 14, 5), 2026, 6, 10},
  };
  for (const Case& c : cases) {
    SearchCriteria criteria;
    criteria.setDefaults(c.now);
    const struct tm from = split(criteria.DateFrom);
    EXPECT_EQ(from.tm_year + 1900, c.year);
    EXPECT_EQ(from.tm_mon + 1, c.month);
    EXPECT_EQ(from.tm_mday, c.day);
    EXPECT_EQ(from.tm_hour, 14);  // same local time of day, across a daylight-saving change
    EXPECT_EQ(from.tm_min, 5);
    EXPECT_EQ(criteria.DateTo, c.now);
    EXPECT_STREQ(criteria.PeriodKey, "00");
    // Defaults leave every date and option flag clear, even though both dates hold values.
    EXPECT_EQ(criteria.HasDateFrom + criteria.HasDateTo + criteria.FuzzyOn + criteria.SearchExternal, 0);
  }
}

// 12:00 in Paris is 10:00 UTC in July (UTC+2) and 11:00 UTC in January (UTC+1). The expected
// values are built from UTC fields below.
TEST_F(LocalZone, DatesBecomeUtcWithTheOffsetOfTheDateItself) {
  // A summer date (UTC+2) and a winter date (UTC+1), whatever today is.
  SearchCriteria criteria("", "", "", "", "", "", "", "", true, true, local(2026, 7, 1, 12, 0),
                          local(2026, 1, 10, 12, 0), false, false, "00");
  SearchRequest request;
  buildSearchRequest(criteria, request, nullptr);
  EXPECT_TRUE(request.hasDateFrom);
  EXPECT_TRUE(request.hasDateTo);
  struct tm summer {};
  // tm_year 126 is 2026, and tm_mon 6 is July.
  summer.tm_year = 126, summer.tm_mon = 6, summer.tm_mday = 1, summer.tm_hour = 10;
  struct tm winter {};
  winter.tm_year = 126, winter.tm_mon = 0, winter.tm_mday = 10, winter.tm_hour = 11;
  EXPECT_EQ(request.dateFrom, platform::fileTimeFromUnix(timegm(&summer)));
  EXPECT_EQ(request.dateTo, platform::fileTimeFromUnix(timegm(&winter)));
}

TEST(SearchCriteria, RequestFromTheCriteria) {
  QueryWordList highlight;
  SearchCriteria criteria("name", "red car", "the phrase", "", "", "*.txt|*.doc", "10", "9999999", false, true,
                          1000, 2000, true, true, "03");
  SearchRequest request;
  EXPECT_TRUE(buildSearchRequest(criteria, request, &highlight));
  EXPECT_EQ(request.allWordsText, "red car");
  EXPECT_EQ(request.exactPhrase, "the phrase");
  // An empty text yields no value at all, not an empty one.
  EXPECT_FALSE(request.anyWordText.has_value());
  EXPECT_FALSE(request.noneOfThoseText.has_value());
  EXPECT_EQ(request.fileNamePatterns, "*.txt|*.doc");
  EXPECT_TRUE(request.isFuzzy);
  EXPECT_FALSE(request.hasDateFrom);  // DateFrom holds a value, its flag is clear
  EXPECT_EQ(request.dateFrom, 0u);
  EXPECT_TRUE(request.hasDateTo);
  // "10" kB becomes 10 × 1024 = 10240 bytes.
  EXPECT_EQ(request.sizeFrom, 10240);
  EXPECT_EQ(request.sizeTo, int64_t{9999999} * 1024);  // beyond 2 GB, no overflow
  EXPECT_EQ(request.highlightTarget, &highlight);
}

TEST(SearchCriteria, SizeTextsWithoutANumberGiveNoBound) {
  for (const char* text : {"", "0", "abc", " "}) {
    SearchCriteria criteria("", "", "", "", "", "", text, text, false, false, 0, 0, false, false, "00");
    SearchRequest request;
    // With nothing to match, the call returns false, and a size bound of zero or less means no
    // bound.
    EXPECT_FALSE(buildSearchRequest(criteria, request, nullptr));
    EXPECT_LE(request.sizeFrom, 0) << '"' << text << '"';
    EXPECT_LE(request.sizeTo, 0) << '"' << text << '"';
  }
}

TEST(SearchCriteria, TextsAreCutToTheirFieldsAtCharacterBoundaries) {
  const std::string ascii(200, 'a');
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";  // é, two bytes each
  // A null pointer leaves its field empty.
  SearchCriteria criteria(ascii.c_str(), accented.c_str(), nullptr, nullptr, nullptr, nullptr, "123456789",
                          nullptr, false, false, 0, 0, false, false, "123");
  // Name keeps 127 bytes, leaving room for the terminator.
  EXPECT_EQ(std::string(criteria.Name), ascii.substr(0, 127));
  // 127 bytes would split the 64th é, so the cut falls back to 126.
  EXPECT_EQ(std::strlen(criteria.AllWords), 126u);  // 63 whole characters
  EXPECT_EQ(std::string(criteria.AllWords), accented.substr(0, 126));
  EXPECT_STREQ(criteria.ExactPhrase, "");
  // SizeFrom keeps seven digits, and PeriodKey keeps two characters.
  EXPECT_STREQ(criteria.SizeFrom, "1234567");
  EXPECT_STREQ(criteria.PeriodKey, "12");
}

}  // namespace
