// The program on a desktop with a window manager and a tray host, and on
// one without a tray host: the main window hides into the tray and comes
// back, a start with "-minimize" stays in the tray, and the tray menu's
// commands arrive while the window or one of its dialogs is open.
#include "tests/app/desktop_fixture.h"

namespace {

class TrayDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    // A window manager and a tray, and no notification service (no session
    // bus), as many users run: the balloons are the program's own windows.
    env_.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    DesktopProgramTest::SetUp();
  }
  // The balloon shows by the tray icon: above it, as the tray lies at the
  // bottom of the screen, and within its width's reach.
  ::testing::AssertionResult balloonByTheIcon(pid_t pid) {
    std::optional<ScreenRect> balloon;
    if (!testdesktop::waitFor([&] { return (balloon = view_.shownNotification()).has_value(); }, 60s))
      return ::testing::AssertionFailure() << "no balloon";
    const auto icon = view_.dockedIcon(pid);
    if (!icon) return ::testing::AssertionFailure() << "no icon in the tray";
    const ScreenRect& at = icon->rect;
    if (balloon->y + balloon->height > at.y || balloon->x > at.x + at.width || balloon->x + balloon->width < at.x)
      return ::testing::AssertionFailure() << "the balloon at " << balloon->x << "," << balloon->y << " ("
                                           << balloon->width << "x" << balloon->height << ") is not by the icon at "
                                           << at.x << "," << at.y;
    return ::testing::AssertionSuccess();
  }
  bool waitUntilNoBalloon() {
    return testdesktop::waitFor([&] { return !view_.shownNotification().has_value(); }, 60s);
  }
  // With a tray host and the program started: the options, opened from
  // the data-sources popup (popup_, options_).
  void openOptions() {
    startTrayHost();
    putLocalIndex();
    startProgramWithOptions();
  }
  // Starts the program and opens the options (popup_, options_).
  void startProgramWithOptions() {
    startProgram();
    ASSERT_TRUE(clickPicture(*main_, picture::SourcesMenu));
    popup_ = waitForNewWindow(pid(), {*main_});
    ASSERT_TRUE(popup_) << "no data-sources popup";
    ASSERT_TRUE(clickPicture(*popup_, picture::Options));
    options_ = waitForNewWindow(pid(), {*main_, *popup_});
    ASSERT_TRUE(options_) << "no options dialog";
  }

  std::optional<ShownWindow> popup_, options_;
};

// The start at login: the program stays in the tray until it is asked for.
TEST_F(TrayDesktopTest, MinimizeWithATrayHostWaitsInTheTrayUntilASecondStartShowsIt) {
  startTrayHost();
  putLocalIndex();
  RunningProgram running({"-minimize"}, dir_);
  ASSERT_TRUE(running.started());
  ASSERT_TRUE(waitForDockedIcon(running.pid())) << "no icon in the tray";
  // The splash goes once the window has started; no window shows then.
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.shownWindowsOf(running.pid()).empty(); }, 60s))
      << "a window shows";
  EXPECT_FALSE(running.waitForEnd(0ms)) << "the program ended";

  const platform::ChildRunResult second = run({});
  EXPECT_TRUE(second.succeeded()) << second.output;
  EXPECT_TRUE(waitForMainWindow(running.pid())) << "the second start did not show the window";

  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
  EXPECT_EQ(waitForCleanEnd(running), 0);
  expectLocalIndexSound();
}

// "To the tray" hides the window, the program goes on and says so in a
// balloon by the icon (no notification service runs: the balloon is the
// program's own window, which goes by itself), and the tray menu's Open
// brings the same window back where it was.
TEST_F(TrayDesktopTest, TheTrayButtonHidesTheWindowAndTheMenusOpenBringsItBack) {
  startTrayHost();
  putLocalIndex();
  startProgram();
  ASSERT_TRUE(waitForDockedIcon(pid()));

  ASSERT_TRUE(clickPicture(*main_, picture::TrayButton));
  ASSERT_TRUE(waitUntilNotShown(pid(), main_->id)) << "the window stayed";
  EXPECT_FALSE(program_->waitForEnd(0ms)) << "the program ended";
  EXPECT_TRUE(balloonByTheIcon(pid()));
  EXPECT_TRUE(waitUntilNoBalloon()) << "the balloon stayed";

  ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Down", "Return"}));  // Open is the first item
  const auto back = waitForMainWindow(pid());
  ASSERT_TRUE(back) << "Open did not bring the window back";
  EXPECT_EQ(back->id, main_->id);
  // The window manager takes the window up again and then puts it in place.
  std::optional<ShownWindow> placed = back;
  EXPECT_TRUE(testdesktop::waitFor(
      [&] { return (placed = view_.window(pid(), main_->id)) && placed->rect == main_->rect; }, 60s))
      << "the window came back at " << (placed ? placed->rect.x : -1) << "," << (placed ? placed->rect.y : -1)
      << ", not at " << main_->rect.x << "," << main_->rect.y;
  EXPECT_FALSE(program_->waitForEnd(0ms));
}

// A click on the tray button moves the keys to no control a user types
// in: the window comes back from the tray icon with them in the words box,
// where the typed word goes whole and is searched.
TEST_F(TrayDesktopTest, AfterTheTrayButtonTheIconBringsTheWindowBackWithTheKeysInTheWordsBox) {
  startTrayHost();
  const std::string docs = dir_ + "/docs";
  std::filesystem::create_directories(docs);
  std::ofstream(docs + "/found.txt") << "a note about tea\n";
  buildLocalIndexOf(docs);
  startProgram();
  ASSERT_TRUE(waitForDockedIcon(pid()));
  ASSERT_TRUE(waitForKeys(*main_));

  view_.click(main_->rect.x + 140, main_->rect.y + 130);
  ASSERT_TRUE(clickPicture(*main_, picture::TrayButton));
  ASSERT_TRUE(waitUntilNotShown(pid(), main_->id)) << "the window stayed";
  ASSERT_TRUE(clickTrayIconUntil(pid(), 1, [&] { return shownMainWindow(pid()).has_value(); }));
  const auto back = waitForMainWindow(pid());
  ASSERT_TRUE(back) << "the icon did not bring the window back";
  ASSERT_TRUE(waitForKeys(*back));

  view_.type("tea");
  view_.pressKey("Return");
  // The row shows once the found word's highlight does.
  const ScreenRect grid{back->rect.x + 330, back->rect.y + 70, back->rect.width - 350, 200};
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s))
      << "the typed word found nothing";
  EXPECT_FALSE(program_->waitForEnd(0ms));
}

// Quit from the tray menu reaches the program while a modal dialog runs
// (the options, opened from the data-sources popup), and the program ends
// in order: by its own close, not by the watchdog that Quit sets against a
// close that hangs (which ends it with the same status, but says so).
TEST_F(TrayDesktopTest, QuitFromTheTrayMenuWhileTheOptionsShowEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(openOptions());

  ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Up", "Return"}));  // Quit is the last item
  EXPECT_EQ(waitForCleanEnd(*program_), 0) << "Quit did not end the program";
  EXPECT_EQ(programErrors().find("did not finish in time"), std::string::npos)
      << "the watchdog ended the program:\n" << programErrors();
  expectLocalIndexSound();
}

// The end asked for while the tray menu is open ("-stop" from a second
// start, or the end signal): the menu goes and the program ends in order,
// also while the options run beneath the menu or the window is in the tray.
TEST_F(TrayDesktopTest, TheEndWhileTheTrayMenuIsOpenClosesItAndEndsTheProgramInOrder) {
  enum class Beneath { Window, Options, Tray };
  struct Case {
    const char* name;
    bool signal;
    Beneath beneath;
  };
  startTrayHost();
  putLocalIndex();
  for (const Case& c : {Case{"-stop", false, Beneath::Window}, Case{"SIGTERM", true, Beneath::Window},
                        Case{"-stop over the options", false, Beneath::Options},
                        Case{"SIGTERM in the tray", true, Beneath::Tray}}) {
    SCOPED_TRACE(c.name);
    if (c.beneath == Beneath::Options) {
      ASSERT_NO_FATAL_FAILURE(startProgramWithOptions());
    } else {
      startProgram();
    }
    ASSERT_TRUE(waitForDockedIcon(pid()));
    if (c.beneath == Beneath::Tray) {
      ASSERT_TRUE(clickPicture(*main_, picture::TrayButton));
      ASSERT_TRUE(waitUntilNotShown(pid(), main_->id)) << "the window stayed";
    }
    ASSERT_TRUE(openTrayMenu(pid()));

    if (c.signal) {
      ::kill(pid(), SIGTERM);
    } else {
      const platform::ChildRunResult stop = run({"-stop"});
      EXPECT_TRUE(stop.succeeded()) << stop.output;
    }
    EXPECT_EQ(waitForCleanEnd(*program_), 0) << "the program did not end";
    EXPECT_EQ(programErrors().find("did not finish in time"), std::string::npos) << "the watchdog ended the program";
    EXPECT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s)) << "the menu stayed";
    expectLocalIndexSound();
    program_.reset();
  }
}

// The end asked for while dialogs run one above the other: the options,
// the external-source wizard that a tray command opened above them and, in
// some cases, the wizard's file chooser above that. Each ends in turn from
// the innermost, and the program ends in order, by Quit from the tray menu
// as by the end signal.
TEST_F(TrayDesktopTest, TheEndComesThroughDialogsRunningAboveEachOther) {
  constexpr int kChooseSound = 410;
  struct Case {
    const char* name;
    bool chooser;
    bool signal;
  };
  startTrayHost();
  putLocalIndex();
  for (const Case& each : {Case{"Quit", false, false}, Case{"Quit over the chooser", true, false},
                           Case{"SIGTERM over the chooser", true, true}}) {
    SCOPED_TRACE(each.name);
    ASSERT_NO_FATAL_FAILURE(startProgramWithOptions());
    // "New external source...": the fourth item from the bottom.
    ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Up", "Up", "Up", "Up", "Return"}));
    const auto wizard = waitForNewWindow(pid(), {*main_, *popup_, *options_});
    ASSERT_TRUE(wizard) << "no external-source wizard";
    if (each.chooser) {
      ASSERT_TRUE(clickPicture(*wizard, kChooseSound));
      ASSERT_TRUE(waitForNewWindow(pid(), {*main_, *popup_, *options_, *wizard})) << "no file chooser";
    }

    if (each.signal) ::kill(pid(), SIGTERM);
    else ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Up", "Return"}));  // Quit is the last item
    EXPECT_EQ(waitForCleanEnd(*program_), 0) << "the program did not end";
    EXPECT_EQ(programErrors().find("did not finish in time"), std::string::npos) << "the watchdog ended the program";
    expectLocalIndexSound();
    program_.reset();
  }
}

// A dialog that a tray command opens while the options show comes above
// them (they stay on top) and takes the mouse; once it ends, the options
// are there again.
TEST_F(TrayDesktopTest, ADialogFromTheTrayMenuOpensAboveTheOptionsAndTakesTheMouse) {
  ASSERT_NO_FATAL_FAILURE(openOptions());

  // The CD/DVD index wizard: the third item from the bottom (Quit, then
  // idle indexing).
  ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Up", "Up", "Up", "Return"}));
  const auto wizard = waitForNewWindow(pid(), {*main_, *popup_, *options_});
  ASSERT_TRUE(wizard) << "no CD/DVD index wizard";
  // Its close box shows (nothing covers it) and ends it.
  ASSERT_TRUE(clickPicture(*wizard, picture::CloseBox)) << "the wizard is covered";
  EXPECT_TRUE(waitUntilNotShown(pid(), wizard->id)) << "the wizard stayed";
  const auto still = view_.window(pid(), options_->id);
  EXPECT_TRUE(still && still->viewable) << "the options went";
}

// "Build the index now" hides the window in the tray while the first index
// is built; the build runs to its end, and the window comes back by itself
// with the search page, the balloon by the icon says the index is ready,
// and the keys are in the words box: a word typed and Enter search for it
// (the button that started the build is gone from the page; its claim on
// the keys must not pass to the close box, which Enter would press).
TEST_F(TrayDesktopTest, BuildTheIndexNowRunsToItsEndInTheTrayAndTheWindowComesBackWithTheKeysInTheWordsBox) {
  startTrayHost();
  const std::string docs = dir_ + "/docs";
  std::filesystem::create_directories(docs);
  std::ofstream(docs + "/found.txt") << "a note about tea\n";
  writeLocalSource(docs);
  startProgram();

  ASSERT_NO_FATAL_FAILURE(buildFirstIndexInTheTray(120s));
  EXPECT_FALSE(program_->waitForEnd(0ms)) << "the program ended";

  const auto back = waitForMainWindow(pid());
  ASSERT_TRUE(back) << "the window did not come back";
  EXPECT_EQ(back->id, main_->id);
  EXPECT_TRUE(balloonByTheIcon(pid()));
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.hasFocus(back->id); }, 60s))
      << "the balloon took the keys from the window";

  // The window has taken the new index: the criteria panel shows in place
  // of the build page (the build's end may reach the window after the file
  // is in place).
  EXPECT_FALSE(waitForPicture(*back, picture::NewSearch).empty()) << "no criteria panel";
  EXPECT_TRUE(testdesktop::waitFor(
      [&] {
        return view_.findPicture(testdesktop::loadPicture(skinPicture(picture::BuildIndex)), back->rect).empty();
      },
      60s))
      << "the build page stayed";
  EXPECT_FALSE(program_->waitForEnd(0ms));

  view_.type("tea");
  view_.pressKey("Return");
  // The row shows once the found word's highlight does.
  const ScreenRect grid{back->rect.x + 330, back->rect.y + 70, back->rect.width - 350, 200};
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s))
      << "the typed word found nothing";
  EXPECT_FALSE(program_->waitForEnd(0ms)) << "Enter ended the program";
}

// The first-start page by keys alone: the keys start on "Build the index
// now" (the words box is hidden on that page), Return there asks, and
// Return in the question takes its OK: the build starts as after a click.
TEST_F(TrayDesktopTest, TheBuildPageAndItsQuestionTakeTheKeys) {
  startTrayHost();
  const std::string docs = dir_ + "/docs";
  std::filesystem::create_directories(docs);
  // A file to index: a build that finds nothing ends at once and the window
  // may be back before anyone sees it go.
  std::ofstream(docs + "/found.txt") << "a note about tea\n";
  writeLocalSource(docs);
  startProgram();

  ASSERT_FALSE(waitForPicture(*main_, picture::BuildIndex).empty());
  ASSERT_TRUE(waitForKeys(*main_));
  view_.pressKey("Return");
  const auto question = waitForNewWindow(pid(), {*main_});
  ASSERT_TRUE(question) << "Return on the build page asked nothing";
  // The box is ready for keys once its OK shows and it has the keys (the
  // window manager gives them to it after it shows).
  ASSERT_FALSE(waitForPicture(*question, picture::BoxOk).empty());
  ASSERT_TRUE(waitForKeys(*question)) << "the question did not get the keys";
  view_.pressKey("Return");
  EXPECT_TRUE(waitUntilNotShown(pid(), question->id)) << "Return left the question open";
  // The window goes to the tray once the build has started.
  EXPECT_TRUE(waitUntilGoneToTheTrayForTheBuild()) << "the window did not go to the tray";
}

// Without a tray host "to the tray" iconifies the window (a user gets it
// back from the desktop), and the tray menu opens from the header band.
TEST_F(TrayDesktopTest, WithoutATrayHostTheWindowIconifiesAndTheHeaderBandHoldsTheTrayMenu) {
  putLocalIndex();
  startProgram();

  ASSERT_TRUE(clickPicture(*main_, picture::TrayButton));
  EXPECT_TRUE(testdesktop::waitFor(
      [&] {
        const auto now = view_.window(pid(), main_->id);
        return now && now->state == 3;  // iconic
      },
      60s))
      << "the window was not iconified";
  view_.activate(main_->id);
  const auto back = waitForMainWindow(pid());
  ASSERT_TRUE(back);

  // The header band, above the grid.
  view_.click(back->rect.x + back->rect.width / 2, back->rect.y + 12, 3);
  ASSERT_TRUE(chooseFromOpenMenu({"Up", "Return"}));  // Quit
  EXPECT_EQ(waitForCleanEnd(*program_), 0);
  expectLocalIndexSound();
}

}  // namespace

namespace {

// The first build, a search, the tray's balloon and "Index now" in each
// language, photographed for a person to look at: PNG files into the
// folder BRISVANE_SHOTS names. Run with --gtest_also_run_disabled_tests.
TEST_F(TrayDesktopTest, DISABLED_ScreenshotsOfTheFirstBuildTheBalloonsAndIndexNow) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  startTrayHost();
  const std::string docs = dir_ + "/docs";
  std::filesystem::create_directories(docs + "/letters");
  for (int i = 0; i < 40; ++i)
    std::ofstream(docs + "/letters/note" + std::to_string(i) + ".txt") << "a note about tea number " << i << "\n";
  const auto shot = [&](const std::string& language, const std::string& name) {
    EXPECT_TRUE(photographScreen(std::string(folder) + "/" + language + "-" + name + ".png"));
  };
  for (const char* language : {"EN", "ES", "FR"}) {
    SCOPED_TRACE(language);
    std::filesystem::remove_all(dataFolder());
    std::filesystem::create_directories(dataFolder());
    std::ofstream(dataFolder() + "/UserPars.xml")
        << "<?xml version=\"1.0\"?>\n<Settings>\n<Section name=\"Config\">\n"
           "<Entry name=\"IsUpdatedAutomatically\" value=\"false\" default=\"true\"/>\n"
           "<Entry name=\"UserLanguage\" value=\""
        << language
        << "\" default=\"\"/>\n</Section>\n<Section name=\"IndexConfig\">\n"
           "<Entry name=\"IsIndexBuiltAuto\" value=\"false\" default=\"true\"/>\n</Section>\n</Settings>\n";
    writeLocalSource(docs);
    startProgram();
    ASSERT_TRUE(clickPicture(*main_, picture::BuildIndex));
    const auto question = waitForNewWindow(pid(), {*main_});
    ASSERT_TRUE(question);
    ASSERT_TRUE(clickPicture(*question, picture::BoxOk));
    ASSERT_TRUE(waitUntilNotShown(pid(), main_->id));
    const auto back = waitForMainWindow(pid());
    ASSERT_TRUE(back) << "the window did not come back";
    EXPECT_TRUE(balloonByTheIcon(pid()));
    shot(language, "1-first-build-back");

    // The words box (the criteria panel's first box).
    view_.click(back->rect.x + 144, back->rect.y + 130);
    EXPECT_TRUE(waitUntilNoBalloon());
    view_.type("note");
    // The results grid takes its pale green when a search starts, and the
    // rows cover it.
    const auto paleGreen = [&] { return view_.countPixels(back->rect, 0xC3, 0xE6, 0xD7, 4); };
    EXPECT_TRUE(testdesktop::waitFor([&] { return paleGreen() > 5000; }, 60s));
    EXPECT_TRUE(testdesktop::waitFor([&] { return paleGreen() < 5000; }, 60s));
    shot(language, "2-search");

    ASSERT_TRUE(clickPicture(*back, picture::TrayButton));
    ASSERT_TRUE(waitUntilNotShown(pid(), back->id));
    EXPECT_TRUE(balloonByTheIcon(pid()));
    shot(language, "3-to-the-tray");
    ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Down", "Return"}));
    const auto again = waitForMainWindow(pid());
    ASSERT_TRUE(again);

    ASSERT_TRUE(clickPicture(*again, picture::SourcesMenu));
    const auto popup = waitForNewWindow(pid(), {*again});
    ASSERT_TRUE(popup);
    ASSERT_TRUE(clickPicture(*popup, picture::Options));
    const auto options = waitForNewWindow(pid(), {*again, *popup});
    ASSERT_TRUE(options);
    ASSERT_TRUE(clickPicture(*options, picture::BuildIndex));  // "Index now" wears the build's picture
    const auto ask = waitForNewWindow(pid(), {*again, *popup, *options});
    ASSERT_TRUE(ask);
    shot(language, "4-index-now-question");
    ASSERT_TRUE(clickPicture(*ask, picture::BoxOk));
    ASSERT_TRUE(waitUntilNotShown(pid(), options->id));
    shot(language, "5-index-now-running");
    EXPECT_TRUE(balloonByTheIcon(pid()));
    shot(language, "6-index-now-done");

    const platform::ChildRunResult stop = run({"-stop"});
    EXPECT_TRUE(stop.succeeded()) << stop.output;
    EXPECT_EQ(waitForCleanEnd(*program_), 0);
    program_.reset();
  }
}

}  // namespace
