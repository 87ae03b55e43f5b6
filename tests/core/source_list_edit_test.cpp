/*
 * Tests SourceListEdit, which loads the source list file into an editable copy, tracks whether
 * that copy differs from what was loaded, and on save merges only its own changes into the file as
 * it stands then. The fixture writes two local sources, docs indexed for all types and music not
 * indexed, and creates a third folder, other, that no record lists.
 */
#include "core/source_list_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/app_paths.h"
#include "core/volume_id.h"
#include "tests/core/list_file_test_support.h"
#include "tests/core/source_list_samples.h"
#include "tests/core/app_start_fixture.h"
#include "wlib/langstring.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readBytes;
using testsupport::sourceListPaths;

class SourceListEditTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
    ASSERT_TRUE(testsupport::writeTwoLocalSources(dir_));
  }
};

}  // namespace

TEST_F(SourceListEditTest, AddThenUndoLeavesTheFileAsItWas) {
  const std::string before = readBytes(getSourceListPath());
  SourceListEdit edit(getSourceListPath());
  EXPECT_FALSE(edit.isChanged());
  // shownPositions gives the positions of records not removed, here both records of the file.
  EXPECT_EQ(edit.shownPositions(), (std::vector<int>{0, 1}));
  ASSERT_TRUE(edit.addFolder(dir_ + "/other", getLocalIndexBase(), "Local"));
  EXPECT_TRUE(edit.isChanged());
  // The added folder takes position 2 with all file types and the id of its volume.
  DataSourceBase* added = edit.sourceAt(2);
  EXPECT_EQ(added->getFileTypes(), ".*");
  EXPECT_EQ(added->getId(), getVolumeId(dir_ + "/other"));
  // reload drops the unsaved addition and reads the file again, which the edit never wrote.
  edit.reload();
  EXPECT_FALSE(edit.isChanged());
  EXPECT_EQ(edit.list().GetCount(), 2);
  EXPECT_EQ(readBytes(getSourceListPath()), before);
}

TEST_F(SourceListEditTest, ListedFoldersAreRefusedDeletedOnesToo) {
  SourceListEdit edit(getSourceListPath());
  // A trailing slash still matches the listed docs folder, and a removed record still counts as
  // listed, so docs can't be added back before a save.
  EXPECT_FALSE(edit.addFolder(dir_ + "/docs/", getLocalIndexBase(), "Local"));
  edit.remove(0);
  EXPECT_TRUE(edit.shownPositions() == std::vector<int>{1});
  EXPECT_FALSE(edit.addFolder(dir_ + "/docs", getLocalIndexBase(), "Local"));
  // Changing record 1 to the folder it already has is refused; changing it to an unlisted folder
  // sets the new path and that volume's id.
  EXPECT_FALSE(edit.changeFolder(1, dir_ + "/music"));
  ASSERT_TRUE(edit.changeFolder(1, dir_ + "/other"));
  EXPECT_EQ(edit.sourceAt(1)->getPath(), dir_ + "/other");
  EXPECT_EQ(edit.sourceAt(1)->getId(), getVolumeId(dir_ + "/other"));
}

TEST_F(SourceListEditTest, SaveAppliesOnlyTheseChangesToTheFileAsItIsNow) {
  SourceListEdit edit(getSourceListPath());
  edit.remove(0);
  edit.setOtherExtensions(1, ".doc.PDF.");
  // Meanwhile the external-source wizard adds a medium to the file.
  ASSERT_TRUE(testsupport::addExternalSource());
  std::string error;
  ASSERT_TRUE(edit.save(&error)) << error;
  // The save removes docs and keeps the medium added meanwhile, so the file holds music followed
  // by the external source at /.
  EXPECT_EQ(sourceListPaths(), (std::vector<std::string>{dir_ + "/music", "/"}));
  DataSourceList file;
  file.load(getSourceListPath());
  // Giving music extensions also switched its indexing on.
  EXPECT_TRUE(file.sourceAt(0)->isIndexed());
  EXPECT_EQ(file.sourceAt(0)->getFileTypes(), ".doc.PDF.");
  EXPECT_FALSE(edit.isChanged());
}

TEST_F(SourceListEditTest, AFileGoneMeanwhileKeepsTheRecordsNotChanged) {
  SourceListEdit edit(getSourceListPath());
  edit.remove(0);
  // Another editor found the file damaged and set it aside.
  fs::rename(getSourceListPath(), getSourceListPath() + ".damaged");
  std::string error;
  ASSERT_TRUE(edit.save(&error)) << error;
  // With the file gone, the save writes the edited records by themselves.
  EXPECT_EQ(sourceListPaths(), std::vector<std::string>{dir_ + "/music"});
}

TEST_F(SourceListEditTest, ExtensionsOfAFolderNotIndexedIndexIt) {
  SourceListEdit edit(getSourceListPath());
  ASSERT_FALSE(edit.sourceAt(1)->isIndexed());
  // An empty extension text on an unindexed record indexes it with all types, and switching
  // indexing off again clears its types.
  edit.setOtherExtensions(1, "");
  EXPECT_TRUE(edit.sourceAt(1)->isIndexed());
  EXPECT_EQ(edit.sourceAt(1)->getFileTypes(), ".*");
  EXPECT_FALSE(edit.sourceAt(1)->hasOtherExtensions());
  edit.switchIndexing(1);
  EXPECT_FALSE(edit.sourceAt(1)->isIndexed());
  EXPECT_FALSE(edit.sourceAt(1)->hasFileTypes());
  // Back to how it was loaded: nothing to save.
  EXPECT_FALSE(edit.isChanged());
}

TEST_F(SourceListEditTest, AFailedSaveIsReportedAndKeepsTheChanges) {
  SourceListEdit edit(getSourceListPath());
  edit.remove(0);
  std::string error;
  {
    testsupport::NoRoomForFiles full;  // also for root, who writes into read-only folders
    EXPECT_FALSE(edit.save(&error));
  }
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(edit.isChanged());
  // The file on disk still holds both records.
  EXPECT_EQ(sourceListPaths().size(), 2u);
}

TEST_F(SourceListEditTest, IndexUpdateQuestionTexts) {
  // 23000 appears as 2:30 in the automatic case; the other two texts are checked only by the
  // language strings they start or end with.
  const std::string automatic = indexUpdateQuestion(true, 23000, true);
  EXPECT_NE(automatic.find("2:30"), std::string::npos) << automatic;
  const std::string changed = indexUpdateQuestion(false, 23000, true);
  EXPECT_EQ(changed.rfind(LangString().Get(295), 0), 0u) << changed;
  const std::string neither = indexUpdateQuestion(false, 0, false);
  const std::string last = LangString().Get(299);
  EXPECT_EQ(neither.substr(neither.size() - last.size()), last);
  EXPECT_EQ(neither.rfind(LangString().Get(300), 0), 0u);
}
