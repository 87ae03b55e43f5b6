// The removable and CD-ROM drives of the machine: their roots (mount points
// ending in '/'), volume texts and media flags. The search side finds
// external media through `theDriveList`; the media poller keeps a list of its
// own while the external-source wizard waits for a disc.
//
// A DriveList is shared between threads (the main thread, the search and
// context threads): a refresh builds a new set of records and swaps it in
// whole, and readers work on the set they took, so a refresh never pulls a
// record from under a reader.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/volumes.h"

// The drive type mask of a root: one of the masks of platform/volumes.h
// (4 removable, 8 fixed, 16 remote, 32 CD-ROM, 64 RAM disk, 1 unknown),
// 2 when the root is no mount point.
int getDriveTypeMask(const char* root);

// Masks of the drive functions: a drive is taken when its mask is in
// `typeMask`; 0 takes every drive.
inline constexpr int kRemovableOrCdRom = 36;

struct DriveInfo {
  std::string root;  // the mount point, ending in '/'
  std::string text;  // volume description or volume identity, by the list's use
  bool mediaPresent = false;
  int typeMask = 1;
};

class DriveList {
 public:
  using Drives = std::vector<DriveInfo>;

  DriveList() = default;
  DriveList(const DriveList&) = delete;
  DriveList& operator=(const DriveList&) = delete;
  virtual ~DriveList() = default;

  // Takes every removable and CD-ROM drive, in root order, each root once:
  // with its volume description when `describe` is set, else its volume
  // identity (empty when it can't be read).
  void refresh(bool describe);
  // Empties the list.
  void RemoveAll();
  // The records as they are now; they stay valid for the caller whatever
  // happens to the list afterwards.
  std::shared_ptr<const Drives> drives() const;
  // The media flag of the drive whose root is exactly `root`; false for a
  // null root or one not in the list.
  bool isMediaPresent(const char* root) const;
  // Puts a whole new set of records in place.
  void replace(Drives drives);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Drives> drives_ = std::make_shared<Drives>();
};

// The drive list whose records carry volume identities: the result items,
// the context thread and the main window find external media through it.
extern DriveList theDriveList;

// The root of a mounted volume: its mount point ending in '/'.
std::string driveRootOf(const std::string& mountPoint);
// The mount point of a drive root: the root without its trailing '/'.
std::string mountPointOfDriveRoot(std::string root);

// The mounted volumes whose mask is in `typeMask` (0 takes every volume), in
// the order the system lists them, one per mount point.
std::vector<platform::VolumeInfo> mountedVolumesOf(int typeMask);
