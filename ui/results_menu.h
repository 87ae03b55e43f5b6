// The right-click menu of the results grid: what it offers for the chosen
// rows and the command numbers of its items. The menu is made from a
// description of the selection, so that what it offers can be tested
// without a grid or files.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class LangString;
class wxMenu;

namespace resultsmenu {

inline constexpr int InsertMedium = 1, Open = 2, Edit = 3, Print = 4, ExploreFolder = 5;
inline constexpr int FirstSendTo = 6, LastSendTo = 106, FirstDrive = 107, LastDrive = 133;
inline constexpr int FirstOpenWith = 134, LastOpenWith = 160;
inline constexpr int SortByDate = 161, SortBySize = 162, SortByName = 163, SortByPath = 164;
inline constexpr int SortAscending = 165, SortDescending = 166;
inline constexpr int CopyFiles = 167, CopyText = 168, CopyPaths = 169, Delete = 170;

// The sort keys the sort items choose.
inline constexpr int kSortDate = 0, kSortName = 1, kSortPath = 2, kSortSize = 3;

}  // namespace resultsmenu

// What the menu is made from.
struct ResultsMenuChoices {
  // The click hit a row: the selection's part is offered, not only sorting.
  bool onRow = false;
  int selected = 0;  // rows chosen
  // Every chosen row's file was found.
  bool allFound = false;
  // With one row found: a folder (its last name) or a file with the
  // programs that open, edit and print it (empty: no such item).
  bool isFolder = false;
  std::string folderName;
  std::string openProgram, editProgram, printProgram;
  // The Open With programs, by their place in the list (empty names are
  // left out but keep their command number).
  std::vector<std::string> openWith;
  // Rows not found: the number of different media they lie on and the
  // description of the first.
  int missingMedia = 0;
  std::string missingDescription;
  // Rows not found because they lead out of the viewed disc: no medium to
  // insert; their files can still be asked for, to be told why not.
  int notOnDisc = 0;
  int sortKey = resultsmenu::kSortDate;
  bool ascending = false;
};

// The menu for `choices`; `sendTo` (may be null) becomes the Send To
// submenu of a selection whose files were all found.
std::unique_ptr<wxMenu> buildResultsMenu(const ResultsMenuChoices& choices, const LangString& texts,
                                         std::unique_ptr<wxMenu> sendTo);

// A language text with its first `placeholder` ("%d", "%s") replaced by
// `value`; the text is never used as a format.
std::string fillPlaceholder(std::string text, const char* placeholder, const std::string& value);

// The menu asked for by a click or a key, shown once the files of its rows
// are found (a medium may take its time): only while it is still what the
// user asked for.
class ResultsMenuAsk {
 public:
  // How long a menu may wait for its rows' files; later, the user has
  // moved on.
  static constexpr std::chrono::seconds kLongestWait{3};

  // Counts the user's clicks and keys from here on (the counting starts
  // with the first ask).
  ResultsMenuAsk();
  // No click or key since the ask, no later ask, no modal box up, and
  // within the wait.
  bool isStillWanted() const;

 private:
  unsigned number_;
  unsigned inputs_;
  std::chrono::steady_clock::time_point at_;
};
