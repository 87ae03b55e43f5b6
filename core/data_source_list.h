// DataSourceList: the data sources, kept in file order, and their XML file
// "sourcelist.xml" in the data folder. There is no shared list in memory:
// every user loads its own copy, filtered as it needs (the index and refresh
// threads by key, the search by selection, the watcher and the media poller
// whole), and the editors (the source dialogs, the main window at start-up)
// write it back.
//
// The file, with each line ending CR CR LF on disk:
//   <?xml version="1.0"?>
//   <DataSourceList Mod="2026.12.14 13:05:09.123 GMT" Ver="1034218">
//   <DataSource Type="L" Selected="Y" Deletable="N" ReadOnly="N" Indexed="Y">
//   <SourceKey>...</SourceKey> <Name/> <ID/> <FileTypes/> <Path/> <IndexPath/>
//   </DataSource>
//   </DataSourceList>
// In U3 and portable mode the key and path of a source on the program's own
// device are stored with the placeholder "3:" for the device's mount point.
//
// The user's file is never lost to a failed load: a damaged file is renamed
// aside before an editor's default list takes its place, a file that cannot
// be read is never written over during that load's life, and each such
// failure is reported. Saves replace the file atomically.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/data_source.h"
#include "wlib/sortedlist.h"

class MarkupDoc;

// What the header of an external source's index file tells about it.
struct ExternalIndexHeader {
  std::string description;
  std::string volumeLabel;
  uint32_t volumeSerial = 0;
  uint64_t rootFolderTime = 0;  // FILETIME
};

class DataSourceList : public SortedList {
 public:
  // Reads the header of an index file; nothing when it can't be read. The
  // index layer installs the reader (the default list names the external
  // indexes in the data folder by their headers); without one every header
  // counts as unreadable.
  using IndexHeaderReader = std::function<std::optional<ExternalIndexHeader>(const std::string& indexPath)>;
  static void setIndexHeaderReader(IndexHeaderReader reader);

  // Hears of a source list file that could not be loaded and what was done
  // with it; without a handler the text goes to stderr.
  using ErrorHandler = std::function<void(const std::string& message)>;
  static void setErrorHandler(ErrorHandler handler);

  DataSourceList() = default;

  // Reads the file (nothing: the source list path). A key keeps the records
  // of that key and the selected records of the others; selected-only keeps
  // the selected records and of the local ones only the first; the type
  // filters keep only external or only local records. An external record
  // whose index file is missing is dropped. True when the file was read and
  // well formed. When it was missing or damaged, the build-default flag
  // (without selected-only) gives the default list instead. A filtered list
  // is never saved.
  bool load(const std::optional<std::string>& fileName = std::nullopt,
            const std::optional<std::string>& keyToKeep = std::nullopt, bool buildDefaultList = false,
            bool selectedOnly = false, bool externalOnly = false, bool localOnly = false);
  // Writes every record not marked deleted, in list order, to the file
  // (nothing: the file last loaded, else the source list path). False for a
  // filtered list or a list whose file must not be replaced, and when the
  // file can't be written; the file then keeps its old contents. The records
  // themselves are not changed.
  bool save(const std::optional<std::string>& fileName = std::nullopt);

  // Appends the default sources of the run mode.
  void buildDefault(const std::string& localIndexBase);
  // The list of one index file (a viewed index): one read-only external
  // record. False for a name not ending in ".bvt" or a file that can't be
  // opened; the list is then empty.
  bool setFromIndexFile(const std::string& indexPath);
  // Appends a copy of each record of `other` that is not marked deleted.
  void appendCopies(const DataSourceList* other);

  DataSourceBase* findById(const std::string& id) const;
  // The source of the medium whose volume identity is `id` now: the first
  // record with that very id, else the first external source whose stored
  // id names the same medium (isSameVolume, core/volume_id.h), as one built
  // by an earlier version does.
  DataSourceBase* findByMedium(const std::string& id) const;
  DataSourceBase* findByKey(const std::string& key) const;
  bool hasIndexedLocalSource() const;

  // The record at a 0-based place (0 to count - 1).
  DataSourceBase* sourceAt(int position) const;
  bool hasDocsAt(int position) const;
  bool hasMultimediaAt(int position) const;
  bool hasInternetAt(int position) const;
  bool hasOtherExtensionsAt(int position) const;
  void setDocsAt(int position, bool on);
  void setMultimediaAt(int position, bool on);
  void setInternetAt(int position, bool on);
  void setOtherExtensionsAt(int position, const std::string& text);
  void enableIndexingAt(int position);
  void disableIndexingAt(int position);

  const std::string& getFileName() const { return fileName_; }
  bool isSavable() const { return savable_; }
  // Why the last load failed; "" after a load that succeeded or found no file.
  const std::string& getLoadError() const { return loadError_; }

 private:
  enum class FileState { Read, Missing, Unreadable, Damaged };
  FileState readFile(std::string* text);
  void handleFailedLoad(FileState state, bool buildDefaultList);
  bool readSources(MarkupDoc& doc, const std::optional<std::string>& keyToKeep, bool selectedOnly, bool externalOnly,
                   bool localOnly);

  std::string fileName_;
  bool savable_ = false;
  std::string loadError_;
};

// Whether the source list file holds an external source. A true answer is
// kept and given again until a call with `recheck`; a false one is looked up
// again at every call.
bool hasExternalSources(bool recheck);
