// SyncFileListStore: the user's sync pairs in file order, and their file
// "syncFiles.xml" in the data folder (an XML list file, core/xml_list_file.h):
//   <SyncFilesList Mod="..." Ver="...">
//   <SyncFile s1="" s2="" lastSync="" Selected="Y" syncType="Newest"
//             AskUser="Y" PermitDelete="N" Freshen="N" MoveFiles="N" Subdirs="Y">
//   <Sync1>...</Sync1>  <Sync2>...</Sync2>  <FileTypes/>
//   </SyncFile>
//   </SyncFilesList>
// In U3 and portable mode a folder on the program's own device is stored
// with the placeholder "3:" for the device's mount point.
//
// Elements the list doesn't know, under the root or inside a pair, are kept
// as read and written back unchanged in their places; attributes it doesn't
// know, of the root or a pair, are written back after the known ones.
//
// No pair is ever lost to a file the list could not understand: a damaged
// file (not text, not well formed, another root) is
// renamed aside before anything can replace it, a file that can't be read is
// never written over, and the user is told of each in a box. Saves replace
// the file atomically; a failed save is told in a box and leaves the old file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sync/sync_pair.h"
#include "wlib/sortedlist.h"

class CWarningDlg;

// Language texts of the pairs file's boxes ("%s" filled in in order).
inline constexpr int kTextSyncTitle = 602;
inline constexpr int kTextPairsFileDamaged = 9290;     // path, why, new name
inline constexpr int kTextPairsFileUnreadable = 9291;  // path, why
inline constexpr int kTextPairsFileNotSaved = 9292;    // path, why

class SyncFileListStore : public SortedList {
 public:
  SyncFileListStore() = default;

  // Empties the list and reads the file (nothing: the path of the setting
  // SyncFilesListFileName in the data folder). True when the whole file was
  // read; false when the default pair was made instead.
  bool load(const std::optional<std::string>& path = std::nullopt);
  // Writes every pair not deleted, in list order (nothing: the path last
  // loaded, else the default path). False when the file was not written: it
  // then keeps its old contents.
  bool save(const std::optional<std::string>& path = std::nullopt);
  // In U3 and portable mode appends the default pair; nothing otherwise.
  void buildDefault();

  // Where the boxes of this list are published while open (the owning
  // dialog's current-child slot); may be null.
  void setBoxSlot(CWarningDlg** slot) { boxSlot_ = slot; }

  SyncFileRecord* pairAt(int position) const { return static_cast<SyncFileRecord*>(GetAt(position)); }
  const std::string& getFileName() const { return fileName_; }
  // False while the loaded file could not be read or set aside: the list
  // must not replace it.
  bool isSavable() const { return savable_; }

  // Whether a pair made on device `s1` and computer `s2` belongs here.
  static bool isAvailable(const std::string& s1, const std::string& s2);

 private:
  bool readPairs(const std::string& text, std::string* error);
  void setAside(const std::string& why);
  void tell(int textId, std::initializer_list<std::string> values) const;

  std::string fileName_;
  bool savable_ = true;
  // Why the loaded file was kept, told again at each save it refuses.
  std::string unsavableWhy_;
  // Unknown elements under the root before its first pair (those after a
  // pair stay with the pair).
  std::vector<std::string> keptLeading_;
  // Attributes of the root besides Mod and Ver.
  std::vector<std::pair<std::string, std::string>> keptRootAttributes_;
  CWarningDlg** boxSlot_ = nullptr;
};

