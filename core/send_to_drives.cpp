#include "core/send_to_drives.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/drive_list.h"

namespace {

// Where the desktop and the user mount media. A RAM disk counts only below
// these folders: some systems mount a tmpfs on /media or /mnt itself to hold
// the mount points, and that is no drive.
constexpr std::array<std::string_view, 3> kMediaFolders = {"/media/", "/run/media/", "/mnt/"};

bool isBelowMediaFolder(const std::string& mountPoint) {
  return std::any_of(kMediaFolders.begin(), kMediaFolders.end(), [&](std::string_view folder) {
    return mountPoint.size() > folder.size() && mountPoint.compare(0, folder.size(), folder) == 0;
  });
}

}  // namespace

bool isSendToDrive(const platform::VolumeInfo& volume) {
  // Nothing can be sent to a drive mounted read-only (a system's own
  // read-only RAM disks among them).
  if (volume.readOnly || (volume.driveType & platform::kDriveCdRom)) return false;
  if (volume.driveType & platform::kDriveRemovable) return true;
  return (volume.driveType & platform::kDriveRamDisk) && isBelowMediaFolder(volume.mountPoint);
}

std::vector<platform::VolumeInfo> sendToDrives() {
  std::vector<platform::VolumeInfo> drives =
      mountedVolumesOf(static_cast<int>(platform::kDriveRemovable | platform::kDriveRamDisk));
  std::erase_if(drives, [](const platform::VolumeInfo& volume) { return !isSendToDrive(volume); });
  return drives;
}
