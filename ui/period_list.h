// The period list of the criteria panel (combo 1042): which periods it
// offers and in which order, the key each item carries ("%02d" of the
// period's number) and the language text that names it.
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

class LangString;
class SearchCriteria;

// The periods in the order of the list; period 12 is not offered.
inline constexpr std::array<int, 21> kOfferedPeriods = {0,  1,  2,  3,  4,  9,  10, 11, 13, 14, 15,
                                                        16, 17, 18, 19, 20, 21, 5,  6,  7,  8};

// "%02d" of the period's number.
std::string formatPeriodKey(int period);
// The text id of a period: 0-8 give 84-92, 9-21 give 94-106; 0 for any
// other number.
int periodStringId(int period);
// The text id of the criteria's PeriodKey; 0 for a key that names no period.
int periodStringId(const SearchCriteria& criteria);

struct PeriodListItem {
  std::string key;
  std::string text;
};
// The items of the list in their order, named in the language of `texts`.
std::vector<PeriodListItem> periodListItems(const LangString& texts);

// The number of a period key ("00" to "99"); -1 for any other text.
int periodNumber(const char* key);

// The time span of a period at the local time `now`: from the start of its
// first day to the start of the day after its last, since the search's
// upper date is exclusive. None for period 0 (the dates stay) and for
// numbers outside 1-21.
struct PeriodDates {
  std::time_t from = 0;
  std::time_t to = 0;
};
std::optional<PeriodDates> periodDates(int period, std::time_t now);

// The local start of the day of `time`, moved by `days` days (any DST
// change between them is taken into account).
std::time_t localDayStart(std::time_t time, int days = 0);
