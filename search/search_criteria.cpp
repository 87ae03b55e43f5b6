/*
 * Fills SearchCriteria's fixed-size fields and turns criteria into a SearchRequest. The
 * constructors and `setDefaults` all go through `set`, which copies each text with
 * `copyCriteriaText`. Every text field therefore stays NUL-terminated and never ends inside a
 * UTF-8 character. `buildSearchRequest` then copies the non-empty texts, the flagged dates as file
 * times and the size bounds into the request.
 */
#include "search/search_criteria.h"

#include <cstring>
#include <string>

#include "index/query/search_request.h"
#include "index/text/utf8_text.h"
#include "platform/volumes.h"

SearchCriteria::SearchCriteria() { setDefaults(); }

SearchCriteria::SearchCriteria(const char* name, const char* allWords, const char* exactPhrase, const char* anyWord,
                               const char* noneOfThoseWords, const char* fileName, const char* sizeFrom,
                               const char* sizeTo, bool hasDateFrom, bool hasDateTo, std::time_t dateFrom,
                               std::time_t dateTo, bool fuzzyOn, bool searchExternal, const char* periodKey) {
  set(name, allWords, exactPhrase, anyWord, noneOfThoseWords, fileName, sizeFrom, sizeTo, hasDateFrom, hasDateTo,
      dateFrom, dateTo, fuzzyOn, searchExternal, periodKey);
}

void copyCriteriaText(char* field, int size, const char* text) {
  // A field size of 0 or less leaves the field untouched.
  if (size <= 0) return;
  const std::string_view source(text ? text : "");
  // At most size - 1 bytes are kept, ending on a character boundary; the rest of the field, at
  // least one byte, is zeroed. Example: "123456789" into an 8-byte size field keeps "1234567".
  const size_t length = utf8CutLength(source, static_cast<size_t>(size - 1));
  if (length > 0) std::memcpy(field, source.data(), length);
  std::memset(field + length, 0, static_cast<size_t>(size) - length);
}

std::time_t oneMonthBefore(std::time_t now) {
  struct tm local {};
  localtime_r(&now, &local);
  // January steps back to December of the year before: 15 January 2009 gives 15 December 2008.
  if (local.tm_mon == 0) {
    local.tm_mon = 11;
    local.tm_year -= 1;
  } else {
    local.tm_mon -= 1;
  }
  local.tm_isdst = -1;  // the daylight rule of the earlier date
  // mktime returns -1 when the earlier date cannot be represented.
  return mktime(&local);
}

void SearchCriteria::setDefaults(std::time_t now) {
  set(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, false, oneMonthBefore(now),
      now, false, false, "00");
}

void SearchCriteria::set(const char* name, const char* allWords, const char* exactPhrase, const char* anyWord,
                         const char* noneOfThoseWords, const char* fileName, const char* sizeFrom,
                         const char* sizeTo, bool hasDateFrom, bool hasDateTo, std::time_t dateFrom,
                         std::time_t dateTo, bool fuzzyOn, bool searchExternal, const char* periodKey) {
  copyCriteriaText(Name, kCriteriaTextSize, name);
  copyCriteriaText(AllWords, kCriteriaTextSize, allWords);
  copyCriteriaText(ExactPhrase, kCriteriaTextSize, exactPhrase);
  copyCriteriaText(AnyWord, kCriteriaTextSize, anyWord);
  copyCriteriaText(NoneOfThoseWords, kCriteriaTextSize, noneOfThoseWords);
  copyCriteriaText(FileName, kCriteriaTextSize, fileName);
  copyCriteriaText(SizeFrom, kSizeTextSize, sizeFrom);
  copyCriteriaText(SizeTo, kSizeTextSize, sizeTo);
  copyCriteriaText(PeriodKey, kPeriodKeySize, periodKey);
  DateFrom = dateFrom;
  DateTo = dateTo;
  // Flags are stored as 0 or 1, and readers test them against 0.
  HasDateFrom = hasDateFrom ? 1 : 0;
  HasDateTo = hasDateTo ? 1 : 0;
  FuzzyOn = fuzzyOn ? 1 : 0;
  SearchExternal = searchExternal ? 1 : 0;
}

uint64_t criteriaDateToFileTime(std::time_t date) {
  // A time_t is already the UTC instant of the local date the user picked;
  // converting through today's offset would move dates of the other
  // daylight-saving season by an hour.
  return platform::fileTimeFromUnix(static_cast<int64_t>(date));
}

namespace {

void copyIfGiven(std::optional<std::string>& target, const char* text) {
  // An empty text resets the field instead of keeping an earlier value, so filling the same
  // request twice leaves no stale text.
  if (*text)
    target.emplace(text);
  else
    target.reset();
}

}  // namespace

bool buildSearchRequest(const SearchCriteria& criteria, SearchRequest& request, QueryWordList* highlightTarget) {
  copyIfGiven(request.exactPhrase, criteria.ExactPhrase);
  copyIfGiven(request.allWordsText, criteria.AllWords);
  copyIfGiven(request.anyWordText, criteria.AnyWord);
  copyIfGiven(request.noneOfThoseText, criteria.NoneOfThoseWords);
  copyIfGiven(request.fileNamePatterns, criteria.FileName);
  request.isFuzzy = criteria.FuzzyOn != 0;
  request.hasDateFrom = criteria.HasDateFrom != 0;
  // A date without its flag sends 0 rather than the stored time.
  request.dateFrom = request.hasDateFrom ? criteriaDateToFileTime(criteria.DateFrom) : 0;
  request.hasDateTo = criteria.HasDateTo != 0;
  request.dateTo = request.hasDateTo ? criteriaDateToFileTime(criteria.DateTo) : 0;
  // The size texts hold kilobytes, and each becomes the request's bound through
  // `sizeBoundFromKilobytes`.
  request.sizeFrom = SearchRequest::sizeBoundFromKilobytes(criteria.SizeFrom);
  request.sizeTo = SearchRequest::sizeBoundFromKilobytes(criteria.SizeTo);
  request.highlightTarget = highlightTarget;
  // The caller uses this to decide whether external indexes are searched too.
  return criteria.SearchExternal != 0;
}
