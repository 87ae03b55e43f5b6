// One data source: a place whose files the program indexes and searches. A
// local source ('L') is a folder tree on the computer, all local sources
// sharing the local index; an external source ('E') is a removable or
// external medium with an index file of its own. A record knows its flags,
// its index key (the index file is key + ".bvt"), its name, the volume
// identity of its folder or medium, its root folder and its file-type text
// (core/file_type_categories.h), whose expansion into ".EXT.EXT." lists
// decides which files are taken.
//
// DataSourceBase is a record made in code (the source wizards, copies);
// DataSource is a record read from the list file or made for a default
// list, and knows its position there. Records belong to one thread at a
// time, like the list that holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "wlib/sortedlist.h"

class DataSourceBase : public ListNode {
 public:
  // The longest file-type text and expansion.
  static constexpr size_t kMaxFileTypesLength = 40959;

  DataSourceBase(int type, bool selected, bool deletable, bool readOnly, bool indexed, std::string sourceKey,
                 std::string name, std::string id, std::optional<std::string> fileTypes, std::string path,
                 std::string indexPath);
  // From the one-line text form "TSDRI|key|name|id|types|path[|indexPath]"
  // (letters in any case; the indexed letter may be left out). A text that
  // does not parse gives a record with hasParseError(); the fields read
  // before the fault keep their values.
  explicit DataSourceBase(std::string_view text);
  DataSourceBase(const DataSourceBase& other);
  DataSourceBase& operator=(const DataSourceBase&) = delete;
  ~DataSourceBase() override = default;

  int getType() const { return type_; }
  bool isSelected() const { return selected_; }
  bool isDeletable() const { return deletable_; }
  bool isReadOnly() const { return readOnly_; }
  bool isIndexed() const { return indexed_; }
  const std::string& getSourceKey() const { return sourceKey_; }
  const std::string& getName() const { return name_; }
  const std::string& getId() const { return id_; }
  // Nothing and "" both mean no file types.
  const std::optional<std::string>& getFileTypes() const { return fileTypes_; }
  const std::string& getPath() const { return path_; }
  const std::string& getIndexPath() const { return indexPath_; }
  // The path is a folder of this computer, absolute; an external source's
  // path is relative to its medium's mount point.
  bool isLocalPath() const { return !path_.empty() && path_[0] == '/'; }
  bool isDeleted() const { return deleted_; }
  bool isModified() const { return modified_; }
  bool hasParseError() const { return parseError_; }

  void setIndexed(bool indexed) { indexed_ = indexed; }
  // Searched or not searched (the selected flag).
  void toggleSelected() { selected_ = !selected_; }
  void setDeleted(bool deleted) { deleted_ = deleted; }
  void setModified(bool modified) { modified_ = modified; }
  // A changed folder takes its volume's identity with it.
  void setPath(std::string path) { path_ = std::move(path); }
  void setId(std::string id) { id_ = std::move(id); }

  // Every field but `modified` and the caches. The expansion follows from
  // the file types, which are compared (no text and "" are the same).
  bool isEqual(const DataSourceBase& other) const;

  bool hasFileTypes() const;
  bool hasNoFileTypes() const;
  // No file-type text at all counts as holding every category and all
  // types (the dialogs show such a record as taking everything).
  bool hasAllFileTypes() const;
  bool hasDocs() const;
  bool hasMultimedia() const;
  bool hasInternet() const;
  void addDocs();
  void addMultimedia();
  void addInternet();
  void removeDocs();
  void removeMultimedia();
  void removeInternet();
  // "" stores nothing.
  void setFileTypes(std::string_view text);
  void selectAllFileTypes();
  void clearFileTypes();

  // The file types without their categories and the all-types token
  // (nothing without file types); recomputed at every call.
  const std::optional<std::string>& getOtherExtensions();
  bool hasOtherExtensions();
  // Sets the explicit extensions and rebuilds the file types from them;
  // returns the new file types. `modified` is left as it was.
  const std::optional<std::string>& setOtherExtensions(std::string_view text);
  const std::optional<std::string>& rebuildFileTypes();

  // The file types expanded to ".EXT.EXT." (categories replaced by their
  // extensions), made on the first call and kept until the file types
  // change; nothing without file types.
  const std::optional<std::string>& getExtensionList();
  // The same in upper case.
  const std::optional<std::string>& getExtensionListUpper();

 private:
  bool holds(const std::string& token) const;
  void addToken(const std::string& token);
  void removeToken(const std::string& token);
  void storeFileTypes(std::optional<std::string> fileTypes);
  void parseText(std::string_view text);

  bool parseError_ = false;
  int type_ = 0;
  bool selected_ = false;
  bool deletable_ = false;
  bool readOnly_ = false;
  bool indexed_ = false;
  std::string sourceKey_;
  std::string name_;
  std::string id_;
  std::optional<std::string> fileTypes_;
  std::string path_;
  std::string indexPath_;
  std::optional<std::string> otherExtensions_;
  bool deleted_ = false;
  bool modified_ = true;
  std::optional<std::string> extensionList_;
  std::optional<std::string> extensionListUpper_;
};

class DataSource : public DataSourceBase {
 public:
  DataSource(int32_t position, int type, bool selected, bool deletable, bool readOnly, bool indexed,
             std::string sourceKey, std::string name, std::string id, std::optional<std::string> fileTypes,
             std::string path, std::string indexPath)
      : DataSourceBase(type, selected, deletable, readOnly, indexed, std::move(sourceKey), std::move(name),
                       std::move(id), std::move(fileTypes), std::move(path), std::move(indexPath)),
        position(position) {}

  // The record's place in the list file (every source element counts, also
  // those a filtered load drops), or its number in a default list.
  const int32_t position;
};

// The expansion of a file-type text (see getExtensionList); nothing for an
// empty text.
std::optional<std::string> expandFileTypes(std::string_view fileTypes);
