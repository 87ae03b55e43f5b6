// LocationKind: the kind of a path (CD-ROM, removable, network, relative,
// local, or one of the user's special folders), with the 47 entries of the
// location pictures (normal and selected forms). This is the engine half:
// the window half builds the image list from the entries and hands its
// indexes back through setLocationImageTable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/special_folders.h"

inline constexpr int kLocationEntryCount = 47;

class LocationKind {
 public:
  // Kinds given here: 2 CD-ROM, 4 removable, 5 network ("//" start or a
  // remote file system), 6 none or relative, 7 any other path, 9 to 16 the
  // special folders. (3, the floppy, has no counterpart on Linux.)
  explicit LocationKind(const char* path);
  explicit LocationKind(const std::string& path) : LocationKind(path.c_str()) {}
  virtual ~LocationKind() = default;

  int32_t getKind() const { return kind_; }
  // The picture entry of a kind (0: this object's own kind).
  int getEntry(bool selected, int32_t kind = 0) const;
  // The entry's index in the location image list; -1 before the list exists.
  int getImageIndex(bool selected, int32_t kind = 0) const;
  // The entry's bitmap resource id.
  int getBitmapId(bool selected, int32_t kind = 0) const;

 private:
  int32_t kind_ = 6;
};

// The bitmap resource id of an entry (0 to 46); 0 outside.
int locationEntryBitmapId(int entry);
// The special folder whose own icon an entry shows (entries 9 to 16 and 26 to 33).
std::optional<SpecialFolder> locationEntrySpecialFolder(int entry);

// The name the desktop shows for a path; nothing when it can't be read.
std::optional<std::string> getShellDisplayName(const std::string& path);

// The image-list index of each entry, given by the window half when it builds
// the list; freed at the program's end.
void setLocationImageTable(const std::array<int, kLocationEntryCount>& indexes);
void freeLocationImageTable();
