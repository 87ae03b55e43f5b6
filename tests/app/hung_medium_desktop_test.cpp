// A stick whose driver stops answering (a failing stick, a stuck USB hub)
// freezes nothing: with it plugged in, the program starts, finds a word of
// its local index, opens the results menu on it, and "-stop" ends it; a
// fixed selection on the stick holds nothing either. The stick is exFAT through
// exfat-fuse on a loop device marked removable, as a desktop mounts one;
// its driver is stopped with SIGSTOP, so each call on it waits for ever.
// A FUSE folder (a network share) that is one of the local sources and stops
// answering holds the start no more than a stick does. Under /media, where
// the desktop's file chooser looks at each stick it lists, a folder chooser
// opened while the stick hangs holds nothing either: the user is told that
// a medium does not answer.
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "tests/app/desktop_fixture.h"
#include "tests/real_volumes.h"

namespace {

namespace fs = std::filesystem;

using realvolumes::DriverResumer;
using realvolumes::isStopped;

// The program beside a volume whose FUSE driver is stopped.
class HungVolumeDesktopTest : public DesktopProgramTest {
 protected:
  void TearDown() override {
    resumer_.resume();
    DesktopProgramTest::TearDown();
  }
  // Stops the driver and waits until it is stopped.
  void stopDriver(pid_t driver) {
    ASSERT_GT(driver, 0);
    resumer_.stop(driver);
    ASSERT_TRUE(testdesktop::waitFor([&] { return isStopped(driver); }, 60s)) << "the driver goes on";
  }
  // Searches `word` in the main window: whether a row's highlight shows.
  bool searchFindsRows(const std::string& word) {
    const ScreenRect grid{main_->rect.x + 330, main_->rect.y + 70, main_->rect.width - 350, 200};
    view_.click(main_->rect.x + 140, main_->rect.y + 130);
    view_.type(word);
    view_.pressKey("Return");
    return testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s);
  }
  // "-stop" ends the program.
  void expectStopEnds() {
    const platform::ChildRunResult stop = run({"-stop"});
    EXPECT_TRUE(stop.succeeded()) << stop.output;
    EXPECT_TRUE(program_->waitForEnd(60s)) << "-stop did not end the program";
  }

  const std::string docs_ = dir_ + "/docs";
  // Lets the drivers go on in TearDown, before the volumes are unmounted.
  DriverResumer resumer_;
};

class HungMediumDesktopTest : public HungVolumeDesktopTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    leaveLeaksUncheckedAtTheEnd();
    if (!stick_.whyNot().empty()) GTEST_SKIP() << stick_.whyNot();
    const std::string why = stick_.mount(stickPlace());
    if (!why.empty()) GTEST_SKIP() << why;
    std::ofstream(stick_.mountPoint() + "/photo.txt") << "a wombat on the stick\n";
    putIndexOfDocuments();
    // A fixed selection of a file on the stick: the window's tree of them is
    // filled at the start, the stick hanging.
    std::ofstream(dataFolder() + "/FixedSel.xml")
        << "<?xml version=\"1.0\"?>\n<FixedSelection Mod=\"-\" Ver=\"-\">\n<Folder Name=\"Fixed selections\">\n"
           "<File Name=\"photo.txt\">\n<Path>"
        << stick_.mountPoint() << "/photo.txt</Path>\n<External>N</External>\n</File>\n</Folder>\n</FixedSelection>\n";
  }
  // A local index of `docs_`, as a full build leaves it.
  void putIndexOfDocuments() {
    fs::create_directories(docs_);
    std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
    buildLocalIndexOf(docs_);
  }
  void stopTheDriver() { stopDriver(stick_.driverPid()); }
  // Where the stick is mounted (the test has a mount table of its own).
  virtual std::string stickPlace() { return dir_ + "/media/ann/HUNG"; }

  realvolumes::ExfatStick stick_{dir_, "HUNG"};
};

// The stick where a desktop mounts it, under /media: this process's own
// /media (an empty file system over the machine's, in its own mount table).
class HungStickInMediaDesktopTest : public HungMediumDesktopTest {
 protected:
  std::string stickPlace() override {
    static const bool ownMedia = ::mount("tmpfs", "/media", "tmpfs", 0, "size=1m,mode=755") == 0;
    if (!ownMedia) return dir_ + "/media/ann/HUNG";
    return "/media/ann-" + std::to_string(::getpid()) + "/HUNG";
  }
  bool stickUnderMedia() const { return stick_.mountPoint().starts_with("/media/"); }

  // Opens the local-source editor from the sources popup and presses its
  // "Add a folder": the windows shown before the chooser.
  std::vector<ShownWindow> openFolderChooser() {
    std::vector<ShownWindow> shown{*main_};
    EXPECT_TRUE(clickPicture(*main_, picture::SourcesMenu));
    const auto popup = waitForNewWindow(pid(), shown);
    if (!popup || !waitForKeys(*popup)) {
      ADD_FAILURE() << "no sources popup";
      return shown;
    }
    shown.push_back(*popup);
    view_.pressKey("space");
    const auto editor = waitForNewWindow(pid(), shown);
    if (!editor) {
      ADD_FAILURE() << "no local-source editor";
      return shown;
    }
    shown.push_back(*editor);
    EXPECT_TRUE(clickPicture(*editor, kAddFolderPicture)) << "no Add a folder button";
    return shown;
  }
  // The processes the program started, now.
  std::vector<pid_t> childrenOfProgram() {
    std::vector<pid_t> children;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid()) + "/task", ignored)) {
      std::ifstream list(task.path() / "children");
      for (pid_t child = 0; list >> child;) children.push_back(child);
    }
    return children;
  }
  // The folder chooser of one of the program's children once it shows, and
  // that child.
  std::optional<std::pair<pid_t, ShownWindow>> waitForChildChooser() {
    std::optional<std::pair<pid_t, ShownWindow>> found;
    testdesktop::waitFor(
        [&] {
          for (pid_t child : childrenOfProgram())
            for (const ShownWindow& window : view_.shownWindowsOf(child))
              if (window.name == "Choose a folder") found.emplace(child, window);
          return found.has_value();
        },
        60s);
    return found;
  }

  // The window that `window` is transient for (kept above), or None.
  static Window transientFor(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return None;
    Window owner = None;
    if (!XGetTransientForHint(display, window, &owner)) owner = None;
    XCloseDisplay(display);
    return owner;
  }

  static constexpr int kAddFolderPicture = 401;
};

TEST_F(HungMediumDesktopTest, AStickThatStopsAnsweringFreezesNothing) {
  stopTheDriver();
  const auto started = std::chrono::steady_clock::now();
  // The window shows while the stick still hangs.
  startProgram();
  ASSERT_TRUE(main_);
  std::cerr << "The main window showed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms after the start, the stick hanging\n";
  ASSERT_TRUE(isStopped(stick_.driverPid()));
  ASSERT_TRUE(waitForKeys(*main_));

  // A word of the local index is found: the row's highlight shows.
  EXPECT_TRUE(searchFindsRows("festival")) << "the local word was not found";

  // The results menu opens on the row: its Send To part, which lists the
  // sticks, passes over the one that hangs.
  view_.click(main_->rect.x + 430, main_->rect.y + 85, 3);
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 60s))
      << "the results menu did not open";
  view_.pressKey("Escape");
  ASSERT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));

  // "-stop" ends the program, the stick still hanging.
  expectStopEnds();
  EXPECT_TRUE(isStopped(stick_.driverPid()));
}

TEST_F(HungStickInMediaDesktopTest, AFolderChooserOpenedWhileAStickHangsFreezesNothing) {
  if (!stickUnderMedia()) GTEST_SKIP() << "no /media of this test's own";
  stopTheDriver();
  startProgram();
  ASSERT_TRUE(main_);
  ASSERT_TRUE(waitForKeys(*main_));
  const std::vector<ShownWindow> before = openFolderChooser();
  ASSERT_EQ(before.size(), 3u);
  // The program answers: it tells the user that a medium does not answer.
  const auto box = waitForNewWindow(pid(), before);
  ASSERT_TRUE(box) << "no word that a medium does not answer";
  EXPECT_TRUE(clickPicture(*box, picture::BoxOk));
  ASSERT_TRUE(waitUntilNotShown(pid(), box->id));
  // No chooser's child is left behind, and the editor is back.
  EXPECT_TRUE(testdesktop::waitFor([&] { return childrenOfProgram().empty(); }, 60s)) << "the chooser's child lives on";
  ASSERT_TRUE(clickPicture(before[2], picture::CloseBox));
  ASSERT_TRUE(waitUntilNotShown(pid(), before[2].id)) << "the editor did not close";
  ASSERT_TRUE(clickPicture(before[1], picture::CloseBox));
  ASSERT_TRUE(waitUntilNotShown(pid(), before[1].id)) << "the sources popup did not close";
  // The window goes on answering: its sources menu opens again.
  ASSERT_TRUE(clickPicture(*main_, picture::SourcesMenu));
  const auto popup = waitForNewWindow(pid(), {*main_});
  ASSERT_TRUE(popup) << "the sources menu did not open again";
  ASSERT_TRUE(clickPicture(*popup, picture::CloseBox));
  ASSERT_TRUE(waitUntilNotShown(pid(), popup->id));
  expectStopEnds();
  EXPECT_TRUE(isStopped(stick_.driverPid()));
}

TEST_F(HungStickInMediaDesktopTest, StopEndsTheProgramWhileAChooserIsOpen) {
  if (!stickUnderMedia()) GTEST_SKIP() << "no /media of this test's own";
  startProgram();
  ASSERT_TRUE(main_);
  ASSERT_TRUE(waitForKeys(*main_));
  const std::vector<ShownWindow> before = openFolderChooser();
  ASSERT_EQ(before.size(), 3u);
  const auto chooser = waitForChildChooser();
  ASSERT_TRUE(chooser) << "no folder chooser";
  // It is kept above the editor by the window manager.
  EXPECT_EQ(transientFor(chooser->second.id), before[2].id);
  // The chooser waits for the user, and the program ends nonetheless.
  expectStopEnds();
  EXPECT_TRUE(testdesktop::waitFor([&] { return !fs::exists("/proc/" + std::to_string(chooser->first)); }, 60s))
      << "the chooser's child lives on";
}

// A share as a FUSE folder (fusefat), one of the two local sources beside
// `docs_`, indexed while it answered.
class HungShareDesktopTest : public HungVolumeDesktopTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    leaveLeaksUncheckedAtTheEnd();
    fs::create_directories(share_);
    share_volume_.emplace(realvolumes::FuseVolume::Kind::Fat, dir_, share_);
    if (!share_volume_->whyNot().empty()) GTEST_SKIP() << share_volume_->whyNot();
    std::ofstream(share_ + "/report.txt") << "the quokka report\n";
    fs::create_directories(docs_);
    std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
    buildLocalIndexOf(std::vector<std::string>{docs_, share_});
  }

  const std::string share_ = dir_ + "/share";
  std::optional<realvolumes::FuseVolume> share_volume_;
};

TEST_F(HungShareDesktopTest, AShareThatStopsAnsweringHoldsNotTheStart) {
  stopDriver(share_volume_->driverPid());
  startProgram();
  ASSERT_TRUE(main_);
  ASSERT_TRUE(waitForKeys(*main_));
  EXPECT_TRUE(searchFindsRows("festival")) << "the word of the other folder was not found";
  expectStopEnds();
  EXPECT_TRUE(isStopped(share_volume_->driverPid()));
}

}  // namespace
