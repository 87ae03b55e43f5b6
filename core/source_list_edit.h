// The local-source editor's work on the source list: a copy of the list
// file in memory, in which the user adds and removes folders, changes a
// folder, switches its indexing and chooses its extensions; what changed
// since the load; and the save, which reads the file again and applies only
// these changes, so that what another dialog wrote meanwhile (a new external
// source from the tray's wizard) stays. The window shows this state.
//
// Records are addressed by their place in the list. Removed records stay in
// it, marked deleted, so places never move; added ones go to the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/data_source_list.h"

class SourceListEdit {
 public:
  // Loads `fileName` (the default list when it is missing or unreadable).
  explicit SourceListEdit(std::string fileName);

  // Loads the file again, dropping every change (undo).
  void reload();
  DataSourceList& list() { return list_; }
  const std::string& fileName() const { return fileName_; }

  // The places of the records the editor shows: local, selected, not deleted.
  std::vector<int> shownPositions() const;
  DataSourceBase* sourceAt(int position) const { return list_.sourceAt(position); }

  // There are changes not saved.
  bool isChanged() const;

  // Whether any record, of any type and deleted ones too, has `path`
  // (compared without a trailing '/').
  bool isListed(const std::string& path) const;
  // Appends a local source of all file types for `path`; false, changing
  // nothing, when the path is listed already. `key` is the local index base,
  // `name` the local sources' description.
  bool addFolder(const std::string& path, const std::string& key, const std::string& name);
  // Marks a record deleted.
  void remove(int position);
  // Switches whether a record is searched (its selected flag).
  void toggleSelected(int position);
  // Gives a record another folder and that folder's volume identity; false,
  // changing nothing, when a record (this one too) has the path.
  bool changeFolder(int position, const std::string& path);
  // Indexed: not indexed, no file types. Not indexed: indexed, all types.
  void switchIndexing(int position);
  // The chooser's list as the record's other extensions; a record that is
  // not indexed becomes indexed with them. The all state gives all types.
  void setOtherExtensions(int position, const std::string& list);

  // Reads the file again and applies this editor's changes to it: records
  // matched by key, local ones (which share the key) by the path they had
  // when loaded; removed ones go, changed ones are replaced, added ones are
  // appended. False with `error` set when the file can't be read or written;
  // nothing is lost then and the editor keeps its changes. After a save the
  // editor holds the file as written.
  bool save(std::string* error);

 private:
  bool isChangedAt(int position) const;

  std::string fileName_;
  DataSourceList list_;
  // Each loaded record as it was loaded, by place; none for records added
  // here. Records of a default list (no file) count as added.
  std::vector<std::unique_ptr<DataSourceBase>> loaded_;
};

// The question after a save with a local index: the index-update plan
// (string 294 with the build hour of IndexBuildHour, HHMMSS, when the index
// is built automatically; 295 when it follows changed files; else nothing),
// then 300 and 298, and 299 when it is kept up to date by neither.
std::string indexUpdateQuestion(bool builtAuto, long buildHour, bool builtOnChangedFiles);
