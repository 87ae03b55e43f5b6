/*
 * Tests the volume layer three ways: parsing mountinfo text and the pure helpers, look-ups against
 * a simulated volume list named by BRISVANE_VOLUMES, and look-ups on real mounts. The FUSE tests
 * skip with the reason realvolumes gives when root, /dev/fuse or a driver is missing. The system
 * tests expect only a root volume and one shared reading of the mount table.
 */
#include "platform/volumes.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/real_volumes.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each line gives ids, major:minor, root, mount point and options, then after " - " the type,
// source and super options. "broken line" lacks these and is dropped, so four lines give three
// entries. The escape "\040" in a mount point becomes a space.
TEST(MountInfo, ParsesFieldsAndEscapes) {
  const auto mounts = platform::parseMountInfo(
      "36 35 98:0 / /mnt1 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "40 28 8:17 / /media/u/MY\\040STICK rw,nosuid shared:7 - vfat /dev/sdb1 rw,uid=1000\n"
      "broken line\n"
      "41 28 0:45 / /net rw - nfs4 server:/export rw\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/mnt1");
  EXPECT_EQ(mounts[0].fsType, "ext3");
  EXPECT_EQ(mounts[1].mountPoint, "/media/u/MY STICK");
  EXPECT_EQ(mounts[1].device, "/dev/sdb1");
  EXPECT_EQ(mounts[1].majorMinor, "8:17");
  EXPECT_EQ(mounts[2].fsType, "nfs4");
}

// readOnly holds for "ro" among the mount's own options (first line) or its file system's options
// (second). "errors=remount-ro" only contains "ro" and leaves the third writable.
TEST(MountInfo, ReadOnlyByTheMountOrItsFileSystem) {
  const auto mounts = platform::parseMountInfo(
      "28 27 0:25 / /mnt/tools/python ro,nosuid,nodev - tmpfs tools ro,size=4k\n"
      "29 27 8:17 / /media/u/STICK rw,nosuid - vfat /dev/sdb1 ro,uid=1000\n"
      "30 27 8:18 / /media/u/OTHER rw,nosuid - vfat /dev/sdb2 rw,errors=remount-ro\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_TRUE(mounts[0].readOnly);
  EXPECT_TRUE(mounts[1].readOnly);
  EXPECT_FALSE(mounts[2].readOnly);
}

TEST(MountInfo, APathIsPlacedInTheFileSystemOfItsMount) {
  // /data/view shows /srv/photos of the disk on 8:1 a second time; the
  // stick on 8:17 is mounted over /data/view/stick.
  const auto mounts = platform::parseMountInfo(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:1 /srv/photos /data/view rw - ext4 /dev/sda1 rw\n"
      "3 2 8:17 / /data/view/stick rw - vfat /dev/sdb1 rw\n"
      "4 1 0:50 /sub\\040dir /mnt/my\\040share rw - tmpfs tmpfs rw\n");
  const struct {
    const char* path;
    const char* majorMinor;
    const char* place;
  } cases[] = {{"/", "8:1", "/"},
               {"/srv/photos/2024", "8:1", "/srv/photos/2024"},
               {"/data/view", "8:1", "/srv/photos"},
               {"/data/view/2024", "8:1", "/srv/photos/2024"},
               {"/data/viewer", "8:1", "/data/viewer"},
               {"/data/view/stick/dcim", "8:17", "/dcim"},
               {"/mnt/my share/x", "0:50", "/sub dir/x"}};
  // A place is the mount's root plus the path's part below its mount point: "/data/view/2024" lies
  // 2024 below /data/view, whose root is /srv/photos, giving /srv/photos/2024 on 8:1.
  // "/data/viewer" only begins like /data/view, so it stays on "/". Escaped names are compared
  // unescaped.
  for (const auto& c : cases) {
    const auto place = platform::placeOfPath(mounts, c.path);
    ASSERT_TRUE(place) << c.path;
    EXPECT_EQ(place->majorMinor, c.majorMinor) << c.path;
    EXPECT_EQ(place->path, c.place) << c.path;
  }
  EXPECT_FALSE(platform::placeOfPath({}, "/x"));
}

// The serial is the UUID's first eight hex digits, hyphens skipped, in either case: "1A2B-3C4D"
// gives 0x1A2B3C4D and the sixteen-digit id keeps 0x01234567. An empty or non-hex UUID gives 0.
TEST(Serial, FromUuid) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"1A2B-3C4D", 0x1A2B3C4D},                              // FAT volume id
      {"4c5d6e7f-0000-1111-2222-333344445555", 0x4C5D6E7F},  // ext4 UUID
      {"0123456789ABCDEF", 0x01234567},                      // NTFS
      {"", 0},
      {"not-hex", 0},
  };
  for (const auto& [uuid, serial] : cases) EXPECT_EQ(platform::serialFromUuid(uuid), serial) << uuid;
}

// An ext4 on a device path that does not exist counts as fixed.
TEST(DriveType, FromFileSystemType) {
  EXPECT_EQ(platform::driveTypeOf("iso9660", "/dev/sr0", ""), platform::kDriveCdRom);
  EXPECT_EQ(platform::driveTypeOf("udf", "/dev/sr0", ""), platform::kDriveCdRom);
  EXPECT_EQ(platform::driveTypeOf("nfs4", "server:/x", "0:45"), platform::kDriveRemote);
  EXPECT_EQ(platform::driveTypeOf("cifs", "//server/share", "0:46"), platform::kDriveRemote);
  EXPECT_EQ(platform::driveTypeOf("tmpfs", "tmpfs", "0:30"), platform::kDriveRamDisk);
  EXPECT_EQ(platform::driveTypeOf("ext4", "/dev/nonexistent", ""), platform::kDriveFixed);
}

// The nanoseconds given to fileTimeFromUnix do not show in the whole seconds read back.
TEST(FileTime, UnixRoundTrip) {
  EXPECT_EQ(platform::fileTimeFromUnix(0), 116444736000000000ULL);
  EXPECT_EQ(platform::unixFromFileTime(platform::fileTimeFromUnix(1700000000, 123456789)), 1700000000);
}

class SimulatedVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ + "/stick/docs");
    fs::create_directories(dir_ + "/cd");
    // Tab-separated fields give the mount point, the drive type as a word or a number, the label,
    // the serial and the file system type. listVolumes later counts two, so the "#" line is not a
    // volume.
    std::ofstream(dir_ + "/volumes") << "# test media\n"
                                     << dir_ << "/stick\tremovable\tMY STICK\t1A2B-3C4D\tvfat\n"
                                     << dir_ << "/cd/\t32\tPHOTOS 2024\t00C0FFEE\tiso9660\n";
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
  }
  testsupport::TempFolder temp_;
  // dir_ is read from temp_, so temp_ must stay declared first: members are built in declaration
  // order.
  const std::string dir_ = temp_.path();
  testsupport::EnvironmentOverride env_;
};

TEST_F(SimulatedVolumes, PathsFindTheirMedium) {
  const auto stick = platform::volumeOfPath(dir_ + "/stick/docs/a.txt");
  ASSERT_TRUE(stick);
  EXPECT_EQ(stick->mountPoint, dir_ + "/stick");
  EXPECT_EQ(stick->label, "MY STICK");
  EXPECT_EQ(stick->serial, 0x1A2B3C4Du);
  EXPECT_EQ(stick->driveType, platform::kDriveRemovable);
  const auto cd = platform::volumeOfPath(dir_ + "/cd");
  ASSERT_TRUE(cd);
  // The entry was written as "/cd/", yet its mount point compares equal without the trailing
  // slash.
  EXPECT_EQ(cd->mountPoint, dir_ + "/cd");
  EXPECT_EQ(cd->driveType, platform::kDriveCdRom);
  EXPECT_EQ(cd->fsType, "iso9660");
  // A name that only begins like a mount point is not on it.
  const auto other = platform::volumeOfPath(dir_ + "/stickers");
  ASSERT_TRUE(other);
  // The path outside both entries still resolves, to a real mount marked not simulated.
  EXPECT_FALSE(other->simulated);
  EXPECT_EQ(platform::listVolumes().size(), 2u);
}

TEST_F(SimulatedVolumes, FolderTimeSurvivesMovingTheFolder) {
  struct statx info {};
  ASSERT_EQ(statx(AT_FDCWD, dir_.c_str(), 0, STATX_BTIME, &info), 0);
  // Birth times are asked of dir_'s own file system, where the stick folder timed below lives too.
  if (!(info.stx_mask & STATX_BTIME)) GTEST_SKIP() << "no birth times on this file system";
  const auto before = platform::folderTime(dir_ + "/stick");
  ASSERT_TRUE(before);
  fs::rename(dir_ + "/stick", dir_ + "/elsewhere");
  EXPECT_EQ(platform::folderTime(dir_ + "/elsewhere"), before);
  EXPECT_FALSE(platform::folderTime(dir_ + "/stick"));
}

// A FUSE driver names what it serves as the mount's source, or only itself
// (fusefat's default): the volume's serial and label are read from that
// image (or device), found in the driver's command line then, not from the
// driver, and its root has no creation time, whatever its change time.
TEST(RealVolumes, AFuseMountIsKnownByTheVolumeItServes) {
  const std::string why = realvolumes::whyNoFuse({"/usr/sbin/mkfs.vfat", "/usr/bin/fusefat"});
  if (!why.empty()) GTEST_SKIP() << why;
  // Each pass mounts a fresh image in a fresh folder: once with fsname naming the image as the
  // mount's source, once with the driver's default.
  for (const bool namesSource : {true, false}) {
    SCOPED_TRACE(namesSource ? "the source named" : "only the driver named");
    testsupport::TempFolder temp;
    testsupport::EnvironmentOverride env;
    env.set("BRISVANE_VOLUMES", std::nullopt);
    const std::string image = temp.path() + "/fat.img", mountPoint = temp.path() + "/FATSTK";
    fs::create_directories(mountPoint);
    // The label FATSTK and volume id 1A2B3C4D given here must come back as the volume's label and
    // the serial 0x1A2B3C4D.
    ASSERT_TRUE(realvolumes::formatImage(image, 32, {"/usr/sbin/mkfs.vfat", "-n", "FATSTK", "-i", "1A2B3C4D"}));
    realvolumes::FuseDriver driver;
    const std::string mounted = driver.start(
        {"/usr/bin/fusefat", "-f", "-o", namesSource ? "rw+,fsname=" + image : "rw+", image, mountPoint}, mountPoint);
    if (!mounted.empty()) GTEST_SKIP() << mounted;
    std::ofstream(mountPoint + "/added.txt") << "a file in the top folder\n";
    const auto volume = platform::volumeOfPath(mountPoint + "/added.txt");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->mountPoint, mountPoint);
    EXPECT_EQ(volume->serial, 0x1A2B3C4Du);
    EXPECT_EQ(volume->label, "FATSTK");
    EXPECT_EQ(platform::folderTime(mountPoint), 0u);
    // The FUSE mount and its parent folder, on another mount, must give different mount ids.
    EXPECT_TRUE(platform::mountIdOfPath(mountPoint));
    EXPECT_NE(platform::mountIdOfPath(mountPoint), platform::mountIdOfPath(temp.path()));
  }
}

// fusefat started as a user starts it, from the folder of its image with
// relative paths, goes into the background and into "/": its volume is
// still found.
TEST(RealVolumes, AFusefatStartedWithRelativePathsIsKnownByTheVolumeItServes) {
  const std::string why = realvolumes::whyNoFuse({"/usr/sbin/mkfs.vfat", "/usr/bin/fusefat"});
  if (!why.empty()) GTEST_SKIP() << why;
  testsupport::TempFolder temp;
  testsupport::EnvironmentOverride env;
  env.set("BRISVANE_VOLUMES", std::nullopt);
  const std::string mountPoint = temp.path() + "/sticks/FATSTK";
  fs::create_directories(mountPoint);
  ASSERT_TRUE(realvolumes::formatImage(temp.path() + "/fat.img", 32,
                                       {"/usr/sbin/mkfs.vfat", "-n", "FATSTK", "-i", "1A2B3C4D"}));
  // The image and mount point are relative, and the mount point has a doubled and a trailing
  // slash. The volume must still report the clean absolute mount point.
  const std::string start = "cd '" + temp.path() + "' && /usr/bin/fusefat -o rw+ fat.img ./sticks//FATSTK/";
  if (std::system(start.c_str()) != 0) GTEST_SKIP() << "fusefat cannot mount here";
  std::ofstream(mountPoint + "/added.txt") << "a file in the top folder\n";
  // The look-up runs before the unmount and is checked after it. An ASSERT that fails cannot then
  // return early and leave the volume mounted.
  const auto volume = platform::volumeOfPath(mountPoint + "/added.txt");
  // The driver ends once its volume is unmounted.
  if (::umount2(mountPoint.c_str(), 0) != 0) ::umount2(mountPoint.c_str(), MNT_DETACH);
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->mountPoint, mountPoint);
  EXPECT_EQ(volume->serial, 0x1A2B3C4Du);
  EXPECT_EQ(volume->label, "FATSTK");
}

TEST(SystemVolumes, RootIsKnown) {
  const auto root = platform::volumeOfPath("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->mountPoint, "/");
  EXPECT_GT(platform::totalBytes("/"), 0u);
}

// One look-up per search result must not read the mount table (nor the
// label and serial sources) each time.
TEST(SystemVolumes, LookUpsShareOneReadingOfTheMountTable) {
  const auto first = platform::volumeOfPath("/proc/self");
  ASSERT_TRUE(first);
  const uint64_t readsBefore = platform::mountTableReads();
  for (int i = 0; i < 500; ++i) {
    // The first look-up may read the table; only the 500 after it are counted, alternating between
    // two paths.
    const auto again = platform::volumeOfPath(i % 2 ? "/proc/self" : "/");
    ASSERT_TRUE(again);
  }
  EXPECT_EQ(platform::volumeOfPath("/proc/self")->mountPoint, first->mountPoint);
  EXPECT_EQ(platform::volumeOfPath("/proc/self")->fsType, first->fsType);
  // A mount or unmount elsewhere on the machine meanwhile may cost one more.
  EXPECT_LE(platform::mountTableReads() - readsBefore, 2u);
}

}  // namespace
