#include "core/volume_id.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/data_source_list.h"
#include "core/drive_list.h"
#include "platform/volumes.h"
#include "tests/real_volumes.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"

namespace fs = std::filesystem;

namespace {

TEST(VolumeId, Format) {
  EXPECT_EQ(formatVolumeId(0xABCD, (uint64_t{0x01C9C380} << 32) | 0x12345678, false), "0000abcd-01c9c38012345678");
}

// A stored identity names the medium in the drive when the serials agree and
// the times do, or one side has none: identities made before the volume's
// own keys were used carry the root's change time, and a FUSE driver gives
// no time where the kernel's gives the stored one.
TEST(VolumeId, AStoredIdentityNamesTheMediumItWasMadeFor) {
  const struct {
    const char* stored;
    const char* current;
    bool same;
  } cases[] = {
      {"1a2b3c4d-01dd8d1fbcadeb00", "1a2b3c4d-01dd8d1fbcadeb00", true},   // the same text
      {"1a2b3c4d-01dd8d1fbcadeb00", "1a2b3c4d-0000000000000000", true},   // stored with a change time
      {"1a2b3c4d-0000000000000000", "1a2b3c4d-01dd8d1fbcadeb00", true},   // a driver with birth times now
      {"1A2B3C4D-01DD8D1FBCADEB00", "1a2b3c4d-01dd8d1fbcadeb00", true},   // letter case
      {"1a2b3c4d-01dd8d1fbcadeb00", "1a2b3c4d-01dd8d2060979680", false},  // two creation times: two media
      {"1a2b3c4d-0000000000000000", "5e6f7081-0000000000000000", false},  // another serial
      {"00000000-01dd8d1fbcadeb00", "00000000-01dd8d1fbcadeb00", true},   // no serial, the same creation time
      {"00000000-0000000000000000", "00000000-0000000000000000", false},  // nothing that tells a medium
      {"00000000-01dd8d1fbcadeb00", "00000000-0000000000000000", false},
      {"vol", "vol", true},                                               // no identity: itself only
      {"vol", "1a2b3c4d-0000000000000000", false},
      {"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isSameVolume(c.stored, c.current), c.same) << c.stored << " / " << c.current;
}

// The root's time in an identity: a birth time only where the file system
// stores one; on an ISO 9660 disc the time recorded on it, since blkid gives
// such a disc its date as its UUID and so every disc of one day one serial.
TEST(VolumeId, TheRootTimeTellsMediaApartOnlyWhereTheVolumeRecordsIt) {
  constexpr uint64_t kBirth = 0x01dd8d1fbcadeb00, kChange = 0x01dd8d2060979680;
  const struct {
    const char* name;
    uint32_t magic;
    std::optional<uint64_t> birth;
    uint64_t time;
  } cases[] = {
      {"ext4", 0xEF53, kBirth, kBirth},
      {"ext4 without a birth time", 0xEF53, std::nullopt, 0},
      {"a FUSE driver", 0x65735546, std::nullopt, 0},
      {"the kernel's exFAT (the mount's time)", 0x2011BAB0, kBirth, 0},
      {"the kernel's FAT", 0x4d44, kBirth, 0},
      {"ISO 9660", 0x9660, std::nullopt, kChange},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::creationTimeOn(c.magic, c.birth, kChange), c.time) << c.name;

  const uint32_t serial = platform::serialFromUuid("2026-12-16-09-15-30-12");
  ASSERT_EQ(serial, platform::serialFromUuid("2026-12-16-17-45-00-77"));
  const std::string morning = formatVolumeId(serial, platform::creationTimeOn(0x9660, std::nullopt, kBirth), false);
  const std::string evening = formatVolumeId(serial, platform::creationTimeOn(0x9660, std::nullopt, kChange), false);
  EXPECT_FALSE(isSameVolume(morning, evening));
  EXPECT_TRUE(isSameVolume(morning, morning));
}

TEST(VolumeId, AnOldIdentityOfAnExternalSourceStillFindsIt) {
  DataSourceList list;
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, "/d/local", "Local",
                                          "1a2b3c4d-01dd8d1fbcadeb00", ".*", "/home/u", ""));
  list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, "/d/ext{1}", "Stick",
                                          "1a2b3c4d-01dd8d1fbcadeb00", ".*", "/media/u/STICK/", ""));
  list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, "/d/ext{2}", "Exact",
                                          "1a2b3c4d-0000000000000000", ".*", "/media/u/STICK/", ""));
  // The very identity first, then an external source of the same medium.
  EXPECT_EQ(list.findByMedium("1a2b3c4d-0000000000000000")->getName(), "Exact");
  list.sourceAt(2)->setDeleted(true);
  DataSourceList older;
  older.appendCopies(&list);
  EXPECT_EQ(older.findByMedium("1a2b3c4d-0000000000000000")->getName(), "Stick");
  EXPECT_EQ(older.findByMedium("5e6f7081-0000000000000000"), nullptr);
  EXPECT_EQ(older.findByMedium(""), nullptr);
}

void setModifiedTime(const std::string& path, int year, int month, int day, int hour, int minute) {
  struct tm when {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_isdst = -1;
  const timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A folder that plays a USB stick and one that plays a CD.
class SimulatedMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ + "/media/STICK/docs");
    fs::create_directories(dir_ + "/media/cdrom");
    writeVolumes(dir_ + "/media/STICK");
    env_.set("TZ", "UTC");
    tzset();
    LangString::SetModuleFolder(testsupport::sourceFolder() + "/res/lang");
    LangString::SetDefaultName("BVLangEN.lng");
  }
  void TearDown() override {
    LangString::UnloadLibrary();
    LangString::SetModuleFolder("");
  }
  void writeVolumes(const std::string& stickMount) {
    std::ofstream(dir_ + "/volumes") << stickMount << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                     << dir_ << "/media/cdrom\tcdrom\tHOLIDAY\t5E6F7A8B\tiso9660\n";
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
  }
  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  testsupport::EnvironmentOverride env_;
};

TEST_F(SimulatedMedia, StickIdentityCarriesItsSerial) {
  const std::string id = getVolumeId(dir_ + "/media/STICK");
  ASSERT_EQ(id.size(), 25u);
  EXPECT_EQ(id.substr(0, 9), "1a2b3c4d-");
  EXPECT_EQ(getVolumeId(dir_ + "/media/missing"), "");
}

TEST_F(SimulatedMedia, SameMediumAtAnotherMountPointKeepsItsIdentity) {
  struct statx info {};
  ASSERT_EQ(statx(AT_FDCWD, dir_.c_str(), 0, STATX_BTIME, &info), 0);
  if (!(info.stx_mask & STATX_BTIME)) GTEST_SKIP() << "no birth times on this file system";
  const std::string before = getVolumeId(dir_ + "/media/STICK");
  fs::rename(dir_ + "/media/STICK", dir_ + "/media/STICK1");
  writeVolumes(dir_ + "/media/STICK1");
  EXPECT_EQ(getVolumeId(dir_ + "/media/STICK1"), before);
}

TEST_F(SimulatedMedia, Descriptions) {
  setModifiedTime(dir_ + "/media/STICK", 2024, 3, 5, 14, 30);
  VolumeDescriptionDetails details;
  const std::string root = dir_ + "/media/STICK/";
  // The date takes the interface language's form, not the desktop's (whose
  // "%x" writes "03/05/24" here): the text is the medium's default name.
  env_.set("LC_ALL", "C");
  const struct {
    const char* module;
    const char* date;  // of 5 March 2024
  } languages[] = {{"BVLangEN.lng", "03/05/2024"}, {"BVLangES.lng", "05/03/2024"}, {"BVLangFR.lng", "05/03/2024"}};
  for (const auto& language : languages) {
    LangString::SetDefaultName(language.module);
    EXPECT_EQ(getVolumeDescription(root), "[" + root + "] STICK - " + language.date + " 14:30:00 [1A2B-3C4D]")
        << language.module;
  }
  LangString::SetDefaultName("BVLangEN.lng");
  EXPECT_EQ(getVolumeDescription(root, &details), "[" + root + "] STICK - 03/05/2024 14:30:00 [1A2B-3C4D]");
  EXPECT_TRUE(details.readable);
  EXPECT_EQ(details.label, "STICK");
  EXPECT_EQ(details.serial, 0x1A2B3C4Du);

  // A root without a time (FAT's 1 January 1980) shows no date.
  setModifiedTime(dir_ + "/media/cdrom", 1980, 1, 1, 0, 0);
  const std::string cd = dir_ + "/media/cdrom/";
  EXPECT_EQ(getVolumeDescription(cd), "[" + cd + "] HOLIDAY -   [5E6F-7A8B]");

  // Nor does a root whose driver gives it no time at all (Linux's 1970).
  env_.set("TZ", "America/New_York");
  tzset();
  const timespec epoch[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, cd.c_str(), epoch, 0), 0);
  EXPECT_EQ(getVolumeDescription(cd), "[" + cd + "] HOLIDAY -   [5E6F-7A8B]");
  env_.set("TZ", "UTC");
  tzset();

  // No medium: the unreadable text, and the flag says so.
  const std::string empty = dir_ + "/media/sr1/";
  EXPECT_EQ(getVolumeDescription(empty, &details), "[" + empty + "] No medium, or the medium cannot be read");
  EXPECT_FALSE(details.readable);
}

// A real exFAT stick as a desktop mounts one: exfat-fuse on a loop device
// marked removable, found through the system's mount table.
class RealStick : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("BRISVANE_VOLUMES", std::nullopt);
    env_.set("TZ", "UTC");
    tzset();
    LangString::SetModuleFolder(testsupport::sourceFolder() + "/res/lang");
    LangString::SetDefaultName("BVLangEN.lng");
    if (!stick_.whyNot().empty()) GTEST_SKIP() << stick_.whyNot();
    const std::string why = stick_.mount(media_ + "/MYSTICK");
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    LangString::UnloadLibrary();
    LangString::SetModuleFolder("");
  }
  testsupport::TempFolder temp_;
  const std::string media_ = temp_.path() + "/media/ann";
  testsupport::EnvironmentOverride env_;
  realvolumes::ExfatStick stick_{temp_.path(), "MYSTICK"};
};

TEST_F(RealStick, KeepsItsIdentityThroughRemountsAndChangesOfItsTopFolder) {
  const std::string root = media_ + "/MYSTICK/";
  const auto volume = platform::volumeOfPath(root);
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->driveType, platform::kDriveRemovable);
  EXPECT_EQ(volume->label, "MYSTICK");
  ASSERT_NE(volume->serial, 0u);
  const auto drives = mountedVolumesOf(kRemovableOrCdRom);
  EXPECT_TRUE(std::any_of(drives.begin(), drives.end(),
                          [&](const platform::VolumeInfo& drive) { return drive.mountPoint + "/" == root; }));
  const std::string id = getVolumeId(root);
  // The serial the file system keeps; exFAT keeps no creation time.
  EXPECT_EQ(id, formatVolumeId(volume->serial, 0, false));
  // Its drive line shows no date: the driver gives the root none.
  char serial[10];
  std::snprintf(serial, sizeof serial, "%04X-%04X", volume->serial >> 16, volume->serial & 0xFFFF);
  EXPECT_EQ(getVolumeDescription(root), "[" + root + "] MYSTICK -   [" + serial + "]");

  // What an earlier version stored: the serial and the root's change time.
  struct stat before {};
  ASSERT_EQ(::stat(root.c_str(), &before), 0);
  const std::string oldId = formatVolumeId(volume->serial, platform::fileTimeFromUnix(before.st_ctime), false);

  std::ofstream(root + "new_notes.txt") << "added in the top folder\n";
  std::filesystem::create_directory(root + "photos");
  std::filesystem::rename(root + "new_notes.txt", root + "notes.txt");
  EXPECT_EQ(getVolumeId(root), id);

  // Pulled out and put back, at another mount point.
  stick_.pull();
  EXPECT_EQ(getVolumeId(root), "");
  ASSERT_EQ(stick_.mount(media_ + "/MYSTICK1"), "");
  EXPECT_EQ(getVolumeId(media_ + "/MYSTICK1/"), id);
  EXPECT_TRUE(std::filesystem::exists(media_ + "/MYSTICK1/notes.txt"));

  // The source an earlier version made of it is the same medium.
  EXPECT_TRUE(isSameVolume(oldId, getVolumeId(media_ + "/MYSTICK1/")));
  DataSourceList sources;
  sources.Insert(nullptr, new DataSourceBase('E', true, true, false, true, "/d/ext{1}", "Stick One", oldId, ".*",
                                             root, ""));
  ASSERT_NE(sources.findByMedium(getVolumeId(media_ + "/MYSTICK1/")), nullptr);

  // Another stick is another medium.
  realvolumes::ExfatStick other(temp_.path(), "OTHER");
  ASSERT_EQ(other.mount(media_ + "/OTHER"), "");
  EXPECT_FALSE(isSameVolume(id, getVolumeId(media_ + "/OTHER/")));
  EXPECT_EQ(sources.findByMedium(getVolumeId(media_ + "/OTHER/")), nullptr);
}

}  // namespace
