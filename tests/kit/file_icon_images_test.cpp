// The file-type icons of the results: each new content type's icon lands at
// the index theApp.fileIcons gives out, in both lists, also when a worker
// asked for it.
#include "kit/file_icon_images.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <wx/imaglist.h>

#include "core/brisvane_app.h"
#include "tests/kit/gui_test_support.h"

namespace {

class FileIconImagesTest : public ::testing::Test {
 protected:
  void SetUp() override { installFileIconImages(); }
  void TearDown() override {
    removeFileIconImages();
    settle();
  }
  static int count(bool large) { return fileIconImages(large)->GetImageCount(); }
};

TEST_F(FileIconImagesTest, EachContentTypeGetsItsIconInBothLists) {
  const int text = theApp.fileIcons.getIconIndex(".txt");
  const int png = theApp.fileIcons.getIconIndex("png");
  EXPECT_EQ(text, 0);
  EXPECT_EQ(png, 1);
  EXPECT_EQ(theApp.fileIcons.getIconIndex("TXT"), text);
  for (bool large : {false, true}) {
    EXPECT_EQ(count(large), 2) << large;
    EXPECT_EQ(fileIconImages(large)->GetSize().x, large ? 32 : 16);
  }
}

TEST_F(FileIconImagesTest, AWorkersRequestIsLoadedOnTheMainThread) {
  std::future<int> index = std::async(std::launch::async, [] { return theApp.fileIcons.getIconIndex("pdf"); });
  // The index comes at once; the image follows on the main thread.
  ASSERT_EQ(index.get(), 0);
  EXPECT_TRUE(pumpUntil([] { return count(false) == 1 && count(true) == 1; }));
}

TEST_F(FileIconImagesTest, GoneListsGiveNoIndex) {
  removeFileIconImages();
  EXPECT_EQ(fileIconImages(false), nullptr);
  EXPECT_EQ(theApp.fileIcons.getIconIndex("txt"), -1);
}

}  // namespace
