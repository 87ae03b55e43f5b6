// What a line of the mount table says about a mounted file system: the kind
// of drive under it, and whether calls on it can hang on its medium or its
// driver. The volume layer, the time-limited probe, the files let go at the
// program's end and the tests' guard of the window's thread all judge mounts
// here, so they agree. Kept apart from the volume layer (no blkid, no
// cache) so that a small test library can build it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Drive type masks: one bit per kind of drive.
inline constexpr uint32_t kDriveUnknown = 1;
inline constexpr uint32_t kDriveNoRoot = 2;
inline constexpr uint32_t kDriveRemovable = 4;
inline constexpr uint32_t kDriveFixed = 8;
inline constexpr uint32_t kDriveRemote = 16;
inline constexpr uint32_t kDriveCdRom = 32;
inline constexpr uint32_t kDriveRamDisk = 64;

// One line of /proc/self/mountinfo.
struct MountEntry {
  std::string id;          // the mount's number in the table; a number freed is given to the next mount
  std::string mountPoint;  // escapes decoded
  std::string device;      // the mount source ("/dev/sdb1", "server:/share", "tmpfs")
  std::string fsType;
  std::string majorMinor;  // "8:17"
  std::string root;        // the folder of the file system shown there ("/", or a folder for a bind mount)
  bool readOnly = false;   // mounted "ro", or its file system is
};

// Parses the text of a mountinfo file; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// Drive type mask of a mounted file system from its type and its block
// device's place in /sys (given by "major:minor", may be empty).
uint32_t driveTypeOf(std::string_view fsType, const std::string& device, const std::string& majorMinor);

// A file system in user space ("fuse", "fuseblk", "fuse.sshfs" ...).
bool isFuseFileSystem(std::string_view fsType);

// Whether calls on a file system of this drive type and file-system type can
// hang: removable media, discs, network shares, unknown drives and every
// FUSE mount (its driver is a process that can stop answering).
bool fileSystemMayHang(uint32_t driveType, std::string_view fsType);

// The same for a mount of the table, its drive type found from its line.
bool mountMayHang(const MountEntry& mount);

}  // namespace platform
