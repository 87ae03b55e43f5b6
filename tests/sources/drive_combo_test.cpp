/*
 * Checks how fillDriveCombo fills a WCombo from the volumes list that the fixture reads from
 * dir_/volumes. Each line of that file gives a path, a drive type, a label, a serial and a file
 * system, separated by tabs. The function replaces the combo's items and reports the index of the
 * first entry whose folder exists, or -1 when there is none.
 */
#include "sources/drive_combo.h"

#include <filesystem>
#include <fstream>

#include <wx/frame.h>

#include "tests/sources/sources_fixture.h"
#include "kit/wcombo.h"

namespace {

class DriveComboTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "drives");
    combo_ = new WCombo(frame_, 100);
    // A stale item, which must be gone after a fill.
    combo_->AddItem("/old/", "left from before");
  }
  void TearDown() override {
    frame_->Destroy();
    SourcesTest::TearDown();
  }
  // Truncates the file so each call fully replaces the volume list.
  void writeVolumes(const std::string& lines) { std::ofstream(dir_ + "/volumes", std::ios::trunc) << lines; }
  std::vector<std::string> keys() const {
    std::vector<std::string> all;
    for (int i = 0; i < static_cast<int>(combo_->GetCount()); ++i) all.push_back(*combo_->GetItemKey(i));
    return all;
  }

  wxFrame* frame_ = nullptr;
  WCombo* combo_ = nullptr;
};

TEST_F(DriveComboTest, TakesTheDrivesOfTheMaskInSystemOrderWithTheFirstMedium) {
  const std::string media = dir_ + "/media";
  std::filesystem::create_directories(media + "/STICK");
  std::filesystem::create_directories(media + "/DISC");
  // GONE has no folder, so no medium; DATA is a fixed drive.
  writeVolumes(media + "/GONE\tremovable\tGONE\t5E6F-7081\tvfat\n" + media + "/DATA\tfixed\tDATA\t11112222\text4\n" +
               media + "/STICK\tremovable\tSTICK\t1A2B-3C4D\tvfat\n" + media +
               "/DISC\tcdrom\tDISC\t0BADCAFE\tiso9660\n");
  // 7 is a sentinel; every fill must overwrite it.
  int first = 7;
  fillDriveCombo(combo_, 36, &first);
  // The expected keys show that mask 36 takes the removable and cdrom lines and drops the fixed
  // one, each key ending in a slash.
  EXPECT_EQ(keys(), (std::vector<std::string>{media + "/GONE/", media + "/STICK/", media + "/DISC/"}));
  // GONE has no folder, so the first medium is STICK at index 1.
  EXPECT_EQ(first, 1);
  // An item's text starts with its bracketed path, followed by the label.
  EXPECT_EQ(combo_->GetItemText(1)->rfind("[" + media + "/STICK/] STICK", 0), 0u) << *combo_->GetItemText(1);

  fillDriveCombo(combo_, 32, &first);
  // The expected keys show that mask 32 takes only the cdrom line.
  EXPECT_EQ(keys(), (std::vector<std::string>{media + "/DISC/"}));
  EXPECT_EQ(first, 0);
}

TEST_F(DriveComboTest, NoDriveLeavesTheComboEmptyAndNoMedium) {
  writeVolumes(dir_ + "\tfixed\tDATA\t11112222\text4\n");
  int first = 7;
  fillDriveCombo(combo_, 36, &first);
  EXPECT_EQ(combo_->GetCount(), 0u);
  // A volumes file with only a fixed drive leaves the combo empty, the stale item removed, and
  // first at -1.
  EXPECT_EQ(first, -1);
}

}  // namespace
