// ListFileKeeper: the reading and writing of one list file whose contents a
// window keeps in memory and writes back whole after every change (the
// saved searches, the fixed selections).
//
// Nothing the user made is ever lost to a file the program can't read:
//   - a missing file is the only one the defaults are written to;
//   - a damaged file (not text, not well formed, another root) is renamed
//     aside ("<name>.damaged-YYYYMMDD-HHMMSS") and the user is told; the list
//     then starts from its defaults;
//   - a file that can't be read (no permission, an I/O error) is left alone
//     for the rest of the run and the user is told; the list starts from its
//     defaults but is not written over it;
//   - a write goes to a temporary file renamed over the old one; when it
//     fails the user is told and the old file stays.
#pragma once

#include <optional>
#include <string>

#include <vector>

#include "core/list_tree.h"
#include "wlib/markup.h"

class CWarningDlg;

// The string ids of the boxes; each text has three "%s": the file, why, and
// the new name (damaged) or nothing.
inline constexpr int kTextListFileDamaged = 9300;     // path, why, new name
inline constexpr int kTextListFileUnreadable = 9301;  // path, why
inline constexpr int kTextListFileNotSaved = 9302;    // path, why

class ListFileKeeper {
 public:
  explicit ListFileKeeper(std::string rootName) : rootName_(std::move(rootName)) {}

  // Where a box is recorded while it is open (the main window's open box).
  void setBoxSlot(CWarningDlg** slot) { boxSlot_ = slot; }

  // Reads and parses the file at `path`. The document, positioned on its
  // root element, when there is one to read; nothing when the list starts
  // from its defaults (the file missing, set aside or unreadable, the user
  // told as above).
  std::optional<MarkupDoc> load(const std::string& path);

  // Whether the load found no file to keep (missing, or renamed aside), so
  // that the caller writes its defaults at once.
  bool needsDefault() const { return needsDefault_; }

  // Whether the file may be written (false after an unreadable file, or a
  // damaged one that could not be renamed aside).
  bool isSavable() const { return savable_; }

  // Writes `doc` as the file's image. False when it is not written: told to
  // the user when the write failed, silent when the file is left alone.
  bool save(const MarkupDoc& doc);

  const std::string& path() const { return path_; }
  const std::string& rootName() const { return rootName_; }

 private:
  void setAside(const std::string& why);
  void tell(int textId, const std::string& why, const std::string& asideName) const;

  std::string rootName_;
  std::string path_;
  CWarningDlg** boxSlot_ = nullptr;
  bool savable_ = true;
  bool needsDefault_ = false;
};

// Loads a list tree through `keeper`: what `read` makes of the document, or,
// when there is nothing to read, the default tree, which `save` writes at
// once where no file is kept.
template <class Record, class Reader, class Saver>
std::vector<ListTreeNode<Record>> loadListTree(ListFileKeeper& keeper, const std::string& path,
                                               const std::string& rootText, Reader read, Saver save) {
  if (std::optional<MarkupDoc> doc = keeper.load(path)) return read(*doc);
  std::vector<ListTreeNode<Record>> items = defaultListTree<Record>(rootText);
  if (keeper.needsDefault()) save(keeper, items);
  return items;
}
