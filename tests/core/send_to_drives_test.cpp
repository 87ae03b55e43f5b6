// Which drives files can be sent to: removable ones, RAM disks mounted as
// media, never the system's memory file systems or a CD-ROM drive.
#include "core/send_to_drives.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/test_support.h"

namespace {

// One volume as the platform reports it, and whether isSendToDrive should take it; readOnly
// defaults to false, so only the read-only cases set it.
struct DriveCase {
  const char* mountPoint;
  uint32_t driveType;
  bool taken;
  bool readOnly = false;
};

class SendToDriveCases : public ::testing::TestWithParam<DriveCase> {};

}  // namespace

// The mount point is streamed with each failure so the case that failed can be told apart.
TEST_P(SendToDriveCases, Taken) {
  platform::VolumeInfo volume;
  volume.mountPoint = GetParam().mountPoint;
  volume.driveType = GetParam().driveType;
  volume.readOnly = GetParam().readOnly;
  EXPECT_EQ(isSendToDrive(volume), GetParam().taken) << volume.mountPoint;
}

// Removable drives are taken wherever they are mounted, but RAM disks only below a media folder
// such as /media/<user>, /run/media/<user> or /mnt/<name>. The bare /media and /mnt, a mere prefix
// match like /mediaeval, and memory mounts such as /dev/shm, /run/user and /tmp are refused. A
// CD-ROM flag refuses the drive even when it is also flagged removable, and fixed and remote
// drives are never taken.
INSTANTIATE_TEST_SUITE_P(
    Volumes, SendToDriveCases,
    ::testing::Values(DriveCase{"/media/u/STICK", platform::kDriveRemovable, true},
                      DriveCase{"/srv/usb", platform::kDriveRemovable, true},
                      DriveCase{"/media/u/RAM", platform::kDriveRamDisk, true},
                      DriveCase{"/run/media/u/RAM", platform::kDriveRamDisk, true},
                      DriveCase{"/mnt/ram", platform::kDriveRamDisk, true},
                      DriveCase{"/dev/shm", platform::kDriveRamDisk, false},
                      DriveCase{"/run/user/1000", platform::kDriveRamDisk, false},
                      DriveCase{"/tmp", platform::kDriveRamDisk, false},
                      DriveCase{"/media", platform::kDriveRamDisk, false},
                      DriveCase{"/mnt", platform::kDriveRamDisk, false},
                      DriveCase{"/mediaeval/ram", platform::kDriveRamDisk, false},
                      DriveCase{"/media/u/DISC", platform::kDriveCdRom, false},
                      DriveCase{"/media/u/DISC", platform::kDriveCdRom | platform::kDriveRemovable, false},
                      DriveCase{"/media/u/DISK", platform::kDriveFixed, false},
                      DriveCase{"/mnt/share", platform::kDriveRemote, false},
                      // Read-only: a system's tool mount, a locked stick.
                      DriveCase{"/mnt/tools/python", platform::kDriveRamDisk, false, true},
                      DriveCase{"/media/u/LOCKED", platform::kDriveRemovable, false, true}));

// sendToDrives reads its volumes from the file named by BRISVANE_VOLUMES, one tab-separated line
// per volume with the mount point first and the type word second.
TEST(SendToDrives, SimulatedVolumesInTheirOrderEachOnce) {
  testsupport::TempFolder temp;
  testsupport::EnvironmentOverride env;
  std::ofstream(temp / "volumes") << "/media/u/STICK\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                  << "/dev/shm\tramdisk\t\t0\ttmpfs\n"
                                  << "/media/u/DISC\tcdrom\tHOLIDAY\t5E6F7A8B\tiso9660\n"
                                  << "/run/media/u/RAM\tramdisk\t\t0\ttmpfs\n"
                                  << "/media/u/STICK\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                  << "/\tfixed\t\t0\text4\n";
  env.set("BRISVANE_VOLUMES", temp / "volumes");
  std::vector<std::string> mountPoints;
  for (const platform::VolumeInfo& volume : sendToDrives()) mountPoints.push_back(volume.mountPoint);
  // Of the six lines only the stick and the RAM disk under /run/media qualify; they come in file
  // order, and the repeated stick line yields one entry.
  EXPECT_EQ(mountPoints, (std::vector<std::string>{"/media/u/STICK", "/run/media/u/RAM"}));
}
