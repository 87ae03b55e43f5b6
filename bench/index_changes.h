// The changes file of `bvbench update` and how it is applied: one change of
// an indexed tree per line, "A path" (added), "M path" (modified), "D path"
// (removed) or "R old<TAB>new" (renamed). The changes become ChangedFile
// records in a WorkQueue and go through IndexBuilder::updateHTable, the
// update the index thread runs, on the index opened as the program opens its
// local index. As in the program, the file's state on disk decides what
// happens to it: a listed file that exists is indexed again with its current
// text, time and size, one that is gone leaves the index.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

class WorkQueue;

struct IndexChange {
  char kind = 'M';      // 'A', 'M', 'D' or 'R'
  std::string path;     // the file as the index stores it; for 'R' its old name
  std::string newPath;  // for 'R' the new name
};

// The whole list, or nothing when a line is none of the four forms (or
// names a path that the index cannot hold); `error` then says which line
// ("line 7: ...").
std::optional<std::vector<IndexChange>> readIndexChanges(std::istream& in, std::string* error);

// The records of the changes in their order: one per path, a rename as its
// old name and its new name.
void queueIndexChanges(const std::vector<IndexChange>& changes, WorkQueue& queue);

struct IndexUpdateRun {
  bool applied = false;
  std::string error;       // why not, when not applied
  size_t changes = 0;      // the changes listed
  size_t records = 0;      // the records queued
  double seconds = 0;      // the update itself: every record and the final flush
};

// Opens the index file for writing, applies the changes with the user taken
// as idle (a forced update), and closes it. Nothing is applied when the
// file cannot be opened.
IndexUpdateRun applyIndexChanges(const std::string& indexPath, const std::vector<IndexChange>& changes);

// The changes of a CHANGES file applied; the whole file is read first, so a
// file that cannot be read or holds a bad line leaves the index untouched.
IndexUpdateRun applyIndexChangesFile(const std::string& indexPath, const std::string& changesPath);
