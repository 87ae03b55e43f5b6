/*
 * Tests saving and loading the fixed-selection list file through a ListFileKeeper. A tree of
 * folders and leaves goes out through saveFixedSelectionFile and back through
 * loadFixedSelectionFile, which falls back to an empty tree under the given root name when the
 * file can't be used. The fixture lays out two removable volumes and some files under dir_, and
 * boxes_ records what the user was told, so each test checks both. Paths on the program's own
 * device are stored with a device prefix instead of the mount point.
 */
#include "core/fixed_selection_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/list_file_keeper.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/box_recorder.h"
#include "tests/core/list_file_test_support.h"
#include "tests/core/list_tree_text.h"

namespace {

using testsupport::readBytes;
using testsupport::withoutStamp;
using testsupport::writeBytes;

// Names the leaf after the part of the path that fixedSelectionName keeps, matching the Name
// attributes the save writes.
FixedSelectionNode fileNode(const std::string& path, bool external, const std::string& label = {},
                            const std::string& description = {}) {
  const std::string name = fixedSelectionName(path);
  return FixedSelectionNode::leaf(name, FixedSelectionItem(name, path, description, label, external));
}

// Renders a tree one item per entry as name=path, with ! for external items and the disk label in
// brackets; descriptions are left out, so they are checked on their own.
std::string describe(const std::vector<FixedSelectionNode>& nodes) {
  return testsupport::treeText(nodes, [](const FixedSelectionNode& node) {
    const FixedSelectionItem& item = *node.record;
    std::string text = item.getName() + "=" + item.getPath();
    if (item.isExternal()) text += '!';
    if (!item.getDiskLabel().empty()) text.append(1, '[').append(item.getDiskLabel()).append(1, ']');
    return text;
  });
}

class FixedSelectionFile : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    // Lists stick_ and card_ as removable volumes with their own labels, and creates the folders
    // and files the tests' items point at, so the loader finds them on disk.
    std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                     << card_ << "\tremovable\tCARD\t0000-0001\tvfat\n";
    for (const std::string& folder : {dir_ + "/home/docs", stick_ + "/docs", card_ + "/photos"})
      std::filesystem::create_directories(folder);
    for (const std::string& file : {dir_ + "/home/a.txt", stick_ + "/docs/b.txt"}) std::ofstream(file) << "x";
  }
  const std::string card_ = dir_ + "/CARD";
  const std::string file_ = dir_ + "/FixedSel.xml";
  testsupport::BoxRecorder boxes_;
};

TEST_F(FixedSelectionFile, WritesTheDocumentedLayoutByteForByteAndReadsItBack) {
  // In a portable start stick_ is the program's own device, so b.txt is written as 3:/docs/b.txt,
  // while the card's path stays whole.
  ASSERT_TRUE(startPortable());
  std::vector<FixedSelectionNode> items = defaultListTree<FixedSelectionItem>("Fixed selections");
  items[0].children.push_back(fileNode(dir_ + "/home/a.txt", false));
  items[0].children.push_back(fileNode(stick_ + "/docs/b.txt", true));
  FixedSelectionNode work = FixedSelectionNode::folder("Work & play");
  work.children.push_back(fileNode(dir_ + "/home/docs", false, "", "kept <as is>"));
  work.children.push_back(fileNode(card_ + "/photos", true, "Holiday card"));
  items[0].children.push_back(std::move(work));
  items.push_back(FixedSelectionNode::folder("Empty"));

  ListFileKeeper keeper(kFixedSelectionRoot);
  EXPECT_FALSE(keeper.load(file_));
  ASSERT_TRUE(saveFixedSelectionFile(keeper, items));
  // Compared after withoutStamp, hence the dashes in Mod and Ver. Names come from the paths, & and
  // <> are escaped, empty DiskLabel and Description elements are left out, and a folder without
  // children is written self-closing.
  EXPECT_EQ(withoutStamp(readBytes(file_)),
            "<?xml version=\"1.0\"?>\r\n"
            "<FixedSelection Mod=\"-\" Ver=\"-\">\r\r\n"
            "<Folder Name=\"Fixed selections\">\r\r\n"
            "<File Name=\"a.txt\">\r\r\n<Path>" + dir_ + "/home/a.txt</Path>\r\r\n<External>N</External>\r\r\n</File>\r\r\n"
            "<File Name=\"b.txt\">\r\r\n<Path>3:/docs/b.txt</Path>\r\r\n<External>Y</External>\r\r\n</File>\r\r\n"
            "<Folder Name=\"Work &amp; play\">\r\r\n"
            "<File Name=\"docs\">\r\r\n<Path>" + dir_ + "/home/docs</Path>\r\r\n"
            "<Description>kept &lt;as is&gt;</Description>\r\r\n<External>N</External>\r\r\n</File>\r\r\n"
            "<File Name=\"photos\">\r\r\n<Path>" + card_ + "/photos</Path>\r\r\n"
            "<DiskLabel>Holiday card</DiskLabel>\r\r\n<External>Y</External>\r\r\n</File>\r\r\n"
            "</Folder>\r\r\n"
            "</Folder>\r\r\n"
            "<Folder Name=\"Empty\"/>\r\r\n"
            "</FixedSelection>\r\r\n\r\n");
  EXPECT_TRUE(boxes_.texts.empty());

  ListFileKeeper again(kFixedSelectionRoot);
  const std::vector<FixedSelectionNode> read = loadFixedSelectionFile(again, file_, "Fixed selections");
  EXPECT_EQ(describe(read), describe(items));
  EXPECT_EQ(read[0].children[2].children[0].record->getDescription(), "kept <as is>");
  EXPECT_TRUE(boxes_.texts.empty());

  // The pictures: the program's own device, external media, a folder, a file.
  EXPECT_EQ(fixedSelectionImages(*read[0].children[1].record), (TreeItemImages{21, 20}));
  EXPECT_EQ(fixedSelectionImages(*read[0].children[2].children[1].record), (TreeItemImages{13, 12}));
  EXPECT_EQ(fixedSelectionImages(*read[0].children[2].children[0].record), (TreeItemImages{15, 14}));
  EXPECT_EQ(fixedSelectionImages(*read[0].children[0].record), (TreeItemImages{11, 10}));
}

TEST_F(FixedSelectionFile, TheOwnDeviceFollowsItsMountPoint) {
  // Written while the stick was mounted at one place, read while it is at
  // another: the item names the same file there.
  writeBytes(file_, "<FixedSelection><Folder Name=\"x\"><File Name=\"b.txt\"><Path>3:/docs/b.txt</Path>"
                    "<External>Y</External></File></Folder></FixedSelection>");
  // The file exists before the start, so the 3: prefix is resolved against where the volumes file
  // puts the stick at load time.
  ASSERT_TRUE(startPortable());
  ListFileKeeper keeper(kFixedSelectionRoot);
  const auto read = loadFixedSelectionFile(keeper, file_, "Fixed selections");
  EXPECT_EQ(describe(read), "x(b.txt=" + stick_ + "/docs/b.txt!)");
  EXPECT_TRUE(isOnProgramDevice(read[0].children[0].record->getPath()));
  EXPECT_FALSE(isOnProgramDevice(dir_ + "/home/a.txt"));
}

TEST_F(FixedSelectionFile, ReadsWhatItCanAndSetsAsideWhatItCannot) {
  ASSERT_TRUE(startInstalled());
  const std::string gone = dir_ + "/home/gone.txt";            // its folder is there
  const std::string unmounted = dir_ + "/USBDISK/docs/c.txt";  // its disk is not mounted
  const std::string mountPoint = dir_ + "/mnt/data/d.txt";      // only the empty mount point is there
  std::filesystem::create_directories(dir_ + "/mnt/data");
  std::string longPath = dir_ + "/home/docs";  // longer than the old 2099-character cut
  // Eleven 200-character parts push the path past 2200 characters, and the item must still load
  // whole.
  for (int i = 0; i < 11; ++i) longPath += "/" + std::string(200, 'l');
  std::filesystem::create_directories(longPath);
  const auto file = [](const std::string& name, const std::string& children) {
    return "<File Name=\"" + name + "\">" + children + "</File>";
  };
  std::string utf16;
  // Each ASCII byte followed by a zero byte: little-endian 16-bit text with no byte-order mark,
  // which the loader sets aside.
  for (char c : std::string("<FixedSelection><Folder Name=\"x\"/></FixedSelection>")) utf16 += std::string{c, '\0'};
  // Each case gives the file bytes, the tree expected back and whether the file must be set aside.
  // In the first, lowercase y doesn't mark an item external, an inner File element renames the
  // item, a non-external item whose file is gone while its folder remains is dropped, gone-ext
  // stays because it is external, items on an unmounted disk or under an empty mount point stay,
  // and an item without a Path is dropped.
  const struct {
    const char* name;
    std::string bytes;
    std::string tree;
    bool setAside;
  } cases[] = {
      {"flags and names",
       "<FixedSelection><Folder Name=\"root\">" +
           file("a", "<Path>" + dir_ + "/home/a.txt</Path><External>y</External>") +
           file("old", "<File>new</File><Path>" + dir_ + "/home/a.txt</Path><External>N</External>") +
           file("gone", "<Path>" + gone + "</Path><External>y</External>") +
           file("gone-ext", "<Path>" + gone + "</Path><External>Y</External>") +
           file("unmounted", "<Path>" + unmounted + "</Path><External>N</External>") +
           file("mountpoint", "<Path>" + mountPoint + "</Path><External>N</External>") +
           file("long", "<Path>" + longPath + "</Path>") + file("nopath", "<External>N</External>") +
           "</Folder><Folder Name=\"second\"/></FixedSelection>",
       "root(a=" + dir_ + "/home/a.txt new=" + dir_ + "/home/a.txt gone-ext=" + gone + "! unmounted=" + unmounted +
           " mountpoint=" + mountPoint + " long=" + longPath + ") second()",
       false},
      // An 8 MB name in a damaged or hostile file would freeze the window
      // while the tree lays it out: names as long as a path, and labels as
      // a pasted line, at most.
      {"names too long",
       "<FixedSelection><Folder Name=\"" + std::string(8 << 20, 'f') + "\">" +
           file(std::string(2098, 'n') + "\xC3\xA9" + "tail",  // é straddles byte 2099
                "<Path>" + dir_ + "/home/a.txt</Path><DiskLabel>" + std::string(1500, 'd') +
                    "</DiskLabel><External>N</External>") +
           "</Folder></FixedSelection>",
       std::string(2099, 'f') + "(" + std::string(2098, 'n') + "=" + dir_ + "/home/a.txt[" + std::string(1023, 'd') +
           "])",
       false},
      {"16-bit text", utf16, "Fixed selections()", true},
      {"truncated", "<FixedSelection><Folder Name=\"x\"><File Name=\"a\"><Path>/a</Pa", "Fixed selections()", true},
      {"another root", "<ActiveFolders><Folder Name=\"x\"/></ActiveFolders>", "Fixed selections()", true},
  };
  // In the long-name case the folder name is cut to 2099 bytes, the file name to 2098 because
  // cutting at 2099 would split the é, so it goes whole, and the disk label to 1023; the remaining
  // cases are unreadable and fall back to an empty Fixed selections root.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh lists folder per case keeps set-aside copies of one case from meeting the next.
    std::filesystem::remove_all(dir_ + "/lists");
    std::filesystem::create_directories(dir_ + "/lists");
    const std::string path = dir_ + "/lists/FixedSel.xml";
    writeBytes(path, c.bytes);
    boxes_.texts.clear();
    ListFileKeeper keeper(kFixedSelectionRoot);
    EXPECT_EQ(describe(loadFixedSelectionFile(keeper, path, "Fixed selections")), c.tree);
    if (!c.setAside) {
      EXPECT_TRUE(boxes_.texts.empty());
      continue;
    }
    testsupport::expectSetAside(dir_ + "/lists", "FixedSel.xml", c.bytes, boxes_.texts, "Fixed selections");
  }
}

TEST_F(FixedSelectionFile, AFileThatCannotBeReadIsLeftAloneAndAFailedWriteIsTold) {
  ASSERT_TRUE(startInstalled());
  // A folder where the file should be: it can't be read, and stays.
  std::filesystem::create_directories(file_);
  ListFileKeeper keeper(kFixedSelectionRoot);
  // The load fails, falls back to the default root, and tells the user with one box naming the
  // path.
  EXPECT_EQ(describe(loadFixedSelectionFile(keeper, file_, "Fixed selections")), "Fixed selections()");
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find(file_), std::string::npos);
  // Nothing read means nothing may be written: the save fails with no further box and the folder
  // is left in place.
  EXPECT_FALSE(keeper.isSavable());
  EXPECT_FALSE(saveFixedSelectionFile(keeper, defaultListTree<FixedSelectionItem>("x")));
  EXPECT_EQ(boxes_.texts.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(file_));

  // A file whose folder is gone when it is written.
  boxes_.texts.clear();
  const std::string lost = dir_ + "/lists/FixedSel.xml";
  ListFileKeeper other(kFixedSelectionRoot);
  std::filesystem::create_directories(dir_ + "/lists");
  writeBytes(lost, "<FixedSelection><Folder Name=\"mine\"/></FixedSelection>");
  const auto items = loadFixedSelectionFile(other, lost, "Fixed selections");
  // Removing the folder after a good load makes the save fail, and that failure is told with the
  // path.
  std::filesystem::remove_all(dir_ + "/lists");
  EXPECT_FALSE(saveFixedSelectionFile(other, items));
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find(lost), std::string::npos);
}

// The name is what follows the last / or :, or the whole path when nothing follows.
TEST(FixedSelectionName, TakesWhatFollowsTheLastSeparator) {
  EXPECT_EQ(fixedSelectionName("/home/u/a.txt"), "a.txt");
  EXPECT_EQ(fixedSelectionName("3:docs"), "docs");
  EXPECT_EQ(fixedSelectionName("plain"), "plain");
  EXPECT_EQ(fixedSelectionName("/home/u/"), "/home/u/");
}

}  // namespace
