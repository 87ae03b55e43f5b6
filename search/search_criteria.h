// SearchCriteria: everything the user asked for in one search, as the
// criteria panel edits it and the saved searches keep it. Fixed-size text
// fields, so that a copy is a member-wise copy. The search thread turns it
// into the SearchRequest that the index engine evaluates.
#pragma once

#include <cstdint>
#include <ctime>

class QueryWordList;
class SearchRequest;

class SearchCriteria {
 public:
  static constexpr int kCriteriaTextSize = 128;  // 127 bytes and the NUL
  static constexpr int kSizeTextSize = 8;
  static constexpr int kPeriodKeySize = 3;

  // Empty texts, period "00", the last month up to now, no switch on.
  SearchCriteria();
  SearchCriteria(const char* name, const char* allWords, const char* exactPhrase, const char* anyWord,
                 const char* noneOfThoseWords, const char* fileName, const char* sizeFrom, const char* sizeTo,
                 bool hasDateFrom, bool hasDateTo, std::time_t dateFrom, std::time_t dateTo, bool fuzzyOn,
                 bool searchExternal, const char* periodKey);
  SearchCriteria(const SearchCriteria&) = default;
  SearchCriteria& operator=(const SearchCriteria&) = default;
  virtual ~SearchCriteria() = default;

  // The defaults; `now` is the current time unless given.
  void setDefaults(std::time_t now = std::time(nullptr));
  // Copies each text (null counts as empty), cut at a character boundary
  // to the size of its field; dates and switches as given.
  void set(const char* name, const char* allWords, const char* exactPhrase, const char* anyWord,
           const char* noneOfThoseWords, const char* fileName, const char* sizeFrom, const char* sizeTo,
           bool hasDateFrom, bool hasDateTo, std::time_t dateFrom, std::time_t dateTo, bool fuzzyOn,
           bool searchExternal, const char* periodKey);

  char Name[kCriteriaTextSize] = {};
  char AllWords[kCriteriaTextSize] = {};
  char ExactPhrase[kCriteriaTextSize] = {};
  char AnyWord[kCriteriaTextSize] = {};
  char NoneOfThoseWords[kCriteriaTextSize] = {};
  char FileName[kCriteriaTextSize] = {};  // patterns separated by '|'
  char SizeFrom[kSizeTextSize] = {};  // kB
  char SizeTo[kSizeTextSize] = {};
  char PeriodKey[kPeriodKeySize] = {};
  std::time_t DateFrom = 0;  // a point in time, shown in local time
  std::time_t DateTo = 0;
  uint8_t HasDateFrom = 0;
  uint8_t HasDateTo = 0;
  uint8_t FuzzyOn = 0;
  uint8_t SearchExternal = 0;
};

// Copies `text` into a field of `size` bytes: at most size - 1 bytes, never
// ending inside a UTF-8 character, always NUL-terminated.
void copyCriteriaText(char* field, int size, const char* text);

// The start of the default date range: the same day and time one month
// before `now` in local time (a day the earlier month lacks runs on into the
// next month: 31 March gives 3 March).
std::time_t oneMonthBefore(std::time_t now);

// A FILETIME (UTC) of a criteria date. The date is a point in time, so the
// local-time offset that applies is the one of that date itself.
uint64_t criteriaDateToFileTime(std::time_t date);

// Fills the request from the criteria: owned copies of the texts that are
// not empty, the fuzzy switch, the date bounds whose flag is set, the size
// bounds in bytes (64-bit), and the highlight target. Returns SearchExternal,
// which the request does not carry.
bool buildSearchRequest(const SearchCriteria& criteria, SearchRequest& request, QueryWordList* highlightTarget);
