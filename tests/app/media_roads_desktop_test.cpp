// The window's thread never calls on a medium: the program runs with the
// medium guard (tests/guard/medium_guard.cpp, loaded by startProgram) while
// a FUSE folder (a network share, fusefat) is one of the local sources and
// the destination of a sync pair, and an exFAT stick (exfat-fuse on a loop
// device marked removable, at /media/ann/PHOTOS as a desktop mounts it, on
// a /media of the test's own mount table) becomes an external source
// through the wizard.
// The test walks the roads a user takes with them: the start, searches
// with rows on both, the results' actions, the sources dialogs, the
// wizard's build, a sync run onto the share and the folder chooser. Any file call of the
// window's thread on either volume ends the program with the guard's
// message, which fails the test.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/desktop_fixture.h"
#include "tests/kit/test_wave.h"
#include "tests/real_volumes.h"

namespace {

namespace fs = std::filesystem;

// Pictures of the pairs dialog: Sync Now.
constexpr int kSyncNowPicture = 669;
// The main window's Information button.
constexpr int kInfoPicture = 389;

class MediaRoadsDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    // The program finds the volumes in the system's mount table.
    env_.set("BRISVANE_VOLUMES", std::nullopt);
    fs::create_directories(share_);
    fs::create_directories(docs_);
    share_volume_.emplace(realvolumes::FuseVolume::Kind::Fat, dir_, share_);
    if (!share_volume_->whyNot().empty()) GTEST_SKIP() << share_volume_->whyNot();
    if (!stick_.whyNot().empty()) GTEST_SKIP() << stick_.whyNot();
    // A /media of the test's own: the toolkit and the program look there
    // for the user's media.
    if (!fs::is_directory("/media")) GTEST_SKIP() << "no /media here";
    media_ = realvolumes::TestMount::tmpfs("/media", "1M");
    ASSERT_TRUE(media_.ok());
    guardedFolders_ = dir_ + ":/media";
    const std::string why = stick_.mount(stickRoot_);
    if (!why.empty()) GTEST_SKIP() << why;
    std::ofstream(share_ + "/quokka.txt") << "the quokka report\n";
    fs::create_directories(share_ + "/backup");
    std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
    std::ofstream(stickRoot_ + "/wombat.txt") << "a wombat on the stick\n";
    // The wizard's build ends with a sound that lies on the stick.
    testwave::writeWav(stickRoot_ + "/chime.wav");
    std::ofstream(dataFolder() + "/UserPars.xml")
        << "<?xml version=\"1.0\"?>\n<Settings>\n<Section name=\"Config\">\n"
           "<Entry name=\"IsUpdatedAutomatically\" value=\"false\" default=\"true\"/>\n"
           "<Entry name=\"IsPlaySoundWhenIndexDone\" value=\"true\" default=\"false\"/>\n</Section>\n"
           "<Section name=\"IndexConfig\">\n<Entry name=\"IsIndexBuiltAuto\" value=\"false\" default=\"true\"/>\n"
           "</Section>\n<Section name=\"Paths\">\n<Entry name=\"IndexingDoneSoundFile\" value=\""
        << stickRoot_ << "/chime.wav\" default=\"\"/>\n</Section>\n</Settings>\n";
    buildLocalIndexOf(std::vector<std::string>{docs_, share_});
    // One pair: the documents onto the share.
    std::ofstream(dataFolder() + "/syncFiles.xml")
        << "<?xml version=\"1.0\"?>\n<SyncFilesList Mod=\"2026.01.01 00:00:00.0 GMT\" Ver=\"1\">\n"
        << "<SyncFile lastSync=\"\" Selected=\"Y\" syncType=\"S1-S2\" AskUser=\"N\" PermitDelete=\"N\" "
           "Freshen=\"N\" MoveFiles=\"N\" Subdirs=\"Y\">\n<Sync1>"
        << docs_ << "</Sync1>\n<Sync2>" << share_ << "/backup</Sync2>\n<FileTypes></FileTypes>\n</SyncFile>\n"
        << "</SyncFilesList>\n";
  }

  static std::string contentOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The window that `open` brings up over the windows that show now.
  template <class Open>
  std::optional<ShownWindow> openWindow(Open open) {
    const std::vector<ShownWindow> before = view_.shownWindowsOf(pid());
    open();
    return waitForNewWindow(pid(), before);
  }
  ScreenRect grid() const { return {main_->rect.x + 330, main_->rect.y + 70, main_->rect.width - 350, 200}; }
  // Searches `word` in the main window: whether a row's highlight shows.
  // The rows of an earlier search give way first: the start of the first
  // row (its name, the word lit) changes. A window of the program that came
  // up meanwhile and took the keys (the sources popup shows again a moment
  // after a dialog it opened ends) is closed and the search typed again, as
  // a user would.
  bool searchFindsRows(const std::string& word) {
    const ScreenRect rowStart{grid().x, grid().y, 150, 40};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      backToTheMainWindow();
      const auto before = view_.pixels(rowStart);
      view_.click(main_->rect.x + 140, main_->rect.y + 130);
      // The earlier words out, as a user deletes them.
      view_.pressKey("End");
      for (int i = 0; i < 20; ++i) view_.pressKey("BackSpace");
      view_.type(word);
      view_.pressKey("Return");
      if (testdesktop::waitFor(
              [&] { return view_.pixels(rowStart) != before && view_.countPixels(rowStart, 255, 255, 136, 8) >= 20; },
              20s))
        return true;
    }
    return false;
  }
  // Closes with Escape whatever window of the program shows beside the
  // main window, until that has the keys.
  void backToTheMainWindow() {
    testdesktop::waitFor(
        [&] {
          for (const ShownWindow& window : view_.shownWindowsOf(pid()))
            if (window.id != main_->id) {
              view_.activate(window.id);
              view_.pressKey("Escape");
              waitUntilNotShown(pid(), window.id, 10s);
              return false;
            }
          return true;
        },
        60s);
    ASSERT_TRUE(waitForKeys(*main_));
  }
  // The first row: a click (its snippet and details), the results menu by
  // a right click and by the menu key, and Delete's question, answered No.
  void actOnTheFirstRow(const std::string& file) {
    SCOPED_TRACE(file);
    view_.click(grid().x + 100, grid().y + 15);
    // The menu waits for a look at the row's medium on a worker; one that
    // answers after a few seconds (a busy machine) is dropped, and the user
    // clicks again.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool opened = false;
    while (!opened && std::chrono::steady_clock::now() < deadline) {
      view_.click(grid().x + 100, grid().y + 15, 3);
      opened = testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 10s);
    }
    ASSERT_TRUE(opened) << "no results menu";
    view_.pressKey("Escape");
    ASSERT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));
    const auto question = openWindow([&] { view_.pressKey("Delete"); });
    ASSERT_TRUE(question) << "Delete asked nothing";
    ASSERT_TRUE(waitForKeys(*question));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), question->id));
    EXPECT_TRUE(fs::exists(file));
  }
  std::optional<ShownWindow> openSourcesPopup() {
    // The pointer off the button: over it, it lights up.
    view_.moveTo(0, view_.screen().height - 1);
    return openWindow([&] { ASSERT_TRUE(clickPicture(*main_, picture::SourcesMenu)); });
  }
  // Opens a dialog from the sources popup by its keys, then closes both.
  void openFromTheSourcesPopup(const std::vector<std::string>& keys, const char* what) {
    SCOPED_TRACE(what);
    const auto popup = openSourcesPopup();
    ASSERT_TRUE(popup) << "no sources popup";
    ASSERT_TRUE(waitForKeys(*popup));
    const auto dialog = openWindow([&] {
      for (const std::string& key : keys) view_.pressKey(key);
    });
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitForKeys(*dialog));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), dialog->id));
    ASSERT_TRUE(waitForKeys(*popup));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), popup->id));
  }

  const std::string share_ = dir_ + "/share";
  const std::string docs_ = dir_ + "/docs";
  const std::string stickRoot_ = "/media/ann/PHOTOS";
  std::optional<realvolumes::FuseVolume> share_volume_;
  realvolumes::TestMount media_;
  // After /media: pulled before it goes.
  realvolumes::ExfatStick stick_{dir_, "PHOTOS"};
};

TEST_F(MediaRoadsDesktopTest, TheWindowsThreadCallsOnNoMediumOnTheUsersRoads) {
  startProgram();
  ASSERT_TRUE(main_);
  ASSERT_TRUE(waitForKeys(*main_));

  // A word on the share, its row's actions.
  ASSERT_TRUE(searchFindsRows("quokka")) << "the share's word was not found";
  actOnTheFirstRow(share_ + "/quokka.txt");

  // Information, which tells about the index and its sources.
  {
    view_.moveTo(0, view_.screen().height - 1);
    const auto info = openWindow([&] { ASSERT_TRUE(clickPicture(*main_, kInfoPicture)); });
    ASSERT_TRUE(info) << "no Information";
    ASSERT_TRUE(waitForKeys(*info));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), info->id));
  }

  // The sources dialogs: the local sources (the share among them), the
  // external sources.
  openFromTheSourcesPopup({"space"}, "the local sources");
  openFromTheSourcesPopup({"Tab", "Tab", "space"}, "the external sources");

  // The stick becomes an external source through the wizard, from the
  // sources popup's second button; the popup shows again once it closes.
  {
    SCOPED_TRACE("the new external source");
    const auto popup = openSourcesPopup();
    ASSERT_TRUE(popup) << "no sources popup";
    ASSERT_TRUE(waitForKeys(*popup));
    const auto wizard = openWindow([&] {
      view_.pressKey("Tab");
      view_.pressKey("space");
    });
    ASSERT_TRUE(wizard) << "no wizard";
    ASSERT_TRUE(clickPicture(*wizard, picture::BuildIndex)) << "the stick was not offered";
    ASSERT_TRUE(testdesktop::waitFor(
        [&] { return contentOf(dataFolder() + "/sourcelist.xml").find("Type=\"E\"") != std::string::npos; }, 60s))
        << "the stick's index was not recorded";
    ASSERT_TRUE(clickPicture(*wizard, picture::CloseBox));
    ASSERT_TRUE(waitUntilNotShown(pid(), wizard->id));
    ASSERT_TRUE(waitForKeys(*popup));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), popup->id));
  }

  // A word on the stick, its row's actions; the external sources, the
  // stick among them now.
  ASSERT_TRUE(waitForKeys(*main_));
  ASSERT_TRUE(searchFindsRows("wombat")) << "the stick's word was not found";
  actOnTheFirstRow(stickRoot_ + "/wombat.txt");
  openFromTheSourcesPopup({"Tab", "Tab", "space"}, "the external sources with the stick");
  {
    SCOPED_TRACE("the indexing options");
    const auto popup = openSourcesPopup();
    ASSERT_TRUE(popup);
    const auto options = openWindow([&] { ASSERT_TRUE(clickPicture(*popup, picture::Options)); });
    ASSERT_TRUE(options) << "no Options from the sources popup";
    ASSERT_TRUE(waitForKeys(*options));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), options->id));
    ASSERT_TRUE(waitForKeys(*popup));
    view_.pressKey("Escape");
    ASSERT_TRUE(waitUntilNotShown(pid(), popup->id));
  }

  // A sync run onto the share.
  view_.moveTo(0, view_.screen().height - 1);
  const auto pairs = openWindow([&] { ASSERT_TRUE(clickPicture(*main_, picture::SyncPairs)); });
  ASSERT_TRUE(pairs) << "no pairs dialog";
  ASSERT_TRUE(clickPicture(*pairs, kSyncNowPicture));
  EXPECT_TRUE(testdesktop::waitFor([&] { return fs::exists(share_ + "/backup/festival.txt"); }, 60s))
      << "the run copied nothing onto the share";
  // The report of the run shows; its close box ends it.
  const auto report = waitForWindowShowing(picture::SaveCopy, {*main_, *pairs});
  ASSERT_TRUE(report) << "no report of the run";
  ASSERT_TRUE(clickPicture(*report, picture::CloseBox));
  ASSERT_TRUE(waitUntilNotShown(pid(), report->id));

  // A new pair: its folder page's chooser, which lists the media.
  constexpr int kAddPair = 177;
  ASSERT_TRUE(waitForKeys(*pairs));
  const auto wizard2 = openWindow([&] { ASSERT_TRUE(clickPicture(*pairs, kAddPair)); });
  ASSERT_TRUE(wizard2) << "no pair wizard";
  ASSERT_TRUE(waitForKeys(*wizard2));
  const auto page = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(page) << "no folder page";
  ASSERT_TRUE(waitForKeys(*page));
  const auto chooser = openWindow([&] { view_.pressKey("Return"); });
  ASSERT_TRUE(chooser) << "no folder chooser";
  view_.pressKey("Escape");
  ASSERT_TRUE(waitUntilNotShown(pid(), chooser->id));

  // "-stop" ends the program.
  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
  EXPECT_TRUE(program_->waitForEnd(60s)) << "-stop did not end the program";
}

}  // namespace
