// "ActiveFolders.xml": the tree of saved searches in the shared form of the
// program's list files.
//   <ActiveFolders Mod=".." Ver="..">
//     <Folder Name="Saved searches">
//       <Criteria Name="tax 2008"><AllWords>tax 2008</AllWords><FuzzyOn>Y</FuzzyOn></Criteria>
//     </Folder>
//   </ActiveFolders>
// A saved search writes, in this order and each only when it applies,
// AllWords, ExactPhrase, AnyWord, NoneOfThoseWords, FileName, SizeFrom,
// SizeTo, HasDateFrom, DateFrom, HasDateTo, DateTo, FuzzyOn, SearchExternal
// and PeriodKey. Flags are written only as "Y"; the dates (local time,
// "yyyymmdd hhmmss") only when no period is chosen.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "core/list_tree.h"
#include "search/search_criteria.h"

class ListFileKeeper;
class MarkupDoc;

using SavedSearchNode = ListTreeNode<SearchCriteria>;

inline constexpr const char* kSavedSearchRoot = "ActiveFolders";

// The longest name of a saved search or folder (in bytes, cut between two
// characters): what a saved search's record keeps of its name. A longer one
// in a file is cut on reading, so that a damaged or hostile file cannot hand
// the tree a text it takes ages to lay out.
inline constexpr size_t kSavedSearchNameSize = SearchCriteria::kCriteriaTextSize - 1;

// The data folder and the setting ActiveFoldersFile.
std::string getSavedSearchesPath();

// Whether criteria name a period of the period list (their key is not 0),
// which then stands in for the dates.
bool hasPeriodChosen(const SearchCriteria& criteria);

// A date as stored: the local time "yyyymmdd hhmmss".
std::string savedSearchDateText(std::time_t date);
// The time of a stored date. The year, month, day, hour, minute and second
// are read from their fixed places (leading digits; none give 0); digits
// that make no valid local time give 0, never a date shifted into the next
// month.
std::time_t parseSavedSearchDate(const std::string& text);

// The items inside the root element on which `doc` stands; each saved search
// has the Name attribute as its text and as its criteria's name.
std::vector<SavedSearchNode> readSavedSearches(MarkupDoc& doc);

// The document of a tree.
MarkupDoc savedSearchDocument(const std::vector<SavedSearchNode>& items, long version);

// Loads the file through `keeper` (a new keeper for kSavedSearchRoot); the
// default tree, written at once where the file is missing, when there is
// nothing to read.
std::vector<SavedSearchNode> loadSavedSearchFile(ListFileKeeper& keeper, const std::string& path,
                                                 const std::string& rootText);
bool saveSavedSearchFile(ListFileKeeper& keeper, const std::vector<SavedSearchNode>& items);
