// The tooltips of the trees' items, made when the pointer reaches an item:
// a saved search shows its name, an empty line and one line per criterion
// that is set; a fixed selection on an external medium shows the medium's
// label.
#pragma once

#include <ctime>
#include <functional>
#include <string>

class LangString;
class SearchCriteria;

// How a date is written in a tip (the locale's long date).
using TipDateFormat = std::function<std::string(std::time_t)>;

// `criteria` null: an item without a saved search (a folder) shows its name
// and the empty line only.
std::string savedSearchToolTip(const std::string& name, const SearchCriteria* criteria, const LangString& texts,
                               const TipDateFormat& formatDate);

// Text 50, ": " and the label for an item on an external medium; "" for
// any other item.
std::string fixedSelectionToolTip(bool external, const std::string& diskLabel, const LangString& texts);
