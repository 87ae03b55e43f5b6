// The engine halves of what the windows show: file-type icons, the busy
// cursor and display names.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/file_icons.h"
#include "core/location_kind.h"
#include "core/message_pump.h"
#include "core/wait_cursor.h"
#include "tests/test_support.h"

namespace {

TEST(FileIcons, OneImagePerContentType) {
  setMainThread();
  FileIconList icons;
  EXPECT_EQ(icons.getIconIndex("txt"), -1);
  std::vector<int> loaded;
  icons.init(
      [&](int index, const std::vector<std::string>& names) {
        EXPECT_FALSE(names.empty());
        loaded.push_back(index);
      },
      [](std::function<void()>) { ADD_FAILURE() << "nothing is posted from the main thread"; });
  const int text = icons.getIconIndex("txt");
  EXPECT_EQ(text, 0);
  EXPECT_EQ(icons.getIconIndex(".TXT"), text);
  EXPECT_EQ(icons.getIconIndex("Txt"), text);
  EXPECT_EQ(loaded, std::vector<int>{0});
  icons.release();
  EXPECT_EQ(icons.getIconIndex("txt"), -1);
}

// A worker asking for an icon gets its index at once; the image is loaded
// on the main thread only, into that place of the lists.
TEST(FileIcons, WorkersGetAnIndexAndTheMainThreadLoadsTheImage) {
  setMainThread();
  FileIconList icons;
  std::vector<std::pair<int, std::thread::id>> loads;
  std::vector<std::function<void()>> posted;
  std::mutex postedMutex;
  icons.init([&](int index, const std::vector<std::string>&) { loads.emplace_back(index, std::this_thread::get_id()); },
             [&](std::function<void()> call) {
               std::lock_guard lock(postedMutex);
               posted.push_back(std::move(call));
             });
  int text = -1, html = -1, textAgain = -1;
  std::thread worker([&] {
    text = icons.getIconIndex("txt");
    html = icons.getIconIndex("html");
    textAgain = icons.getIconIndex("TXT");
  });
  worker.join();
  EXPECT_EQ(text, 0);
  EXPECT_EQ(html, 1);
  EXPECT_EQ(textAgain, 0);
  EXPECT_TRUE(loads.empty());
  ASSERT_EQ(posted.size(), 2u);
  for (auto& call : posted) call();  // the main thread's event loop
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0], std::make_pair(0, std::this_thread::get_id()));
  EXPECT_EQ(loads[1], std::make_pair(1, std::this_thread::get_id()));

  // A load still on its way when the lists go is dropped.
  posted.clear();
  std::thread([&] { icons.getIconIndex("pdf"); }).join();
  icons.release();
  for (auto& call : posted) call();
  EXPECT_EQ(loads.size(), 2u);
}

TEST(WaitCursor, NestedCursorsRestoreOnce) {
  int shown = 0;
  int restored = 0;
  WaitCursor::setCursorControl([&] { ++shown; }, [&] { ++restored; });
  {
    WaitCursor outer;
    {
      WaitCursor inner;
    }
    EXPECT_EQ(restored, 0);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(restored, 1);
  WaitCursor::setCursorControl({}, {});
  WaitCursor nothingInstalled;
}

TEST(DisplayName, OfAPath) {
  testsupport::TempFolder folder;
  std::ofstream(folder / "report.txt") << "x";
  EXPECT_EQ(getShellDisplayName(folder / "report.txt"), "report.txt");
  EXPECT_FALSE(getShellDisplayName(folder / "missing"));
}

}  // namespace
