/*
 * Builds the entries of the period list and turns a period number into a local date span. Each
 * period's list key is its two-digit number, which `periodNumber` and the `SearchCriteria`
 * overload of `periodStringId` read back. `periodDates` builds every span from `dayStart`, which
 * lets `mktime` normalise out-of-range days and months. Each span starts at local midnight, and
 * its end is an exclusive day start.
 */
#include "ui/period_list.h"

#include <cstdio>

#include "search/search_criteria.h"
#include "wlib/langstring.h"

std::string formatPeriodKey(int period) {
  char key[16];
  // For example, 5 gives "05"; a number of three digits gives three characters, which
  // `periodNumber` rejects.
  std::snprintf(key, sizeof key, "%02d", period);
  return key;
}

int periodStringId(int period) {
  if (period >= 0 && period <= 8) return 84 + period;
  if (period >= 9 && period <= 21) return 94 + (period - 9);
  return 0;
}

int periodStringId(const SearchCriteria& criteria) {
  const char* key = criteria.PeriodKey;
  // Only exactly two digits pass, so "7" or "007" give 0.
  if (key[0] < '0' || key[0] > '9' || key[1] < '0' || key[1] > '9' || key[2] != '\0') return 0;
  return periodStringId((key[0] - '0') * 10 + (key[1] - '0'));
}

std::vector<PeriodListItem> periodListItems(const LangString& texts) {
  std::vector<PeriodListItem> items;
  items.reserve(kOfferedPeriods.size());
  for (int period : kOfferedPeriods) items.push_back({formatPeriodKey(period), texts.Get(periodStringId(period))});
  return items;
}

int periodNumber(const char* key) {
  if (!key || key[0] < '0' || key[0] > '9' || key[1] < '0' || key[1] > '9' || key[2] != '\0') return -1;
  return (key[0] - '0') * 10 + (key[1] - '0');
}

namespace {

std::tm localParts(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

// The start of day `day` of month `month` (both may be out of range; they
// are normalised) of `year` (years since 1900).
std::time_t dayStart(int year, int month, int day) {
  std::tm parts{};
  parts.tm_year = year;
  parts.tm_mon = month;
  parts.tm_mday = day;
  // With -1, `mktime` works out daylight saving for that date itself, so a day start across a DST
  // change stays at midnight.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

}  // namespace

std::time_t localDayStart(std::time_t time, int days) {
  const std::tm now = localParts(time);
  return dayStart(now.tm_year, now.tm_mon, now.tm_mday + days);
}

std::optional<PeriodDates> periodDates(int period, std::time_t now) {
  const std::tm today = localParts(now);
  const int y = today.tm_year, m = today.tm_mon, d = today.tm_mday;
  const std::time_t tomorrow = dayStart(y, m, d + 1);
  auto back = [&](int days) { return PeriodDates{dayStart(y, m, d - days), tomorrow}; };
  switch (period) {
    case 1: return back(0);
    case 2: return back(1);
    // `tm_wday` is 0 on Sunday, so a Sunday goes back (0+6)%7 = 6 days to Monday.
    case 3: return back((today.tm_wday + 6) % 7);  // weeks begin on Monday
    case 4: return back(14);
    case 5: return PeriodDates{dayStart(y, m, 1), tomorrow};
    case 6: return PeriodDates{dayStart(y, 0, 1), dayStart(y + 1, 0, 1)};
    case 7: return PeriodDates{dayStart(y - 1, 0, 1), dayStart(y, 0, 1)};
    case 8: return back(730);
    case 9: return back(2);
    case 10: return back(6);
    case 11: return back(13);
    case 12: return back(29);
    // The month may go negative. In January (m=0), m-11 = -11 normalises to February of the
    // previous year.
    case 13: return PeriodDates{dayStart(y, m - 11, 1), tomorrow};
    case 14: return PeriodDates{dayStart(y, m - 23, 1), tomorrow};
    default:
      break;
  }
  if (period >= 15 && period <= 21) {
    // The last such weekday before today: a week back on that weekday.
    const int weekday = period - 15;  // 0 Sunday
    // For example, on a Wednesday (3), period 16 (Monday, 1) goes back 2 days.
    int days = (today.tm_wday - weekday + 7) % 7;
    // On the named weekday itself, the span is a week back, not today.
    if (days == 0) days = 7;
    return PeriodDates{dayStart(y, m, d - days), dayStart(y, m, d - days + 1)};
  }
  // Period 0 reaches this line through `default`, like any number outside 1-21.
  return std::nullopt;
}
