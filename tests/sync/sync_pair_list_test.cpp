/*
 * Tests how SyncFileListStore writes its sync pairs to an XML file and reads them back. They check
 * the exact bytes of a save, how bare or odd values load, and that a damaged file is set aside
 * with one box. They also check that unknown elements keep their place, that an unreadable or
 * unwritable target is reported, and that portable mode writes stick paths by placeholder. Each
 * test builds records with addPair and compares files through withoutStamp. The fixture's
 * ScriptedBoxes records every warning box shown.
 */
#include "sync/sync_pair_list.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/machine_identity.h"
#include "core/run_mode.h"
#include "tests/core/app_start_fixture.h"
#include "tests/sync/sync_test_support.h"

namespace {

using synctest::readFile;

// Masks the root's Mod and Ver values as "-" so two saves compare equal whatever their time of
// writing; Ver must be all digits or nothing is replaced and the comparison fails.
std::string withoutStamp(const std::string& text) {
  return std::regex_replace(text, std::regex("Mod=\"[^\"]*\" Ver=\"[0-9]+\""), "Mod=\"-\" Ver=\"-\"");
}

// The list is handed the raw pointer through Insert(nullptr, ...) and the tests never delete it;
// the pointer is returned so flags can be set after insertion.
SyncFileRecord* addPair(SyncFileListStore& list, const std::string& sync1, const std::string& sync2,
                        const std::string& type, const std::string& fileTypes = "") {
  SyncFileRecord::Texts texts;
  texts.sync1 = sync1;
  texts.sync2 = sync2;
  texts.syncType = type;
  texts.fileTypes = fileTypes;
  auto* pair = new SyncFileRecord(std::move(texts));
  list.Insert(nullptr, pair);
  return pair;
}

// Only used as a failure message; the order of names follows directory_iterator and is
// unspecified.
std::string files(const std::string& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names += entry.path().filename().string() + " ";
  return names;
}

// SetUp aborts the test unless the installed start succeeds, so every test runs against a started
// app with its dir_ folder.
class SyncPairList : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
  }
  synctest::ScriptedBoxes boxes_;
  const std::string file_ = dir_ + "/pairs/syncFiles.xml";
};

TEST_F(SyncPairList, SavesTheDocumentedLayoutByteForByteAndReadsItBack) {
  std::filesystem::create_directories(dir_ + "/pairs");
  SyncFileListStore list;
  SyncFileRecord* first = addPair(list, "/media/stick/docs", "/home/u/docs", "S1-S2", ".doc.Pdf.");
  first->setS1("dev");
  first->setS2("pc");
  first->setAskUser(true);
  first->setPermitDelete(true);
  first->setSubdirs(true);
  addPair(list, "/gone", "/x", "Newest")->setDeleted(true);
  SyncFileRecord* third = addPair(list, "/a&b", "/c<d", "Newest");
  third->setSelected(false);
  third->setLastSync("2024.03.01 10:00:00.5 GMT");
  ASSERT_TRUE(list.save(file_));

  // The deleted pair is not written, file types come out upper case, & and < are escaped, an empty
  // FileTypes becomes <FileTypes/>, and every line after the declaration ends in "\r\r\n".
  EXPECT_EQ(withoutStamp(readFile(file_)),
            "<?xml version=\"1.0\"?>\r\n"
            "<SyncFilesList Mod=\"-\" Ver=\"-\">\r\r\n"
            "<SyncFile s1=\"dev\" s2=\"pc\" lastSync=\"\" Selected=\"Y\" syncType=\"S1-S2\" AskUser=\"Y\" "
            "PermitDelete=\"Y\" Freshen=\"N\" MoveFiles=\"N\" Subdirs=\"Y\">\r\r\n"
            "<Sync1>/media/stick/docs</Sync1>\r\r\n<Sync2>/home/u/docs</Sync2>\r\r\n"
            "<FileTypes>.DOC.PDF.</FileTypes>\r\r\n</SyncFile>\r\r\n"
            "<SyncFile s1=\"\" s2=\"\" lastSync=\"2024.03.01 10:00:00.5 GMT\" Selected=\"N\" syncType=\"Newest\" "
            "AskUser=\"N\" PermitDelete=\"N\" Freshen=\"N\" MoveFiles=\"N\" Subdirs=\"N\">\r\r\n"
            "<Sync1>/a&amp;b</Sync1>\r\r\n<Sync2>/c&lt;d</Sync2>\r\r\n<FileTypes/>\r\r\n</SyncFile>\r\r\n"
            "</SyncFilesList>\r\r\n\r\n");

  // Only the two pairs that were written load back, and "S1-S2" reads as kSyncS1ToS2; a clean load
  // shows no box.
  SyncFileListStore loaded;
  EXPECT_TRUE(loaded.load(file_));
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(loaded.pairAt(0)->getFileTypes(), ".DOC.PDF.");
  EXPECT_TRUE(loaded.pairAt(0)->isPermitDelete());
  EXPECT_EQ(loaded.pairAt(0)->getDirection(), kSyncS1ToS2);
  EXPECT_EQ(loaded.pairAt(1)->getSync2(), "/c<d");
  EXPECT_FALSE(loaded.pairAt(1)->isSelected());
  EXPECT_EQ(loaded.pairAt(1)->getLastSync(), "2024.03.01 10:00:00.5 GMT");
  EXPECT_TRUE(boxes_.boxes.empty());

  // Written again, the file is the same but for the time of writing.
  const std::string before = withoutStamp(readFile(file_));
  // save() without a path writes to the file the list was loaded from.
  ASSERT_TRUE(loaded.save());
  EXPECT_EQ(withoutStamp(readFile(file_)), before);
}

// The first pair has no attributes and an unknown child element. The second has lower-case
// "y"/"yes", a capitalised "Yes" and an unknown syncType.
TEST_F(SyncPairList, ReadsBareAndOddValuesAsOff) {
  std::filesystem::create_directories(dir_ + "/pairs");
  std::ofstream(file_) << "<SyncFilesList>\n<SyncFile><Sync1>/a</Sync1><Other/></SyncFile>\n"
                          "<SyncFile Selected=\"y\" AskUser=\"yes\" Subdirs=\"Yes\" syncType=\"sometimes\"/>\n"
                          "</SyncFilesList>\n";
  SyncFileListStore list;
  EXPECT_TRUE(list.load(file_));
  ASSERT_EQ(list.GetCount(), 2);
  const SyncFileRecord* bare = list.pairAt(0);
  EXPECT_FALSE(bare->isSelected() || bare->isAskUser() || bare->isPermitDelete() || bare->isFreshen() ||
               bare->isMoveFiles() || bare->isSubdirs());
  // An unknown or missing syncType means no direction, shown as the arrow "--X--".
  EXPECT_EQ(bare->getDirection(), kSyncNever);
  EXPECT_STREQ(bare->getArrow(), "--X--");
  // As the test expects, lower-case "y" and "yes" read as off while "Yes" reads as on.
  EXPECT_FALSE(list.pairAt(1)->isSelected());
  EXPECT_FALSE(list.pairAt(1)->isAskUser());
  EXPECT_TRUE(list.pairAt(1)->isSubdirs());

  // Every pair removed: the root alone, which loads as an empty list.
  list.pairAt(0)->setDeleted(true);
  list.pairAt(1)->setDeleted(true);
  ASSERT_TRUE(list.save());
  // With every pair deleted, the root is written as one self-closing element, and reading it back
  // gives an empty list, not a failure.
  EXPECT_EQ(withoutStamp(readFile(file_)), "<?xml version=\"1.0\"?>\r\n<SyncFilesList Mod=\"-\" Ver=\"-\"/>\r\r\n\r\n");
  EXPECT_TRUE(list.load(file_));
  EXPECT_TRUE(list.IsEmpty());
}

// Each case must fail to load, keep no pairs, and show exactly one box under kTextSyncTitle that
// names a ".damaged-" copy. After the next save, that copy must still hold the original bytes.
TEST_F(SyncPairList, ADamagedFileIsSetAsideAndToldBeforeAnythingReplacesIt) {
  std::string utf16;
  // Puts a zero byte after each ASCII character, giving little-endian 16-bit text of a well-formed
  // list.
  for (char c : std::string("<SyncFilesList><SyncFile/></SyncFilesList>")) utf16 += std::string{c, '\0'};
  const std::string pair = "<SyncFile syncType=\"Newest\"><Sync1>/kept</Sync1></SyncFile>";
  const struct {
    const char* name;
    std::string bytes;
    int pairsKept;
  } cases[] = {
      {"16-bit text", utf16, 0},
      {"not well formed", "<SyncFilesList>" + pair + "<SyncFile></SyncFilesList>", 0},
      {"another root", "<Pairs>" + pair + "</Pairs>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is cleared so that only this case's damaged copy can be found below.
    std::filesystem::remove_all(dir_ + "/pairs");
    std::filesystem::create_directories(dir_ + "/pairs");
    // Written in binary so the bytes reach the file unchanged.
    std::ofstream(file_, std::ios::binary) << c.bytes;
    boxes_.boxes.clear();
    SyncFileListStore list;
    EXPECT_FALSE(list.load(file_));
    EXPECT_EQ(list.GetCount(), c.pairsKept);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].titleId, kTextSyncTitle);
    EXPECT_NE(boxes_.boxes[0].text.find(".damaged-"), std::string::npos) << boxes_.boxes[0].text;
    ASSERT_TRUE(list.save());
    // The user's file lies beside the new one, byte for byte.
    bool found = false;
    // found ends as the result for the last matching entry; with the folder cleared per case, at
    // most one matches.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/pairs"))
      if (entry.path().filename().string().find(".damaged-") != std::string::npos)
        found = readFile(entry.path().string()) == c.bytes;
    EXPECT_TRUE(found) << files(dir_ + "/pairs");
  }
}

TEST_F(SyncPairList, ElementsItDoesNotKnowAreWrittenBackByteForByteInPlace) {
  std::filesystem::create_directories(dir_ + "/pairs");
  SyncFileListStore list;
  addPair(list, "/one", "/uno", "S1-S2");
  addPair(list, "/two", "/dos", "Newest", ".TXT.");
  addPair(list, "/three", "/tres", "S2-S1");
  ASSERT_TRUE(list.save(file_));
  // Put in what a newer version or a hand might write: under the root
  // before, between and after the pairs, and inside a pair at its start,
  // between and after its known elements, on several lines too.
  std::string text = readFile(file_);
  // Inserts before the first match of `before`; a failed ASSERT returns only from the lambda, so
  // the test goes on.
  const auto putIn = [&](const std::string& before, const std::string& what) {
    const size_t at = text.find(before);
    ASSERT_NE(at, std::string::npos) << before;
    text.insert(at, what);
  };
  // Under the root, before the first pair.
  putIn("<SyncFile s1", "<Schedule every=\"day\" at=\"&lt;noon&gt;\"/>\r\r\n");
  // Inside the first pair, ahead of its Sync1.
  putIn("<Sync1>/one", "<Colour>blue</Colour>\r\r\n");
  putIn("<FileTypes>.TXT.",
        "<Filters mode=\"x\">\r\r\n<Skip><![CDATA[*.tmp & <junk>]]></Skip>\r\r\n<!-- why -->\r\r\n</Filters>\r\r\n");
  // Matches the end of the second pair just before the third, so the note lands after the second
  // pair's FileTypes.
  putIn("</SyncFile>\r\r\n<SyncFile s1=\"\" s2=\"\" lastSync=\"\" Selected=\"Y\" syncType=\"S2-S1\"",
        "<Note>after FileTypes</Note>\r\r\n");
  // Between the first and second pairs.
  putIn("<SyncFile s1=\"\" s2=\"\" lastSync=\"\" Selected=\"Y\" syncType=\"Newest\"", "<Between/>\r\r\n");
  putIn("</SyncFilesList>", "<Trailer n=\"1\">\r\r\n<Deep><Deeper/></Deep>\r\r\n</Trailer>\r\r\n");
  // and attributes after the known ones, of the root and of a pair.
  putIn(">\r\r\n<Schedule", " Profile=\"work &amp; home\"");
  // The '>' before <Sync1>/two ends the second pair's start tag.
  putIn(">\r\r\n<Sync1>/two", " Priority=\"2\" Label=\"\"");
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;

  SyncFileListStore loaded;
  ASSERT_TRUE(loaded.load(file_));
  ASSERT_EQ(loaded.GetCount(), 3);
  EXPECT_EQ(loaded.pairAt(1)->getFileTypes(), ".TXT.");
  EXPECT_TRUE(boxes_.boxes.empty());
  ASSERT_TRUE(loaded.save());
  // A load and save with no change gives the edited file back byte for byte, stamp aside.
  EXPECT_EQ(withoutStamp(readFile(file_)), withoutStamp(text));

  // A change of the pairs leaves them where they were; a removed pair's own
  // elements go with it, those after it stay.
  loaded.pairAt(1)->setSyncType("S1-S2");
  loaded.pairAt(0)->setDeleted(true);
  ASSERT_TRUE(loaded.save());
  const std::string changed = readFile(file_);
  // Elements under the root that stood before the deleted first pair now stand together before the
  // next pair.
  EXPECT_NE(changed.find("<Schedule every=\"day\" at=\"&lt;noon&gt;\"/>\r\r\n<Between/>\r\r\n<SyncFile "),
            std::string::npos)
      << changed;
  // Colour lay inside the deleted pair and goes with it.
  EXPECT_EQ(changed.find("<Colour>"), std::string::npos);
  EXPECT_NE(changed.find("syncType=\"S1-S2\""), std::string::npos);
  // The unknown Filters block keeps its place ahead of FileTypes inside the changed pair, CDATA
  // and comment unchanged.
  EXPECT_NE(changed.find("<Filters mode=\"x\">\r\r\n<Skip><![CDATA[*.tmp & <junk>]]></Skip>\r\r\n<!-- why -->\r\r\n"
                        "</Filters>\r\r\n<FileTypes>.TXT.</FileTypes>"),
            std::string::npos)
      << changed;
  EXPECT_NE(changed.find("</Trailer>\r\r\n</SyncFilesList>"), std::string::npos);
}

// A folder at the file's path makes the load fail with a box and marks the list as not savable.
TEST_F(SyncPairList, AFileThatCannotBeReadIsNeverWrittenOver) {
  std::filesystem::create_directories(file_);  // a folder in its place can't be read
  SyncFileListStore list;
  EXPECT_FALSE(list.load(file_));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_FALSE(list.isSavable());
  EXPECT_FALSE(list.save());
  // The refused save leaves the folder in place.
  EXPECT_TRUE(std::filesystem::is_directory(file_));
  // Each refused save is told, as the close button would otherwise do nothing.
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[1].text, boxes_.boxes[0].text);
}

// The first save succeeds so there is an old file to protect.
TEST_F(SyncPairList, AFailedSaveIsToldAndLeavesTheOldFile) {
  std::filesystem::create_directories(dir_ + "/pairs");
  SyncFileListStore list;
  addPair(list, "/a", "/b", "Newest");
  ASSERT_TRUE(list.save(file_));
  const std::string before = readFile(file_);
  addPair(list, "/c", "/d", "Newest");
  // The folder "missing" does not exist, so this save fails; its box names the target path, and
  // the earlier file stays as it was.
  EXPECT_FALSE(list.save(dir_ + "/missing/syncFiles.xml"));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].text.find("missing/syncFiles.xml"), std::string::npos);
  EXPECT_EQ(readFile(file_), before);
}

TEST_F(SyncPairList, PortableModeKeepsDeviceFoldersByPlaceholderAndOwnPairsOnly) {
  // The installed start from SetUp is let go so the app can start again in portable mode.
  theApp.release();
  ASSERT_TRUE(startPortable());
  ASSERT_TRUE(isPortableMode());
  SyncFileListStore list;
  // No file: the load reports false but yields one default pair bound to this stick and this
  // computer.
  EXPECT_FALSE(list.load(file_));  // no file: the default pair
  ASSERT_EQ(list.GetCount(), 1);
  const SyncFileRecord* made = list.pairAt(0);
  EXPECT_EQ(made->getSyncType(), "Newest");
  EXPECT_FALSE(made->isSelected());
  EXPECT_TRUE(made->isAskUser() && made->isSubdirs());
  EXPECT_EQ(made->getS1(), getPortableDeviceSerial());
  EXPECT_EQ(made->getS2(), getWindowsProductId());

  std::filesystem::create_directories(dir_ + "/pairs");
  SyncFileRecord* onDevice = addPair(list, stick_ + "/music", stick_ + "/backup", "S2-S1");
  onDevice->setS1(getPortableDeviceSerial());
  onDevice->setS2(getWindowsProductId());
  SyncFileRecord* foreign = addPair(list, stick_ + "/x", "/elsewhere", "S2-S1");
  foreign->setS1("another stick");
  foreign->setS2(getWindowsProductId());
  ASSERT_TRUE(list.save(file_));
  const std::string text = readFile(file_);
  // The stick's paths are written with the "3:" prefix in place of stick_.
  EXPECT_NE(text.find("<Sync1>3:/music</Sync1>\r\r\n<Sync2>3:/backup</Sync2>"), std::string::npos) << text;

  SyncFileListStore loaded;
  ASSERT_TRUE(loaded.load(file_));
  // Three pairs load back: the default one plus the two added.
  ASSERT_EQ(loaded.GetCount(), 3);
  // The placeholder turns back into the stick's folder.
  EXPECT_EQ(loaded.pairAt(1)->getSync2(), stick_ + "/backup");
  EXPECT_TRUE(loaded.pairAt(1)->isAvailable());
  // The pair whose s1 names another stick loads but is not available.
  EXPECT_FALSE(loaded.pairAt(2)->isAvailable());
}

}  // namespace
