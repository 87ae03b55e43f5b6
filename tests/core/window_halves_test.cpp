// The engine halves of what the windows show: file-type icons, the busy
// cursor and display names.
#include <gtest/gtest.h>

#include <fstream>

#include "core/file_icons.h"
#include "core/location_kind.h"
#include "core/wait_cursor.h"
#include "tests/test_support.h"

namespace {

TEST(FileIcons, OneImagePerContentType) {
  FileIconList icons;
  EXPECT_EQ(icons.getIconIndex("txt"), -1);
  int added = 0;
  icons.init([&](const std::vector<std::string>& names) {
    EXPECT_FALSE(names.empty());
    return added++;
  });
  const int text = icons.getIconIndex("txt");
  EXPECT_GE(text, 0);
  EXPECT_EQ(icons.getIconIndex(".TXT"), text);
  EXPECT_EQ(icons.getIconIndex("Txt"), text);
  EXPECT_EQ(added, 1);
  icons.release();
  EXPECT_EQ(icons.getIconIndex("txt"), -1);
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
