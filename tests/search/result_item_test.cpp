#include "search/result_item.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/run_mode.h"
#include "core/warning_box.h"
#include "search/result_list.h"
#include "search_fixture.h"
#include "tests/test_support.h"

namespace {

class ResultItems : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    installWarningBox([this](const WarningRequest&, bool*) {
      ++questions_;
      return 1;
    });
    theDriveList.refresh(false);
  }
  void TearDown() override {
    installWarningBox(nullptr);
    SearchFixture::TearDown();
  }
  // An item of an external index: `path` relative to its medium.
  static void setOnMedium(ResultItem& item, const std::string& path, const std::string& volumeId,
                          bool isFolder = false) {
    const size_t slash = path.rfind('/');
    item.set(path, path, "name", path.substr(0, slash), 0, 10, isFolder, volumeId, "Holiday photos", "STICK",
             nullptr, true);
  }
  int questions_ = 0;
};

TEST_F(ResultItems, AFileOnAPresentMediumIsFoundByItsVolumeIdentity) {
  std::ofstream(stickRoot() + "/docs/a.txt") << "x";
  ResultItem item;
  setOnMedium(item, "/docs/a.txt", stickId());
  EXPECT_TRUE(item.isOnMedium());
  EXPECT_EQ(item.mediumPath(), stickRoot() + "/docs/a.txt");
  EXPECT_EQ(item.mediaRoot(), stickRoot());
  EXPECT_EQ(item.fullPath(false, false), stickRoot() + "/docs/a.txt");
  EXPECT_EQ(item.fullPath(true, false), stickRoot() + "/docs");
  EXPECT_EQ(item.locationKind(), 4);
  EXPECT_TRUE(item.isRemovableLocation());
}

TEST_F(ResultItems, AFileAtTheRootOfAMediumIsOnTheMedium) {
  std::ofstream(stickRoot() + "/top.txt") << "x";
  ResultItem item;
  setOnMedium(item, "/top.txt", stickId());
  EXPECT_TRUE(item.isOnMedium());
  EXPECT_EQ(item.folder(), "");
  EXPECT_EQ(item.fullPath(false, false), stickRoot() + "/top.txt");
  EXPECT_EQ(item.fullPath(true, false), stickRoot());
}

TEST_F(ResultItems, AnAbsentMediumGivesNoPathAndAsksOnlyWhenAllowed) {
  ResultItem item;
  setOnMedium(item, "/docs/a.txt", goneId());
  EXPECT_FALSE(item.mediumPath().has_value());
  EXPECT_EQ(item.locationKind(), 6);  // no usable path
  EXPECT_TRUE(item.isRemovableLocation());
  EXPECT_FALSE(item.fullPath(false, false).has_value());
  EXPECT_EQ(questions_, 0);
  EXPECT_FALSE(item.fullPath(false, true).has_value());
  EXPECT_EQ(questions_, 1);
}

// In the CD viewer the files lie under the folder of the index it shows,
// the disc's root: they are found there without asking for a medium, also
// though the index's identity is that of the folder it was made in.
TEST_F(ResultItems, TheViewersFilesLieUnderItsIndexFolder) {
  initRunMode(ProgramStart{program_ + "/brisvane", {"brisvane", media_ + "/DISC/BVindex.bvt"}});
  ASSERT_TRUE(isCDViewerMode());
  theApp.viewerIndexFolder = media_ + "/DISC";
  std::filesystem::create_directories(media_ + "/DISC/letters");
  std::ofstream(media_ + "/DISC/letters/found.txt") << "x";
  ResultItem item;
  setOnMedium(item, "/letters/found.txt", formatVolumeId(0x77778888, 0x01D0000000000002ull, false));
  EXPECT_EQ(item.fullPath(false, true), media_ + "/DISC/letters/found.txt");
  EXPECT_EQ(item.fullPath(true, true), media_ + "/DISC/letters");
  EXPECT_EQ(item.mediumPath(), media_ + "/DISC/letters/found.txt");
  EXPECT_EQ(item.locationKind(), 2);  // on the disc's drive, not an absent medium
  EXPECT_EQ(questions_, 0);
}

// The viewer's index comes from the disc: a row whose path climbs out of
// the disc, or passes a link on it that leads into the user's home, is not
// at hand (no path for any action, snippet or thumbnail), and the rows of
// the disc's own files stay usable.
TEST_F(ResultItems, TheViewerActsOnNoFileOutsideItsDisc) {
  initRunMode(ProgramStart{program_ + "/brisvane", {"brisvane", media_ + "/DISC/BVindex.bvt"}});
  ASSERT_TRUE(isCDViewerMode());
  theApp.viewerIndexFolder = media_ + "/DISC";
  const std::string home = dir_ + "/home/Documents";
  std::filesystem::create_directories(home);
  std::ofstream(home + "/taxes-2026.txt") << "the user's own";
  std::filesystem::create_directories(media_ + "/DISC/letters");
  std::ofstream(media_ + "/DISC/letters/found.txt") << "x";
  std::filesystem::create_directory_symlink(home, media_ + "/DISC/docs");
  const std::string climb = "/../../home/Documents/taxes-2026.txt";
  ASSERT_TRUE(std::filesystem::exists(media_ + "/DISC" + climb));
  for (const std::string& stored : {climb, std::string("/docs/taxes-2026.txt"), std::string("/docs")}) {
    SCOPED_TRACE(stored);
    ResultItem item;
    setOnMedium(item, stored, formatVolumeId(0x77778888, 0x01D0000000000002ull, false), stored == "/docs");
    EXPECT_FALSE(item.fullPath(false, true).has_value());
    EXPECT_FALSE(item.fullPath(true, true).has_value());
    EXPECT_FALSE(item.mediumPath().has_value());
    EXPECT_EQ(item.locationKind(), 6);  // shown as not available
  }
  ResultItem own;
  setOnMedium(own, "/letters/found.txt", formatVolumeId(0x77778888, 0x01D0000000000002ull, false));
  EXPECT_EQ(own.fullPath(false, false), media_ + "/DISC/letters/found.txt");
  EXPECT_EQ(questions_, 0);
}

// A stick's index is the stick owner's too: its paths stay on the stick.
TEST_F(ResultItems, AMediumsIndexReachesNoFileOffTheMedium) {
  const std::string home = dir_ + "/home/Documents";
  std::filesystem::create_directories(home);
  std::ofstream(home + "/taxes-2026.txt") << "the user's own";
  std::filesystem::create_directory_symlink(home, stickRoot() + "/linked");
  for (const std::string& stored : {std::string("/../../home/Documents/taxes-2026.txt"),
                                    std::string("/linked/taxes-2026.txt")}) {
    SCOPED_TRACE(stored);
    ResultItem item;
    setOnMedium(item, stored, stickId());
    EXPECT_FALSE(item.fullPath(false, false).has_value());
    EXPECT_FALSE(item.fullPath(true, true).has_value());
    EXPECT_FALSE(item.mediumPath().has_value());
  }
  EXPECT_EQ(questions_, 0);  // the medium is there: nobody is asked to insert it
}

// A folder's row stands for the folder itself, on a medium as elsewhere:
// its actions (delete, copy, open folder) never reach the folder above it.
TEST_F(ResultItems, AFolderRowIsTheFolderItself) {
  std::filesystem::create_directories(stickRoot() + "/docs/holiday");
  ResultItem onStick;
  setOnMedium(onStick, "/docs/holiday", stickId(), true);
  EXPECT_EQ(onStick.fullPath(false, false), stickRoot() + "/docs/holiday");
  EXPECT_EQ(onStick.fullPath(true, false), stickRoot() + "/docs/holiday");
  EXPECT_EQ(onStick.mediumPath(), stickRoot() + "/docs/holiday");

  initRunMode(ProgramStart{program_ + "/brisvane", {"brisvane", media_ + "/DISC/BVindex.bvt"}});
  theApp.viewerIndexFolder = media_ + "/DISC";
  std::filesystem::create_directories(media_ + "/DISC/letters");
  ResultItem onDisc;
  setOnMedium(onDisc, "/letters", formatVolumeId(0x77778888, 0x01D0000000000002ull, false), true);
  EXPECT_EQ(onDisc.fullPath(false, false), media_ + "/DISC/letters");
  EXPECT_EQ(onDisc.fullPath(true, false), media_ + "/DISC/letters");
}

TEST_F(ResultItems, ALocalFileIsNotOnAMedium) {
  ResultItem item;
  item.set("/home/u/a.txt", "/home/u/a.txt", "a.txt", "/home/u", 0, 1, false, "", "Local", "", nullptr, false);
  EXPECT_FALSE(item.isOnMedium());
  EXPECT_EQ(item.fullPath(false, true), "/home/u/a.txt");
  EXPECT_EQ(item.fullPath(true, false), "/home/u");
  EXPECT_FALSE(item.isRemovableLocation());
  EXPECT_EQ(questions_, 0);
}

TEST_F(ResultItems, TheExactIdentityWinsOverTheSerialAlone) {
  // A second stick with the same serial but another identity.
  std::filesystem::create_directories(media_ + "/COPY");
  std::ofstream(dir_ + "/volumes", std::ios::app) << media_ << "/COPY\tremovable\tCOPY\t1A2B-3C4D\tvfat\n";
  theDriveList.refresh(false);
  EXPECT_EQ(findMountedSourceRoot(theDriveList, stickId(), nullptr), stickRoot());
  const std::string serialOnly = "1a2b3c4d-0000000000000000";
  const auto root = findMountedSourceRoot(theDriveList, serialOnly, nullptr);
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(*root == stickRoot() || *root == media_ + "/COPY");
  EXPECT_EQ(findMountedSourceRoot(theDriveList, serialOnly, "/docs"), stickRoot());  // only STICK has it
  EXPECT_FALSE(findMountedSourceRoot(theDriveList, goneId(), nullptr).has_value());
}

// Another card with the same label, mounted where the first one was, may
// hold a file at the same place: the row's medium is not there, and no
// action may reach that file (a delete would trash another card's photo).
TEST_F(ResultItems, AnotherMediumAtTheSameMountPointIsNotTheRowsMedium) {
  std::filesystem::create_directories(stickRoot() + "/DCIM");
  std::ofstream(stickRoot() + "/DCIM/IMG_0001.JPG") << "x";
  const std::string firstCard = stickId();
  ResultItem item;
  setOnMedium(item, "/DCIM/IMG_0001.JPG", firstCard);
  ASSERT_EQ(item.fullPath(false, false), stickRoot() + "/DCIM/IMG_0001.JPG");
  ASSERT_EQ(item.mediaRoot(), stickRoot());

  std::ofstream(dir_ + "/volumes") << media_ << "/STICK\tremovable\tSTICK\t5E6F-7A8B\tvfat\n";
  // Before the drive list is read again (it is read when a search starts)
  // and after.
  for (const bool listRead : {false, true}) {
    if (listRead) theDriveList.refresh(false);
    EXPECT_FALSE(item.fullPath(false, false).has_value()) << listRead;
    EXPECT_FALSE(item.fullPath(true, false).has_value()) << listRead;
  }
  EXPECT_FALSE(holdsMedium(stickRoot(), firstCard));
  EXPECT_TRUE(holdsMedium(stickRoot(), stickId()));
}

// The context thread classifies a row again while the grid draws it: the
// grid reads whole classifications, never a torn one (the thread sanitizer
// checks the sharing itself).
// Discs burnt on one day share a serial (the volume's date): the recorded
// times tell them apart, and a disc whose identity was stored without a time
// (by an earlier version) is found by its serial.
TEST(MountedSourceRoot, ADiscOfTheSameSerialAndAnotherTimeIsAnotherMedium) {
  testsupport::TempFolder folder;
  DriveList drives;
  DriveInfo drive;
  drive.root = folder.path() + "/";
  drive.text = "20261216-01dd8d2060979680";  // the evening's disc
  drive.mediaPresent = true;
  drives.replace({drive});
  EXPECT_EQ(findMountedSourceRoot(drives, "20261216-01dd8d2060979680", nullptr), folder.path());
  EXPECT_EQ(findMountedSourceRoot(drives, "20261216-0000000000000000", nullptr), folder.path());
  EXPECT_FALSE(findMountedSourceRoot(drives, "20261216-01dd8d1fbcadeb00", nullptr));  // the morning's
}

TEST_F(ResultItems, ClassifiedAgainWhileTheGridReadsIt) {
  std::ofstream(stickRoot() + "/docs/a.txt") << "x";
  ResultItem item;
  setOnMedium(item, "/docs/a.txt", stickId());
  const int kind = item.locationKind(), bitmap = item.locationBitmap(), icon = item.iconIndex();
  std::atomic<bool> done{false};
  std::thread contextThread([&] {
    for (int i = 0; i < 200; ++i) item.classify();
    done = true;
  });
  int reads = 0;
  while (!done || reads == 0) {
    EXPECT_EQ(item.locationKind(), kind);
    EXPECT_EQ(item.locationBitmap(), bitmap);
    EXPECT_EQ(item.iconIndex(), icon);
    EXPECT_TRUE(item.isRemovableLocation());
    ++reads;
  }
  contextThread.join();
}

TEST_F(ResultItems, DriveBySerialIgnoresCase) {
  EXPECT_EQ(findDriveBySerial(kRemovableOrCdRom, "1a2b3c4d-01"), stickRoot());
  EXPECT_EQ(findDriveBySerial(32, "0badcafe-01"), media_ + "/DISC");
  EXPECT_FALSE(findDriveBySerial(32, "1a2b3c4d-01").has_value());  // not a CD
  EXPECT_FALSE(findDriveBySerial(0, "5e6f7081-01").has_value());   // not mounted
}

TEST(ResultOrder, NewerFirstThenPathIgnoringCase) {
  ResultList list;
  auto add = [&](const char* path, uint64_t time) {
    auto* item = new ResultItem;
    item->set(path, path, path, "/f", time, 0, false, "", "", "", nullptr, false);
    list.Insert(nullptr, item);
  };
  add("/f/B.txt", 5);
  add("/f/old.txt", 1);
  add("/f/a.txt", 5);
  add("/f/new.txt", 9);
  list.SetOrder(compareResults);
  list.Sort();
  std::vector<std::string> order;
  for (ListNode* n = list.GetHead(); n; n = n->GetNext()) order.push_back(static_cast<ResultItem*>(n)->path());
  EXPECT_EQ(order, (std::vector<std::string>{"/f/new.txt", "/f/a.txt", "/f/B.txt", "/f/old.txt"}));
}

// The window asks for rows in order, then anywhere (a scroll back, a row
// again, past the end); each answer is the item at that position, also once
// the list was sorted or emptied and filled again.
TEST(ResultList, ItemAtFindsEachPositionInAnyOrderOfAsking) {
  ResultList list;
  auto fill = [&](int count) {
    for (int i = 0; i < count; ++i) {
      auto* item = new ResultItem;
      item->row = i;
      list.Insert(nullptr, item);
    }
  };
  fill(10);
  const int asked[] = {0, 1, 2, 5, 5, 9, 3, 0, 7, -1, 4};
  for (int row : asked) ASSERT_EQ(list.itemAt(row)->row, row < 0 ? 0 : row) << row;
  EXPECT_EQ(list.itemAt(10), nullptr);
  EXPECT_EQ(list.itemAt(6)->row, 6);

  // Sorted the other way round: position 2 now holds the item of row 7.
  list.SetOrder([](const ListNode* a, const ListNode* b) {
    return static_cast<const ResultItem*>(b)->row - static_cast<const ResultItem*>(a)->row;
  });
  list.Sort();
  list.SetOrder(nullptr);
  EXPECT_EQ(list.itemAt(2)->row, 7);
  EXPECT_EQ(list.itemAt(9)->row, 0);

  list.RemoveAll();
  EXPECT_EQ(list.itemAt(0), nullptr);
  fill(3);
  EXPECT_EQ(list.itemAt(2)->row, 2);
}

// Every row of a search that matched most of a large index, asked for in
// order as the grid is fed: a walk from the head for each took minutes.
TEST(ResultList, ItemAtFeedsALargeListRowByRow) {
  constexpr int kCount = 300000;
  ResultList list;
  for (int i = 0; i < kCount; ++i) {
    auto* item = new ResultItem;
    item->row = i;
    list.Insert(nullptr, item);
  }
  for (int row = 0; row < kCount; ++row) {
    const ResultItem* item = list.itemAt(row);
    ASSERT_NE(item, nullptr) << row;
    ASSERT_EQ(item->row, row);
  }
  EXPECT_EQ(list.itemAt(kCount), nullptr);
}

TEST(ResultItem, PlayableFiles) {
  for (const char* yes : {"/m/a.mp3", "/m/a.MP3", "/m/b.Mpg", "/m/c.wav", "x.avi", "/m/d.mov"})
    EXPECT_TRUE(isDirectShowCompatible(yes)) << yes;
  for (const char* no : {"/m/a.mp4", "/m/noext", "/m/a.", "/m/a.p3", "/m/a.mp3.txt"})
    EXPECT_FALSE(isDirectShowCompatible(no)) << no;
  EXPECT_FALSE(isDirectShowCompatible(nullptr));
}

}  // namespace
