/*
 * Builds the name a saved search is offered under and keeps it apart from its siblings' names.
 * `savedSearchName` joins the words, the dates or period, and the sizes with single spaces, then
 * trims the ends. `uniqueSavedSearchName` compares against trimmed sibling names and appends a
 * growing count.
 */
#include "search/saved_search_name.h"

#include <algorithm>

#include "search/saved_search_file.h"

std::string trimmedTreeText(const std::string& text) {
  constexpr const char* kBlanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  // Example: "  tax  " gives "tax"; all-blank text gives an empty string.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string savedSearchName(const SearchCriteria& c, const SavedSearchNameTexts& shown) {
  std::string name = c.AllWords;
  if (!name.empty()) name += ' ';
  name += c.AnyWord;
  // The other texts stand in only when AllWords and AnyWord are both empty; AllWords alone leaves
  // a trailing space that the final trim removes.
  if (name.empty()) name = c.ExactPhrase;
  if (name.empty() && c.NoneOfThoseWords[0] != '\0') name = std::string("!") + c.NoneOfThoseWords;
  if (name.empty()) name = c.FileName;
  name += ' ';
  if (!hasPeriodChosen(c)) {
    // Example: both dates give "from - to", and the from date alone gives "from - ".
    if (c.HasDateFrom) name += shown.dateFrom + (c.HasDateTo ? "" : " - ");
    if (c.HasDateTo) name += " - " + shown.dateTo;
  } else {
    name += shown.period;
  }
  name += ' ';
  if (!shown.sizeFrom.empty()) name += shown.sizeFrom + " " + shown.sizeUnit + (shown.sizeTo.empty() ? " - " : "");
  if (!shown.sizeTo.empty()) name += " - " + shown.sizeTo + " " + shown.sizeUnit;
  name = trimmedTreeText(name);
  return name.empty() ? shown.emptyName : name;
}

std::string uniqueSavedSearchName(const std::string& name, const std::vector<std::string>& siblings) {
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(siblings.begin(), siblings.end(),
                       [&](const std::string& sibling) { return trimmedTreeText(sibling) == candidate; });
  };
  std::string candidate = name;
  // Example: with "tax" and "tax 1" taken, the result is "tax 2".
  for (int count = 1; taken(candidate); ++count) candidate = name + " " + std::to_string(count);
  return candidate;
}
