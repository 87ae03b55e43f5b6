#include "core/volume_id.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/user_locale.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"

namespace fs = std::filesystem;

namespace {

TEST(VolumeId, Format) {
  EXPECT_EQ(formatVolumeId(0xABCD, (uint64_t{0x01C9C380} << 32) | 0x12345678, false), "0000abcd-01c9c38012345678");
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
  EXPECT_EQ(getVolumeDescription(root, &details),
            "[" + root + "] STICK - " + platform::shortDateText(2024, 3, 5) + " 14:30:00 [1A2B-3C4D]");
  EXPECT_TRUE(details.readable);
  EXPECT_EQ(details.label, "STICK");
  EXPECT_EQ(details.serial, 0x1A2B3C4Du);

  // A root without a time (FAT's 1 January 1980) shows no date.
  setModifiedTime(dir_ + "/media/cdrom", 1980, 1, 1, 0, 0);
  const std::string cd = dir_ + "/media/cdrom/";
  EXPECT_EQ(getVolumeDescription(cd), "[" + cd + "] HOLIDAY -   [5E6F-7A8B]");

  // No medium: the unreadable text, and the flag says so.
  const std::string empty = dir_ + "/media/sr1/";
  EXPECT_EQ(getVolumeDescription(empty, &details), "[" + empty + "] No medium, or the medium cannot be read");
  EXPECT_FALSE(details.readable);
}

}  // namespace
