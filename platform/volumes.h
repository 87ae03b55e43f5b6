// The volume layer: which mounted volume holds a path, and that volume's
// mount point, file-system type, label, 32-bit serial, drive type and size,
// plus the time of a folder as a FILETIME. The index header, the volume
// identity, the drive list and the media poller all ask here, so they agree.
//
// When the environment variable BRISVANE_VOLUMES names a file, the volumes
// listed there take the place of the system's mounted volumes, so that a
// plain folder can play a USB stick or a CD in tests and demos. One line per
// volume, fields separated by tabs:
//   mount point <TAB> type mask <TAB> label <TAB> serial <TAB> file-system type
// The type mask is a number (4 removable, 8 fixed, 16 remote, 32 CD-ROM,
// 64 RAM disk) or the words removable, fixed, remote, cdrom, ramdisk; the
// serial is hexadecimal ("1A2B3C4D" or "1A2B-3C4D"). Lines starting with '#'
// and empty lines are skipped. A path under none of the listed mount points
// is looked up in the system's mount table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mount_kind.h"

namespace platform {

// The system's mount table as it is now (never the simulated volumes).
std::vector<MountEntry> readMountTable();

// Where a folder really lies: the file system (its "major:minor") and the
// folder's path inside that file system. A bind mount shows a folder under a
// second path; its place is the same.
struct FolderPlace {
  std::string majorMinor;
  std::string path;
};
// The place of an absolute path with every link resolved, by the mount that
// holds it; nothing when no mount does.
std::optional<FolderPlace> placeOfPath(const std::vector<MountEntry>& mounts, const std::string& resolvedPath);

struct VolumeInfo {
  std::string mountPoint;  // no trailing '/', except the root "/"
  std::string fsType;
  std::string label;
  uint32_t serial = 0;
  uint32_t driveType = kDriveUnknown;  // one of the masks above
  bool readOnly = false;               // nothing can be written to it
  bool simulated = false;
};

// The volume that holds `path` (the longest mount point that contains it);
// nothing when the path is not absolute or no volume is known.
std::optional<VolumeInfo> volumeOfPath(const std::string& path);

// Every mounted volume (or every simulated one), in mount-table order.
//
// The system's mount table is kept between look-ups: it is read again when
// the kernel marks it changed (a mount or unmount) and at least every few
// seconds, and each volume's label, serial and drive type are found once per
// reading.
std::vector<VolumeInfo> listVolumes();

// How many times the system's mount table has been read (for tests).
uint64_t mountTableReads();

// Serial of a volume from its file-system UUID: the first eight hexadecimal
// digits, dashes ignored ("1A2B-3C4D" gives 0x1A2B3C4D); 0 when there are none.
uint32_t serialFromUuid(std::string_view uuid);

// Creation time of a folder as a FILETIME (100 ns since 1601, UTC): its
// birth time where its file system stores a real one (ext2/3/4, btrfs, XFS,
// F2FS, the kernel's NTFS, bcachefs, ZFS), the time recorded on an ISO 9660
// disc, else 0. A change time moves with every file added to the folder,
// FUSE drivers give no birth time, and the kernel's FAT and exFAT drivers
// make one up at every mount, so none of them can tell a medium again.
// Nothing when the folder can't be read.
std::optional<uint64_t> folderTime(const std::string& path);

// What folderTime gives for a folder of the file system whose statfs magic
// number is `fileSystemMagic`, with these times as the system reports them
// (FILETIMEs; no birth time where none is given).
uint64_t creationTimeOn(uint32_t fileSystemMagic, std::optional<uint64_t> birthTime, uint64_t changeTime);

// The mount a path lies on now, as the kernel numbers mounts: a number that
// no later mount takes again where the kernel gives such numbers (Linux 6.8
// on), else the mount's number in the mount table, which a new mount may
// take once the old one has gone. Nothing when the path can't be looked at.
std::optional<uint64_t> mountIdOfPath(const std::string& path);

// Last-write time of a file or folder as a FILETIME.
std::optional<uint64_t> lastWriteTime(const std::string& path);

// Total bytes of the file system that holds `path`; 0 when unknown.
uint64_t totalBytes(const std::string& path);

// Conversions between FILETIME and seconds since 1970.
uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds = 0);
int64_t unixFromFileTime(uint64_t fileTime);

}  // namespace platform
