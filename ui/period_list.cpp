#include "ui/period_list.h"

#include <cstdio>

#include "search/search_criteria.h"
#include "wlib/langstring.h"

std::string formatPeriodKey(int period) {
  char key[16];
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
  if (key[0] < '0' || key[0] > '9' || key[1] < '0' || key[1] > '9' || key[2] != '\0') return 0;
  return periodStringId((key[0] - '0') * 10 + (key[1] - '0'));
}

std::vector<PeriodListItem> periodListItems(const LangString& texts) {
  std::vector<PeriodListItem> items;
  items.reserve(kOfferedPeriods.size());
  for (int period : kOfferedPeriods) items.push_back({formatPeriodKey(period), texts.Get(periodStringId(period))});
  return items;
}
