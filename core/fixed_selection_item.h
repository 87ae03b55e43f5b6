// FixedSelectionItem: a file or folder that the user filed into the tree of
// fixed selections, independently of the index. Each file item of the tree
// owns one; the folders of the tree have none.
//
// Also here: the rules that give an item its name, tell whether its path
// lies on external media or on the program's own device, and pick its
// pictures in the tree.
#pragma once

#include <string>

class FixedSelectionItem {
 public:
  FixedSelectionItem(std::string name, std::string path, std::string description, std::string diskLabel,
                     bool external)
      : name_(std::move(name)),
        path_(std::move(path)),
        description_(std::move(description)),
        diskLabel_(std::move(diskLabel)),
        external_(external) {}
  virtual ~FixedSelectionItem() = default;
  FixedSelectionItem(const FixedSelectionItem&) = default;
  FixedSelectionItem& operator=(const FixedSelectionItem&) = default;

  std::string getName() const { return name_; }
  // The full path; on the program's own device with its current mount point.
  std::string getPath() const { return path_; }
  // Carried through the file; nothing in the program sets it.
  std::string getDescription() const { return description_; }
  // A label given from the clipboard's text lines.
  std::string getDiskLabel() const { return diskLabel_; }
  bool isExternal() const { return external_; }

 private:
  std::string name_;
  std::string path_;
  std::string description_;
  std::string diskLabel_;
  bool external_ = false;
};

// The name shown for a path: what follows its last '/'; without one, what
// follows its first ':'; without either (or with nothing after them), the
// whole path.
std::string fixedSelectionName(const std::string& path);

// Whether the volume that holds `path` is removable, remote or a CD-ROM.
bool isExternalPath(const std::string& path);

// Whether `path` lies on the program's own device (portable or U3 mode): it
// is then stored with the "3:" placeholder.
bool isOnProgramDevice(const std::string& path);

// The pictures of a tree item, as indexes of the tree's image list.
struct TreeItemImages {
  int normal = 0;
  int selected = 0;
  bool operator==(const TreeItemImages&) const = default;
};

// The folders of the fixed selections tree.
inline constexpr TreeItemImages kFixedSelectionFolderImages{9, 8};

// The pictures of a file item, by the first row that applies: on the
// program's own device; external; an existing folder; a file.
TreeItemImages fixedSelectionImages(const FixedSelectionItem& item);

// Whether a file item read from the file stays in the tree: its path exists,
// or it is external, or the folder that would hold it is missing or empty as
// well (a disk that is not mounted now, its mount point left empty). Only a
// path whose folder holds other things but not it is gone for good.
bool keepsFixedSelection(const FixedSelectionItem& item);
