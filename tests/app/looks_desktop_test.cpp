// How the program's windows look on a desktop: the buttons' captions take
// the colour the skin's header asks for, and the box of an index that does
// not open shows its path, however strange or long, on the screen.
#include "tests/app/desktop_fixture.h"

namespace {

class LooksDesktopTest : public DesktopProgramTest {};

// The skin's header is light: captions are its dark blue 0x684500
// (red 0x00, green 0x45, blue 0x68), never black.
TEST_F(LooksDesktopTest, TheButtonCaptionsTakeTheColourOfTheSkinsHeader) {
  putLocalIndex();
  startProgram();
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(main_->rect, 0x00, 0x45, 0x68, 6) >= 40; }, 60s))
      << "no caption shows in the skin's colour";
}

// A path that is no UTF-8 still shows, and a very long argument or file
// name gives a box that stays on the screen; Enter closes it and the program ends.
TEST_F(LooksDesktopTest, TheCannotOpenBoxShowsAnyPathOnTheScreen) {
  std::string words;
  for (int i = 0; i < 20000; ++i) words += "word ";
  // A file name as long as names go, with neither blank nor slash in it.
  const std::string longName = dir_ + "/" + std::string(251, 'n') + ".bvt";
  for (const std::string& argument : {dir_ + "/caf\xE9/index\xFF.bvt", words, longName}) {
    SCOPED_TRACE(argument.substr(0, 60));
    RunningProgram program({argument}, dir_);
    ASSERT_TRUE(program.started());
    std::optional<ShownWindow> box;
    ASSERT_TRUE(testdesktop::waitFor(
        [&] {
          // The box, not one of the toolkit's small helper windows.
          for (const ShownWindow& window : view_.shownWindowsOf(program.pid()))
            if (window.rect.width > 50 && (!box || window.rect.width > box->rect.width)) box = window;
          return box.has_value();
        },
        60s));
    const ScreenRect screen = view_.screen();
    EXPECT_GE(box->rect.x, 0);
    EXPECT_GE(box->rect.y, 0);
    EXPECT_LE(box->rect.x + box->rect.width, screen.width);
    EXPECT_LE(box->rect.y + box->rect.height, screen.height) << "the box runs off the screen";
    // Above the OK button the message shows: dark text on the box.
    const ScreenRect message{box->rect.x, box->rect.y, box->rect.width, box->rect.height * 2 / 5};
    EXPECT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(message, 46, 52, 54, 40) >= 20; }, 60s))
        << "the box shows no message";
    view_.activate(box->id);
    ASSERT_TRUE(testdesktop::waitFor([&] { return view_.hasFocus(box->id); }, 60s));
    view_.pressKey("Return");
    EXPECT_EQ(waitForCleanEnd(program), 0);
  }
}

// The tray icon's tip, shown while the pointer rests on the icon, gives way
// to the menu that a right click opens, and stays away while the user walks
// the menu with the keys (the program renews the tip meanwhile), so it
// covers none of its items.
TEST_F(LooksDesktopTest, TheTrayTipGivesWayToTheMenu) {
  startTrayHost();
  startProgram();
  const auto icon = waitForDockedIcon(pid());
  ASSERT_TRUE(icon);
  view_.moveTo(icon->rect.centreX(), icon->rect.centreY());
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.shownTooltip().has_value(); }, 60s)) << "no tip shows";
  ASSERT_TRUE(openTrayMenu(pid()));
  const std::optional<ShownWindow> menu = view_.openMenu();
  ASSERT_TRUE(menu);
  const auto covered = [&] {
    const auto tip = view_.shownTooltip();
    return tip && tip->x < menu->rect.x + menu->rect.width && menu->rect.x < tip->x + tip->width &&
           tip->y < menu->rect.y + menu->rect.height && menu->rect.y < tip->y + tip->height;
  };
  EXPECT_TRUE(testdesktop::waitFor([&] { return !covered(); }, 60s)) << "the tip stays over the menu";
  // The highlighted item: the first row of the menu in the selection's blue.
  const auto highlighted = [&] {
    for (int y = menu->rect.y; y < menu->rect.y + menu->rect.height; ++y)
      if (view_.countPixels({menu->rect.x, y, menu->rect.width, 1}, 0x35, 0x84, 0xE4, 16) > menu->rect.width / 2)
        return y;
    return -1;
  };
  // Twice round the items, the pointer still on the icon.
  int at = highlighted();
  for (int step = 0; step < 8 && !HasFailure(); ++step) {
    view_.pressKey("Down");
    EXPECT_TRUE(testdesktop::waitFor([&] { return highlighted() != at; }, 60s)) << "the menu took no key";
    at = highlighted();
    EXPECT_FALSE(covered()) << "the tip came back over the menu at step " << step;
  }
  view_.pressKey("Escape");
  EXPECT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));
}

}  // namespace
