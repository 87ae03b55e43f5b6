// The name under which the criteria panel's criteria are saved: made from
// the words (or "!" and the words to leave out, or the file name), the
// dates or the period as the panel shows them, and the sizes; made unique
// among the folder's items by a count.
#pragma once

#include <string>
#include <vector>

#include "search/search_criteria.h"

// What the criteria panel shows, as its controls format it.
struct SavedSearchNameTexts {
  std::string dateFrom;   // the date-from picker
  std::string dateTo;     // the date-to picker
  std::string period;     // the period list's entry
  std::string sizeFrom;   // the size boxes
  std::string sizeTo;
  std::string sizeUnit;   // follows each size
  std::string emptyName;  // the name when nothing else gives one
};

std::string savedSearchName(const SearchCriteria& criteria, const SavedSearchNameTexts& shown);

// `name`, or the first of "name 1", "name 2", ... that none of `siblings`
// (each trimmed of blanks) equals.
std::string uniqueSavedSearchName(const std::string& name, const std::vector<std::string>& siblings);

// `text` without leading and trailing white space.
std::string trimmedTreeText(const std::string& text);
