/*
 * Checks how LocationKind classifies paths against a home folder, user-dirs file and volume list
 * written for the test, the special-folder lookups read from those files, the entry, bitmap and
 * image-index numbers of a kind, and the text forms of GuidString. The fixture writes the files
 * and points HOME, XDG_CONFIG_HOME and BRISVANE_VOLUMES at them before any lookup.
 * forgetSpecialFolders runs at both ends so folders read in one test do not carry over to the
 * next.
 */
#include "core/location_kind.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/guid_string.h"
#include "core/special_folders.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

class LocationKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ + "/home/.config");
    fs::create_directories(dir_ + "/stick");
    // XDG_MUSIC_DIR set to "$HOME/" gives a folder the tests expect to be absent, and
    // XDG_DOCUMENTS_DIR is an absolute path outside HOME.
    std::ofstream(dir_ + "/home/.config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_MUSIC_DIR=\"$HOME/\"\n"
        << "XDG_DOCUMENTS_DIR=\"" << dir_ << "/docs\"\n";
    // Each volume line is tab-separated: mount point, type, label, a number and the file system;
    // the cd and net folders are never created on disk.
    std::ofstream(dir_ + "/volumes") << dir_ << "/stick\tremovable\tSTICK\t12345678\tvfat\n"
                                     << dir_ << "/cd\tcdrom\tCD\t12345678\tiso9660\n"
                                     << dir_ << "/net\tremote\t\t0\tnfs4\n";
    env_.set("HOME", dir_ + "/home");
    env_.set("XDG_CONFIG_HOME", dir_ + "/home/.config");
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
    // Runs after the environment is set, so the next lookup works from this test's files.
    forgetSpecialFolders();
  }
  void TearDown() override { forgetSpecialFolders(); }
  testsupport::TempFolder temp_;
  // Members are built in declaration order, so temp_ exists before dir_ takes its path.
  const std::string dir_ = temp_.path();
  testsupport::EnvironmentOverride env_;
};

TEST_F(LocationKinds, KindOfEachPath) {
  const std::pair<std::string, int> cases[] = {
      {"", 6},
      {"docs/a.txt", 6},
      {"//server/share", 5},
      {"\\\\server\\share", 5},
      {dir_ + "/net/x", 5},
      {dir_ + "/stick/a.txt", 4},
      {dir_ + "/cd", 2},
      {dir_ + "/home/Bureau", 15},
      {dir_ + "/docs", 9},
      {dir_ + "/home/Bureau/sub", 7},
      {dir_ + "/home", 7},  // the music folder set to home means no music folder
  };
  // The path is streamed on failure so a broken case names itself.
  for (const auto& [path, kind] : cases) EXPECT_EQ(LocationKind(path).getKind(), kind) << path;
  EXPECT_EQ(LocationKind(nullptr).getKind(), 6);
}

TEST_F(LocationKinds, SpecialFolders) {
  EXPECT_EQ(getDesktopFolder(), dir_ + "/home/Bureau");
  EXPECT_FALSE(getMyMusicFolder());
  EXPECT_FALSE(getFavoritesFolder());
  EXPECT_FALSE(getCookiesFolder());
  EXPECT_EQ(getProfilesFolder(), dir_ + "/home");
  EXPECT_TRUE(isSpecialFolder(dir_ + "/docs"));
  // Expected not special although it differs from the docs folder only in case: the match is
  // case-sensitive.
  EXPECT_FALSE(isSpecialFolder(dir_ + "/DOCS"));
}

TEST(LocationEntries, SelectedFormsAndBitmaps) {
  const LocationKind kind("relative");
  EXPECT_EQ(kind.getEntry(true, 7), 24);
  EXPECT_EQ(kind.getEntry(true, 36), 40);
  EXPECT_EQ(kind.getEntry(true, 20), 17);
  EXPECT_EQ(kind.getEntry(false, 20), 0);
  EXPECT_EQ(kind.getEntry(false), 6);
  EXPECT_EQ(kind.getBitmapId(false), 586);
  EXPECT_EQ(kind.getBitmapId(true, 6), 1137);
  EXPECT_EQ(kind.getBitmapId(true, 7), 180);
  EXPECT_EQ(locationEntrySpecialFolder(32), SpecialFolder::Desktop);
  EXPECT_FALSE(locationEntrySpecialFolder(17));

  EXPECT_EQ(kind.getImageIndex(true, 7), -1);
  // Filled with 100 + index, so an image index reads back as 100 plus the entry number:
  // getEntry(true, 7) is 24, so getImageIndex(true, 7) gives 124.
  std::array<int, kLocationEntryCount> indexes{};
  for (int i = 0; i < kLocationEntryCount; ++i) indexes[i] = 100 + i;
  setLocationImageTable(indexes);
  EXPECT_EQ(kind.getImageIndex(true, 7), 124);
  // Once the table is freed, lookups give -1 again, as before any table was set.
  freeLocationImageTable();
  EXPECT_EQ(kind.getImageIndex(true, 7), -1);
}

TEST(Guid, TextForms) {
  const GuidString known(0x12345678, 0x9ABCDEF0, 0x33221100, 0x77665544);
  // The expected text puts the first word whole, the two halves of the second swapped (def0 before
  // 9abc), then the bytes of the third and fourth words lowest first.
  EXPECT_EQ(known.toString(), "12345678-def0-9abc-0011-223344556677");
  const std::string text = GuidString().toString('_');
  EXPECT_EQ(text.size(), 36u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '_'), 4);
  EXPECT_EQ(text.find('-'), std::string::npos);
  // Two default-constructed values are expected to give different texts.
  EXPECT_NE(GuidString().toString(), GuidString().toString());
}

}  // namespace
