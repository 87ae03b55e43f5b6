/*
 * Tests the list of removable and CD drives and the helpers that count them, give their roots and
 * choices, and number media in sequence. Every test except the last reads drives from the volumes
 * file that SearchFixture writes, so the roots, masks and identities they check follow from that
 * fixture. The list is read again only through refresh, and drives() hands out a set that stays
 * whole while another thread refreshes. nextSequenceNumber is pure, and advanceNextSeqNum writes
 * its result back into the settings.
 */
#include "search/drive_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/brisvane_app.h"
#include "search_fixture.h"

namespace {

using Drives = SearchFixture;

TEST_F(Drives, RefreshTakesRemovableAndCdDrivesOnceInRootOrder) {
  theDriveList.refresh(false);
  const auto drives = theDriveList.drives();
  ASSERT_EQ(drives->size(), 3u);  // STICK is listed twice by the system
  EXPECT_EQ((*drives)[0].root, media_ + "/DISC/");
  EXPECT_EQ((*drives)[1].root, media_ + "/GONE/");
  EXPECT_EQ((*drives)[2].root, media_ + "/STICK/");
  EXPECT_EQ((*drives)[0].typeMask, 32);
  EXPECT_EQ((*drives)[2].typeMask, 4);
  EXPECT_TRUE((*drives)[2].mediaPresent);
  EXPECT_FALSE((*drives)[1].mediaPresent);
  EXPECT_EQ((*drives)[2].text, stickId());
  EXPECT_EQ((*drives)[2].text.substr(0, 8), "1a2b3c4d");
  EXPECT_EQ((*drives)[1].text, "");  // no identity without a medium

  // A refresh with true puts "[root] label" before the identity in each drive's text, so the text
  // no longer equals stickId().
  DriveList described;
  described.refresh(true);
  EXPECT_EQ((*described.drives())[2].text.rfind("[" + media_ + "/STICK/] STICK", 0), 0u);
}

TEST_F(Drives, MediaPresentOnlyForTheExactRoot) {
  theDriveList.refresh(false);
  // The match needs the root exactly as listed, with its trailing slash, and the drive must hold a
  // medium; a null pointer gives false, with no crash.
  EXPECT_TRUE(theDriveList.isMediaPresent((media_ + "/STICK/").c_str()));
  EXPECT_FALSE(theDriveList.isMediaPresent((media_ + "/STICK").c_str()));
  EXPECT_FALSE(theDriveList.isMediaPresent((media_ + "/GONE/").c_str()));
  EXPECT_FALSE(theDriveList.isMediaPresent(nullptr));
  EXPECT_FALSE(theDriveList.isMediaPresent("/nowhere/"));
}

TEST_F(Drives, CountingAndRootsInSystemOrder) {
  EXPECT_EQ(countDrives(kRemovableOrCdRom), 3);
  EXPECT_EQ(countDrives(32), 1);
  // The index counts from 1 in the system's order, not in root order: STICK is first and DISC
  // third, and any index past the count gives an empty string.
  EXPECT_EQ(getDriveRoot(kRemovableOrCdRom, 1), media_ + "/STICK/");
  EXPECT_EQ(getDriveRoot(kRemovableOrCdRom, 3), media_ + "/DISC/");
  EXPECT_EQ(getDriveRoot(kRemovableOrCdRom, 4), "");
  EXPECT_EQ(getDriveRoot(8, 1), "");  // no fixed drive here
  char buffer[300];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  getDriveRoot(kRemovableOrCdRom, buffer, sizeof buffer, 3);
  EXPECT_EQ(std::string(buffer), media_ + "/DISC/");
  // "/DISC/" adds 6 characters, and the terminating zero needs a seventh byte, so this size is one
  // byte short and the buffer is left empty rather than holding a cut root.
  getDriveRoot(kRemovableOrCdRom, buffer, static_cast<int>(media_.size() + 6), 3);  // one byte short
  EXPECT_EQ(std::string(buffer), "");
  int first = 7;
  const auto choices = listDriveChoices(kRemovableOrCdRom, &first);
  ASSERT_EQ(choices.size(), 3u);
  // With at least one drive the first choice is 0; with none it becomes -1, as NoRemovableDrive
  // checks.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(getDriveTypeMask((media_ + "/DISC/").c_str()), 32);
  // A path below the root gets the mask 2, not the drive's 32.
  EXPECT_EQ(getDriveTypeMask((media_ + "/DISC/sub").c_str()), 2);
}

TEST_F(Drives, NoRemovableDrive) {
  // Truncating the volumes file leaves only a fixed drive, so every removable-or-CD query finds
  // nothing.
  std::ofstream(dir_ + "/volumes", std::ios::trunc) << dir_ << "\tfixed\tDATA\t11112222\text4\n";
  EXPECT_EQ(countDrives(kRemovableOrCdRom), 0);
  EXPECT_EQ(getDriveRoot(kRemovableOrCdRom, 1), "");
  char buffer[16] = "left";
  getDriveRoot(kRemovableOrCdRom, buffer, sizeof buffer, 1);
  EXPECT_EQ(std::string(buffer), "");
  int first = 7;
  EXPECT_TRUE(listDriveChoices(kRemovableOrCdRom, &first).empty());
  EXPECT_EQ(first, -1);
  theDriveList.refresh(false);
  EXPECT_TRUE(theDriveList.drives()->empty());
}

TEST_F(Drives, RefreshesWhileOtherThreadsReadTheList) {
  theDriveList.refresh(false);
  std::atomic<bool> done{false};
  std::thread refresher([&] {
    // Refreshes alternate between described and plain text, so readers see sets of both kinds.
    for (int i = 0; i < 50; ++i) theDriveList.refresh(i % 2 == 0);
    done = true;
  });
  // Every set a reader takes is whole: all three drives in root order, the
  // stick with its medium, whichever refresh it comes from.
  size_t reads = 0, whole = 0;
  do {
    const auto drives = theDriveList.drives();
    ++reads;
    if (drives->size() == 3 && (*drives)[0].root == media_ + "/DISC/" && (*drives)[2].root == media_ + "/STICK/" &&
        (*drives)[2].mediaPresent && theDriveList.isMediaPresent((media_ + "/STICK/").c_str()))
      ++whole;
  } while (!done);
  refresher.join();
  EXPECT_EQ(whole, reads);
  EXPECT_EQ(theDriveList.drives()->size(), 3u);
}

// Only the last run of digits is raised, with its carry. Its zero padding is kept ("007" to
// "008"), and a carry widens it ("99" to "100"). Text with no digits gets "0" appended, and an
// empty string becomes "1". The last case goes past 32 bits.
TEST(SequenceNumber, CountsOnWithItsCarry) {
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"1", "2"},         {"09", "10"},     {"9", "10"},          {"99", "100"},    {"007", "008"},
      {"", "1"},          {"Disk", "Disk0"}, {"B1-2", "B1-3"},    {"CD-07a", "CD-08a"},
      {"CD-9a", "CD-10a"}, {"999999999999", "1000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(nextSequenceNumber(c.from), c.to) << c.from;
}

TEST_F(Drives, AdvanceStoresTheNextNumber) {
  theApp.settings.setNextSeqNum("99");
  advanceNextSeqNum();
  EXPECT_EQ(theApp.settings.getNextSeqNum(), "100");
}

}  // namespace
