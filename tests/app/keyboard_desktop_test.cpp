// The program's windows by the keys alone and at every size, on a desktop
// with a window manager: Tab goes round every dialog and back (no control
// holds the keys, each stop shows where they are), the results menu opens
// from the keyboard and Delete asks to delete, the resizable dialogs resize
// by their edges and by the window manager down to their least size, and
// Enter searches for two letters.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/app/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;

// Pictures of the skin: the main window's information button and the
// advanced panel's opener.
constexpr int kInfoPicture = 389;

// The least sizes of the resizable dialogs.
constexpr int kLocalSourcesMinWidth = 550, kSyncMinWidth = 765, kExternalMinWidth = 765, kDialogMinHeight = 220;

class KeyboardDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    // A still screen between two keys: no blinking caret, no fading.
    fs::create_directories(home_ + "/.config/gtk-3.0");
    std::ofstream(home_ + "/.config/gtk-3.0/settings.ini")
        << "[Settings]\ngtk-cursor-blink = false\ngtk-enable-animations = false\n";
  }

  // A local index of `docs_`, as a full build leaves it.
  void putIndexOfDocuments() {
    fs::create_directories(docs_);
    for (int i = 1; i <= 3; ++i) std::ofstream(docs_ + "/note" + std::to_string(i) + ".txt") << "a note about tea\n";
    std::ofstream(docs_ + "/ab.txt") << "ab is short\n";
    buildLocalIndexOf(docs_);
  }

  // The window's pixels once they have stopped changing: the same on
  // several looks in a row (a repaint may come in pieces).
  std::vector<std::uint32_t> stillPicture(const ScreenRect& rect) {
    constexpr int kSameLooks = 5;
    std::vector<std::uint32_t> last = view_.pixels(rect);
    int same = 0;
    testdesktop::waitFor(
        [&] {
          std::vector<std::uint32_t> now = view_.pixels(rect);
          same = now == last ? same + 1 : 0;
          last = std::move(now);
          return same >= kSameLooks;
        },
        60s);
    return last;
  }
  // Presses a key and returns the window's picture once it has changed
  // and settled; empty when nothing changed.
  std::vector<std::uint32_t> pressAndWatch(const ScreenRect& rect, const std::vector<std::uint32_t>& before,
                                           const std::string& key, bool shifted = false) {
    if (shifted) {
      view_.pressKeyWith("Shift_L", key);
    } else {
      view_.pressKey(key);
    }
    if (!testdesktop::waitFor([&] { return view_.pixels(rect) != before; }, 30s)) return {};
    return stillPicture(rect);
  }

  // Walks the window's Tab stops from where the keys are now: forward
  // until the first picture shows again, then back with Shift+Tab through
  // the same pictures in the other order. Every stop must show that it has
  // the keys (the picture changes); the number of stops is returned, 0 on
  // a failure (added to the test).
  int tabRound(const ShownWindow& window, int most = 40) { return tabRound(window.rect, most); }
  // The same within `rect` (a part of a window whose other parts change by
  // themselves).
  int tabRound(const ScreenRect& rect, int most) {
    // The pointer off the window: no tip, no lit button.
    view_.moveTo(0, view_.screen().height - 1);
    std::vector<std::vector<std::uint32_t>> stops{stillPicture(rect)};
    for (int step = 1; step <= most; ++step) {
      const std::vector<std::uint32_t> next = pressAndWatch(rect, stops.back(), "Tab");
      if (next.empty()) {
        ADD_FAILURE() << "Tab " << step << " showed no change: the keys are held or their place does not show";
        return 0;
      }
      if (next == stops.front()) break;
      if (step == most) {
        ADD_FAILURE() << "Tab never came back to the first stop";
        return 0;
      }
      stops.push_back(next);
    }
    for (std::size_t back = stops.size(); back-- > 0;) {
      const std::vector<std::uint32_t> previous = pressAndWatch(rect, back + 1 == stops.size() ? stops.front() : stops[back + 1], "Tab", true);
      if (previous != stops[back]) {
        ADD_FAILURE() << "Shift+Tab from stop " << (back + 1) % stops.size() << " did not go back to stop " << back;
        return 0;
      }
    }
    return static_cast<int>(stops.size());
  }

  // The window that `open` brings up over the windows that show now.
  template <class Open>
  std::optional<ShownWindow> openWindow(Open open) {
    const std::vector<ShownWindow> before = view_.shownWindowsOf(pid());
    open();
    return waitForNewWindow(pid(), before);
  }
  std::optional<ShownWindow> openSourcesPopup() {
    return openWindow([&] { ASSERT_TRUE(clickPicture(*main_, picture::SourcesMenu)); });
  }
  // The local-source editor by the keys, from the sources popup's first
  // button, once it has the keys.
  std::optional<ShownWindow> openLocalSourceEditor() {
    const auto popup = openSourcesPopup();
    if (!popup || !waitForKeys(*popup)) return std::nullopt;
    const auto editor = openWindow([&] { view_.pressKey("space"); });
    if (!editor || !waitForKeys(*editor)) return std::nullopt;
    return editor;
  }

  // Drags the window's bottom-right corner by (dx, dy) with the pointer and
  // waits until its size has changed; the window as it is then.
  std::optional<ShownWindow> dragCorner(const ShownWindow& window, int dx, int dy, bool byWindowManager = false) {
    const int x = window.rect.x + window.rect.width - 2, y = window.rect.y + window.rect.height - 2;
    if (byWindowManager) {
      // openbox: Alt and the right button drag the nearest corner.
      const int fromX = window.rect.x + window.rect.width - 20, fromY = window.rect.y + window.rect.height - 20;
      view_.drag(fromX, fromY, fromX + dx, fromY + dy, 3, "Alt_L");
    } else {
      view_.drag(x, y, x + dx, y + dy);
    }
    std::optional<ShownWindow> now;
    testdesktop::waitFor(
        [&] {
          now = view_.window(pid(), window.id);
          return now && (now->rect.width != window.rect.width || now->rect.height != window.rect.height);
        },
        30s);
    // The last moves may still be on their way: the size is taken once it
    // holds on several looks in a row.
    int same = 0;
    testdesktop::waitFor(
        [&] {
          const auto later = view_.window(pid(), window.id);
          same = later && now && later->rect == now->rect ? same + 1 : 0;
          now = later;
          return same >= 10;
        },
        30s);
    return now;
  }

  // Where a text box with the keys shows in `rect`: the box of the
  // toolkit's focus ring colour; empty when no text box has them.
  std::optional<ScreenRect> focusRing(const ScreenRect& rect, const std::vector<std::uint32_t>& picture) {
    constexpr std::uint32_t kRing = 0x3584E4;
    int left = rect.width, top = rect.height, right = -1, bottom = -1;
    for (int y = 0; y < rect.height; ++y)
      for (int x = 0; x < rect.width; ++x) {
        if ((picture[static_cast<std::size_t>(y * rect.width + x)] & 0xFFFFFF) != kRing) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    if (right < 0) return std::nullopt;
    return ScreenRect{rect.x + left, rect.y + top, right - left + 1, bottom - top + 1};
  }

  const std::string docs_ = dir_ + "/docs";
};

// Every dialog named: opened from the keyboard where it can be, Enter
// does not close it, and Tab goes round it and back.
TEST_F(KeyboardDesktopTest, TabGoesRoundEveryDialogAndBack) {
  putIndexOfDocuments();
  startProgram();

  // The sources popup: the keys start on its first button.
  const auto popup = openSourcesPopup();
  ASSERT_TRUE(popup) << "no sources popup";
  ASSERT_TRUE(waitForKeys(*popup));
  EXPECT_GE(tabRound(*popup), 6) << "the sources popup";

  // Space on its first button: the local-source editor, the keys in its
  // grid; Enter leaves it open.
  const auto editor = openWindow([&] { view_.pressKey("space"); });
  ASSERT_TRUE(editor) << "no local-source editor";
  ASSERT_TRUE(waitForKeys(*editor));
  const auto editorStart = stillPicture(editor->rect);
  view_.pressKey("Return");
  EXPECT_FALSE(pressAndWatch(editor->rect, editorStart, "Tab").empty());
  ASSERT_TRUE(view_.window(pid(), editor->id)) << "Enter closed the editor";
  EXPECT_GE(tabRound(*editor), 4) << "the local-source editor";

  // The file-type chooser from the grid's file-type cell: the arrows to
  // the cell, Space. The Space that
  // opened it comes up in the chooser and presses nothing there; Tab goes
  // round it, its grid framing the focus cell.
  // The round began on the stop after the grid: Shift+Tab goes back to it.
  const auto chooser = openWindow([&] {
    view_.pressKeyWith("Shift_L", "Tab");
    for (int i = 0; i < 3; ++i) view_.pressKey("Right");
    view_.pressKey("space");
  });
  ASSERT_TRUE(chooser) << "no file-type chooser from Space";
  ASSERT_TRUE(waitForKeys(*chooser));
  EXPECT_GE(tabRound(*chooser), 4) << "the file-type chooser: grid, Select All, Select None, close box";
  ASSERT_TRUE(view_.window(pid(), chooser->id)) << "the chooser closed";
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), chooser->id));
  ASSERT_TRUE(waitForKeys(*editor));
  // Enter on the cell opens it as well.
  const auto chooserAgain = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(chooserAgain) << "no file-type chooser from Enter";
  ASSERT_TRUE(waitForKeys(*chooserAgain));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), chooserAgain->id));
  ASSERT_TRUE(waitForKeys(*editor));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), editor->id)) << "Escape did not close the editor";
  // The popup that opened it is still there: Escape closes it too.
  ASSERT_TRUE(waitForKeys(*popup));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), popup->id));

  // External sources, from the popup's third button.
  const auto popupAgain = openSourcesPopup();
  ASSERT_TRUE(popupAgain);
  ASSERT_TRUE(waitForKeys(*popupAgain));
  const auto external = openWindow([&] {
    view_.pressKey("Tab");
    view_.pressKey("Tab");
    view_.pressKey("space");
  });
  ASSERT_TRUE(external) << "no External sources";
  ASSERT_TRUE(waitForKeys(*external));
  EXPECT_GE(tabRound(*external), 3) << "External sources";
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), external->id));
  ASSERT_TRUE(waitForKeys(*popupAgain));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), popupAgain->id));

  // Synchronise folders, without pairs: the keys start on Add, and reach
  // every button.
  const auto sync = openWindow([&] { ASSERT_TRUE(clickPicture(*main_, picture::SyncPairs)); });
  ASSERT_TRUE(sync) << "no Synchronise folders";
  ASSERT_TRUE(waitForKeys(*sync));
  EXPECT_GE(tabRound(*sync), 7) << "Synchronise folders";
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), sync->id));

  // Information: its four lines about the build are no stops.
  const auto info = openWindow([&] { ASSERT_TRUE(clickPicture(*main_, kInfoPicture)); });
  ASSERT_TRUE(info) << "no Information";
  ASSERT_TRUE(waitForKeys(*info));
  EXPECT_EQ(tabRound(*info), 6) << "Information: close box, four pages, the automatic update";
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), info->id));
}

// The results by the keys: Enter searches for two letters, the menu key
// and Shift+F10 open the results menu on the selected row, Delete asks
// before it deletes, and Tab leaves the grid.
TEST_F(KeyboardDesktopTest, TheResultsTakeTheKeysOfAFileManager) {
  putIndexOfDocuments();
  startProgram();
  ASSERT_TRUE(waitForKeys(*main_));
  // The results show on the grid's right part: the words box has the keys
  // at the start.
  const ScreenRect grid{main_->rect.x + 330, main_->rect.y + 70, main_->rect.width - 350, 200};
  stillPicture(grid);
  // Into the words box, as a user starts.
  view_.click(main_->rect.x + 140, main_->rect.y + 130);
  view_.type("ab");
  view_.pressKey("Return");
  // The row shows once the found word's highlight does.
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s))
      << "Enter found nothing for two letters";
  const auto found = stillPicture(grid);

  // A click on the row, then the menu key: the results menu.
  view_.click(grid.x + 100, grid.y + 15);
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.pixels(grid) != found; }, 60s)) << "the row was not selected";
  stillPicture(grid);
  view_.pressKey("Menu");
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 60s)) << "the menu key opened no menu";
  view_.pressKey("Escape");
  ASSERT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));
  view_.pressKeyWith("Shift_L", "F10");
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 60s)) << "Shift+F10 opened no menu";
  view_.pressKey("Escape");
  ASSERT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));

  // Delete asks for the row the keys are on; No keeps the file.
  view_.pressKeyWith("Control_L", "Home");
  const auto question = openWindow([&] { view_.pressKey("Delete"); });
  ASSERT_TRUE(question) << "Delete asked nothing";
  ASSERT_TRUE(waitForKeys(*question));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), question->id));
  EXPECT_TRUE(fs::exists(docs_ + "/ab.txt"));

  // Tab leaves the grid, which has the keys again once the question has
  // gone: its row loses the focus frame.
  ASSERT_TRUE(waitForKeys(*main_));
  view_.moveTo(0, view_.screen().height - 1);
  const auto inGrid = stillPicture(grid);
  view_.pressKey("Tab");
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.pixels(grid) != inGrid; }, 60s)) << "Tab stayed in the grid";
}

// The results list, empty at the start, is a Tab stop once a search has
// filled it: Tab from the words box reaches it, and its current row shows
// the focus frame.
TEST_F(KeyboardDesktopTest, TabFromTheWordsBoxReachesTheResultsOfTheFirstSearch) {
  putIndexOfDocuments();
  startProgram();
  ASSERT_TRUE(waitForKeys(*main_));
  const ScreenRect grid{main_->rect.x + 330, main_->rect.y + 70, main_->rect.width - 350, 200};
  view_.click(main_->rect.x + 140, main_->rect.y + 130);
  view_.type("ab");
  view_.pressKey("Return");
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s))
      << "Enter found nothing";
  view_.moveTo(0, view_.screen().height - 1);  // no tip over the list
  // The list at each stop. It has the keys at the stop where the frame of
  // its current cell shows and goes again at the next Tab (leaving the
  // words box changes the rows' look for good: that is no stop).
  std::vector<std::vector<std::uint32_t>> lists{stillPicture(grid)};
  std::vector<std::uint32_t> window = stillPicture(main_->rect);
  bool reached = false;
  for (int step = 0; step < 30 && !reached; ++step) {
    window = pressAndWatch(main_->rect, window, "Tab");
    ASSERT_FALSE(window.empty()) << "Tab " << step + 1 << " showed no change";
    lists.push_back(view_.pixels(grid));
    const std::size_t n = lists.size();
    reached = n >= 3 && lists[n - 2] != lists[n - 3] && lists[n - 1] == lists[n - 3];
  }
  EXPECT_TRUE(reached) << "Tab went round the window without reaching the results";
}

// The end signal while the box that refuses a chosen folder is open: the
// box goes, no chooser opens again, and the program ends in order.
TEST_F(KeyboardDesktopTest, TheEndSignalOverARefusedFolderEndsTheProgram) {
  putIndexOfDocuments();
  // The chooser of "Add a folder" opens in the documents folder, which
  // goes away while it shows: the choice is refused.
  const std::string gone = home_ + "/gone";
  fs::create_directories(gone);
  fs::create_directories(home_ + "/.config");
  std::ofstream(home_ + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n";
  startProgram();
  ASSERT_TRUE(openLocalSourceEditor()) << "no local-source editor";
  view_.pressKey("Tab");  // "Add a folder"
  const auto chooser = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(chooser) << "no folder chooser";
  ASSERT_TRUE(waitForKeys(*chooser));
  fs::remove(gone);
  const auto refusal = openWindow([&] { view_.pressKeyWith("Alt_L", "o"); });  // Open
  ASSERT_TRUE(refusal) << "the vanished folder was not refused";

  ::kill(pid(), SIGTERM);
  EXPECT_EQ(waitForCleanEnd(*program_), 0) << "the program did not end";
  EXPECT_EQ(programErrors().find("did not finish in time"), std::string::npos) << "the watchdog ended the program";
}

// The three resizable dialogs: their bottom-right corner dragged far in
// stops at their least size, dragged out it grows; the window manager's own
// resize (openbox: Alt and the right button) works on them too.
TEST_F(KeyboardDesktopTest, TheResizableWindowsResizeByTheirEdgesAndByTheWindowManager) {
  putIndexOfDocuments();
  startProgram();
  struct Case {
    const char* name;
    int leastWidth, leastHeight;
    std::function<std::optional<ShownWindow>()> open;
  };
  const Case cases[] = {
      {"the local-source editor", kLocalSourcesMinWidth, kDialogMinHeight,
       [&] {
         const auto popup = openSourcesPopup();
         if (!popup || !waitForKeys(*popup)) return std::optional<ShownWindow>();
         return openWindow([&] { view_.pressKey("space"); });
       }},
      {"External sources", kExternalMinWidth, kDialogMinHeight,
       [&] {
         const auto popup = openSourcesPopup();
         if (!popup || !waitForKeys(*popup)) return std::optional<ShownWindow>();
         return openWindow([&] {
           view_.pressKey("Tab");
           view_.pressKey("Tab");
           view_.pressKey("space");
         });
       }},
      {"Synchronise folders", kSyncMinWidth, kDialogMinHeight,
       [&] { return openWindow([&] { ASSERT_TRUE(clickPicture(*main_, picture::SyncPairs)); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dialog = c.open();
    ASSERT_TRUE(dialog) << "it did not open";
    ASSERT_TRUE(waitForKeys(*dialog));
    // Dragged far in (again, as a hand would, where a busy desktop left it
    // short of the pointer), it stops at its least size.
    auto least = dragCorner(*dialog, -2000, -2000);
    for (int again = 0; again < 3 && least && least->rect.width != c.leastWidth; ++again)
      least = dragCorner(*least, -2000, -2000);
    ASSERT_TRUE(least);
    EXPECT_EQ(least->rect.width, c.leastWidth);
    EXPECT_EQ(least->rect.height, c.leastHeight);
    const auto wider = dragCorner(*least, 150, 100);
    ASSERT_TRUE(wider);
    EXPECT_GT(wider->rect.width, c.leastWidth);
    EXPECT_GT(wider->rect.height, c.leastHeight);
    if (&c == &cases[0]) {
      const auto byManager = dragCorner(*wider, 60, 40, true);
      ASSERT_TRUE(byManager) << "the window manager did not resize it";
      EXPECT_GT(byManager->rect.width, wider->rect.width);
    }
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), dialog->id));
    // A dialog opened from the sources popup leaves the popup open.
    for (const ShownWindow& left : view_.shownWindowsOf(pid())) {
      if (left.id == main_->id || left.rect.width <= 100) continue;
      ASSERT_TRUE(waitForKeys(left));
      view_.pressKey("Escape");
      ASSERT_TRUE(waitUntilNotShown(pid(), left.id));
    }
  }
}

// On a small screen, 1024 x 600 less a 30-pixel panel (a work area of
// 1024 x 570), the main window and the file-type chooser, both taller than
// that at their own sizes, open within the work area; the chooser's close
// box, buttons and grid show there, Tab goes round them, and its close box
// closes it.
TEST_F(KeyboardDesktopTest, OnASmallScreenTheWindowsFitTheWorkAreaWithEveryControlReachable) {
  const ScreenRect area{0, 0, 1024, 570};
  std::string why;
  ASSERT_TRUE(desktop_.reserveEdges(view_.screen().width - area.width, view_.screen().height - area.height, &why))
      << why;
  putIndexOfDocuments();
  startProgram();
  const auto inside = [&](const ScreenRect& r) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
  };
  // The window as it settles (the toolkit may size it once more as it maps).
  const auto settledInside = [&](Window id) {
    std::optional<ShownWindow> now;
    const bool fits = testdesktop::waitFor([&] { return (now = view_.window(pid(), id)) && inside(now->rect); }, 60s);
    if (!fits && now) ADD_FAILURE() << now->rect.x << "," << now->rect.y << " " << now->rect.width << "x" << now->rect.height;
    return fits ? now : std::nullopt;
  };
  const auto main = settledInside(main_->id);
  ASSERT_TRUE(main) << "the main window runs out of the work area";
  main_ = main;

  const auto popup = openSourcesPopup();
  ASSERT_TRUE(popup) << "no sources popup";
  ASSERT_TRUE(waitForKeys(*popup));
  const auto editor = openWindow([&] { view_.pressKey("space"); });
  ASSERT_TRUE(editor) << "no local-source editor";
  ASSERT_TRUE(waitForKeys(*editor));
  ASSERT_TRUE(settledInside(editor->id)) << "the local-source editor runs out of the work area";
  // The keys start in the editor's grid: the arrows to the file-type cell.
  const auto opened = openWindow([&] {
    for (int i = 0; i < 3; ++i) view_.pressKey("Right");
    view_.pressKey("space");
  });
  ASSERT_TRUE(opened) << "no file-type chooser";
  const auto chooser = settledInside(opened->id);
  ASSERT_TRUE(chooser) << "the file-type chooser runs out of the work area";
  ASSERT_TRUE(waitForKeys(*chooser));
  // Its close box and both buttons under the grid show on the screen.
  constexpr int kSelectAll = 609, kSelectNone = 608;
  for (int id : {picture::CloseBox, kSelectAll, kSelectNone})
    EXPECT_FALSE(waitForPicture(*chooser, id).empty()) << "picture " << id << " does not show";
  // The notice the program shows as it starts, at the work area's
  // bottom-right corner, lies over the chooser for a while on a busy
  // machine: a notification window that no window manager manages, not one
  // of the program's managed windows. Tab goes round once nothing is over
  // the chooser.
  const auto covered = [&] {
    const ScreenRect c = chooser->rect;
    const auto over = [&](const ScreenRect& r) {
      return r.x < c.x + c.width && c.x < r.x + r.width && r.y < c.y + c.height && c.y < r.y + r.height;
    };
    if (const auto notice = view_.shownNotification(); notice && over(*notice)) return true;
    for (const ShownWindow& w : view_.shownWindowsOf(pid())) {
      if (w.id == chooser->id || w.id == main_->id || w.id == popup->id || w.id == editor->id) continue;
      if (over(w.rect)) return true;
    }
    return false;
  };
  ASSERT_TRUE(testdesktop::waitFor([&] { return !covered(); }, 60s)) << "a window stays over the chooser";
  EXPECT_GE(tabRound(*chooser), 4) << "grid, Select All, Select None, close box";
  ASSERT_TRUE(clickPicture(*chooser, picture::CloseBox));
  ASSERT_TRUE(waitUntilNotShown(pid(), chooser->id)) << "its close box did not close it";
}

// The advanced criteria opened for the first time after the start: Tab
// goes from the words box down the text boxes, the period list, both date
// boxes and the size boxes in turn, and Shift+Tab back up.
TEST_F(KeyboardDesktopTest, TheDateBoxesTakeTheKeysTheFirstTimeTheAdvancedCriteriaOpen) {
  putIndexOfDocuments();
  startProgram();
  constexpr int kAdvancedClosed = 310, kAdvancedOpen = 306;
  ASSERT_TRUE(clickPicture(*main_, kAdvancedClosed));
  view_.moveTo(0, view_.screen().height - 1);  // no lit button, no tip
  ASSERT_FALSE(waitForPicture(*main_, kAdvancedOpen).empty()) << "the advanced criteria did not open";
  // Into the words box; the stops of the criteria's text boxes are marked
  // by the focus ring (the panel lies at the window's left).
  view_.click(main_->rect.x + 140, main_->rect.y + 130);
  const ScreenRect panel{main_->rect.x, main_->rect.y, 330, main_->rect.height};
  std::vector<std::uint32_t> picture = stillPicture(main_->rect);
  std::vector<ScreenRect> boxes;  // the text boxes in the order Tab reached them
  // Read from two looks that agree: a look taken while the toolkit redraws
  // the boxes can catch a ring half drawn.
  const auto ringNow = [&] {
    std::optional<ScreenRect> ring = focusRing(panel, view_.pixels(panel));
    for (int look = 0; look < 50; ++look) {
      const std::optional<ScreenRect> again = focusRing(panel, view_.pixels(panel));
      if (again == ring) break;
      ring = again;
    }
    return ring;
  };
  if (const auto ring = ringNow()) boxes.push_back(*ring);
  ASSERT_EQ(boxes.size(), 1u) << "the words box shows no focus";
  for (int step = 0; step < 40; ++step) {
    picture = pressAndWatch(main_->rect, picture, "Tab");
    ASSERT_FALSE(picture.empty()) << "Tab " << step + 1 << " showed no change";
    const auto ring = ringNow();
    if (!ring) continue;
    if (*ring == boxes.front()) break;
    // Back at a box other than the words box: the round passed the words
    // box over (failed here, so that the screen is taken at this step).
    ASSERT_EQ(std::find(boxes.begin(), boxes.end(), *ring), boxes.end())
        << "Tab " << step + 1 << " came back to a box without passing the words box";
    boxes.push_back(*ring);
  }
  // The words box, the four text boxes, the period list, the two date
  // boxes, the two size boxes: each below the one before.
  ASSERT_EQ(boxes.size(), 10u) << "a box of the advanced criteria was passed over";
  for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_GT(boxes[i].y, boxes[i - 1].y) << "box " << i;
  // Shift+Tab from the first size box: the date boxes, then the period.
  for (int step = 0; step < 40 && ringNow() != boxes[8]; ++step) {
    picture = pressAndWatch(main_->rect, picture, "Tab");
    ASSERT_FALSE(picture.empty());
  }
  ASSERT_EQ(ringNow(), boxes[8]);
  for (std::size_t back : {7u, 6u, 5u}) {
    picture = pressAndWatch(main_->rect, picture, "Tab", true);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(ringNow(), boxes[back]) << "Shift+Tab did not go back to box " << back;
  }
}

// The local-source editor with a change pending: Enter presses the button
// that has the keys, Escape asks before it drops the change, and at the
// least width and widened again its four bottom buttons all show, side by
// side.
TEST_F(KeyboardDesktopTest, TheLocalSourceEditorKeepsItsButtonsAndAsksBeforeEscapeDropsAChange) {
  putIndexOfDocuments();
  const std::string sourceList = dataFolder() + "/sourcelist.xml";
  const auto readList = [&] {
    std::ifstream file(sourceList);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const std::string listBefore = readList();
  startProgram();
  const auto editor = openLocalSourceEditor();
  ASSERT_TRUE(editor) << "no local-source editor";

  // Enter on "Add a folder", the stop after the grid: the folder chooser.
  view_.pressKey("Tab");
  const auto chooser = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(chooser) << "Enter on a focused button pressed nothing";
  ASSERT_TRUE(waitForKeys(*chooser));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), chooser->id));
  ASSERT_TRUE(waitForKeys(*editor));

  // The folder's indexing switched from the keys: Undo and Save show.
  view_.pressKeyWith("Shift_L", "Tab");
  for (int i = 0; i < 2; ++i) view_.pressKey("Right");
  view_.pressKey("space");
  constexpr int kAdd = 401, kRemove = 405, kUndo = 469, kSave = picture::BoxOk;
  ASSERT_EQ(waitForPicture(*editor, kUndo).size(), 1u) << "the change showed no Undo";

  // Escape asks; No (Escape in the box) keeps the editor and its change.
  const auto question = openWindow([&] { view_.pressKey("Escape"); });
  ASSERT_TRUE(question) << "Escape dropped the change without asking";
  ASSERT_TRUE(waitForKeys(*question));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), question->id));
  ASSERT_TRUE(view_.window(pid(), editor->id)) << "No closed the editor";

  // The bottom row at the least width and widened again: each button's
  // picture shows once, left to right, each clear of the one before.
  const auto expectRowWhole = [&](const ShownWindow& window) {
    view_.moveTo(0, view_.screen().height - 1);
    int right = window.rect.x;
    for (int id : {kAdd, kRemove, kUndo, kSave}) {
      const std::vector<ScreenRect> found = waitForPicture(window, id);
      ASSERT_FALSE(found.empty()) << "picture " << id << " does not show";
      const ScreenRect& last = found.back();
      EXPECT_GT(last.x, right) << "picture " << id << " lies under the button before it";
      right = last.x + last.width;
    }
  };
  auto least = dragCorner(*editor, -2000, -2000);
  for (int again = 0; again < 3 && least && least->rect.width > kLocalSourcesMinWidth + 150; ++again)
    least = dragCorner(*least, -2000, -2000);
  ASSERT_TRUE(least);
  {
    SCOPED_TRACE("at the least width");
    expectRowWhole(*least);
  }
  const auto wider = dragCorner(*least, 200, 0);
  ASSERT_TRUE(wider);
  {
    SCOPED_TRACE("widened again");
    expectRowWhole(*wider);
  }

  // Escape and Yes: the editor closes and the list stays as it was.
  ASSERT_TRUE(waitForKeys(*wider));
  const auto again = openWindow([&] { view_.pressKey("Escape"); });
  ASSERT_TRUE(again) << "the second Escape asked nothing";
  ASSERT_TRUE(clickPicture(*again, picture::BoxOk));
  ASSERT_TRUE(waitUntilNotShown(pid(), editor->id)) << "Yes left the editor open";
  EXPECT_EQ(readList(), listBefore);
}

// Dialogs that name no first control start past their close box: Enter at
// once presses the control a user would use first and leaves the dialog
// open (the two Options dialogs, the pair wizard's folder page).
TEST_F(KeyboardDesktopTest, EnterAtTheFirstStopLeavesADialogOpen) {
  putIndexOfDocuments();
  startProgram();
  const auto expectEnterLeavesOpen = [&](const ShownWindow& window) {
    ASSERT_TRUE(waitForKeys(window));
    const auto before = stillPicture(window.rect);
    view_.pressKey("Return");
    EXPECT_FALSE(pressAndWatch(window.rect, before, "Tab").empty());
    EXPECT_TRUE(view_.window(pid(), window.id)) << "Enter closed it";
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), window.id));
  };

  const auto popup = openSourcesPopup();
  ASSERT_TRUE(popup);
  const auto options = openWindow([&] { ASSERT_TRUE(clickPicture(*popup, picture::Options)); });
  ASSERT_TRUE(options) << "no Options from the sources popup";
  {
    SCOPED_TRACE("Options");
    expectEnterLeavesOpen(*options);
  }
  ASSERT_TRUE(waitForKeys(*popup));
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), popup->id));

  const auto sync = openWindow([&] { ASSERT_TRUE(clickPicture(*main_, picture::SyncPairs)); });
  ASSERT_TRUE(sync) << "no Synchronise folders";
  const auto syncOptions = openWindow([&] { ASSERT_TRUE(clickPicture(*sync, picture::Options)); });
  ASSERT_TRUE(syncOptions) << "no options of Synchronise folders";
  {
    SCOPED_TRACE("the options of Synchronise folders");
    expectEnterLeavesOpen(*syncOptions);
  }

  // Add, its first entry, then Enter on the folder page: the chooser of
  // the first folder, over the page.
  constexpr int kAddPair = 177;
  ASSERT_TRUE(waitForKeys(*sync));
  const auto wizard = openWindow([&] { ASSERT_TRUE(clickPicture(*sync, kAddPair)); });
  ASSERT_TRUE(wizard) << "no pair wizard";
  ASSERT_TRUE(waitForKeys(*wizard));
  const auto page = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(page) << "no folder page";
  ASSERT_TRUE(waitForKeys(*page));
  const auto chooser = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(chooser) << "Enter on the folder page opened no chooser";
  EXPECT_TRUE(view_.window(pid(), page->id)) << "Enter closed the folder page";
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), chooser->id));
}

}  // namespace
