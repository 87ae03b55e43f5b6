// The main window's commands: the picture page's toggles, the tray menu's
// idle toggle, the update notice on activation, the order of closing with a
// dialog open, force quit, and where the sources menu opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "core/status_line.h"
#include "core/update_check_thread.h"
#include "index/text/text_line_source.h"
#include "index/live/index_starters.h"
#include "platform/child_process.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "ui/info_dialog.h"
#include "ui/main_window_texts.h"
#include "kit/wbutton.h"
#include "ui/sources_menu_placement.h"
#include "ui/tray_menu.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

std::int64_t monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class MainWindowCommandsTest : public MainWindowTest {
 protected:
  // Presses a button of the window, or chooses a menu command.
  void command(int id, wxEventType type = wxEVT_BUTTON) {
    wxCommandEvent event(type, id);
    window_->ProcessWindowEvent(event);
    settleEvents();
  }
  // Opens `window` as open() does, for a window of a test's own kind.
  CBrisvaneDlg& openOwn(CBrisvaneDlg* window) {
    window_ = window;
    EXPECT_TRUE(window->CreateDialog());
    window->Show();
    settleEvents();
    return *window;
  }
  // Force quit in `window`, whose close never returns.
  void forceQuit(CBrisvaneDlg* window) {
    ASSERT_TRUE(startInstalled());
    openOwn(window);
    std::cout << "force quit at " << monotonicMs() << std::endl;
    // The watchdog's note reaches the parent with the rest of the output.
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    window->OnForceQuit();
    ADD_FAILURE() << "the close returned";
  }
};

// A window that notes when its work is stopped, and the tree width stored
// by then.
class StopRecordingWindow : public CBrisvaneDlg {
 public:
  explicit StopRecordingWindow(std::vector<std::string>* steps) : steps_(steps) {}
  void stopAllThreads() override {
    steps_->push_back("stop, width " + std::to_string(theApp.settings.getWindowPositionFoldersTreeWidth()));
    CBrisvaneDlg::stopAllThreads();
  }

 private:
  std::vector<std::string>* steps_;
};

// A dialog that notes when it is closed, and the tree width stored by then.
class RecordingChild : public CBVDialog {
 public:
  explicit RecordingChild(std::vector<std::string>* steps)
      : CBVDialog(DialogTemplate{1, 120, 60, {}}, nullptr), steps_(steps) {}
  void OnCancel() override {
    steps_->push_back("child, width " + std::to_string(theApp.settings.getWindowPositionFoldersTreeWidth()));
    CBVDialog::OnCancel();
  }

 private:
  std::vector<std::string>* steps_;
};

// A window whose orderly close never ends: a worker that never stops.
class HangingWindow : public CBrisvaneDlg {
 public:
  void stopAllThreads() override {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
};

// A window whose close stops three slow workers, 400 ms each (together
// longer than the watchdog's second, each well within it), and then waits
// for one that never stops.
class SlowThenHangingWindow : public CBrisvaneDlg {
 public:
  void stopAllThreads() override {
    for (int worker = 0; worker < 3; ++worker) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      appendStatusProgress(".");
    }
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
};

}  // namespace

TEST(SourcesMenuPlacement, StaysOnTheScreen) {
  const wxSize screen(1920, 1080);
  const struct {
    wxRect button;
    wxPoint expected;
  } cases[] = {
      {{100, 50, 80, 24}, {100, 75}},      // under the button
      {{1496, 50, 80, 24}, {1496, 75}},    // just fits on the right
      {{1600, 50, 80, 24}, {1492, 75}},    // near the right edge
      {{100, 673, 80, 24}, {100, 698}},    // just fits at the bottom
      {{100, 700, 80, 24}, {100, 654}},    // near the bottom edge
      {{1700, 900, 80, 24}, {1492, 654}},  // both
  };
  for (const auto& c : cases) {
    const wxRect menu = sourcesMenuRect(c.button, screen);
    EXPECT_EQ(menu.GetPosition(), c.expected) << c.button.x << "," << c.button.y;
    EXPECT_EQ(menu.GetSize(), wxSize(424, 406));
  }
}

TEST(SourcesMenuPlacement, StaysInsideTheMainWindow) {
  const wxSize screen(1920, 1080);
  const struct {
    wxRect button;
    wxRect window;
    wxPoint expected;
  } cases[] = {
      {{100, 50, 80, 24}, {50, 30, 800, 600}, {100, 75}},    // room under the button
      {{700, 50, 80, 24}, {50, 30, 800, 600}, {426, 75}},    // its right edge on the window's
      {{100, 400, 80, 24}, {50, 30, 800, 600}, {100, 224}},  // its bottom edge on the window's
      {{100, 50, 80, 24}, {80, 30, 300, 300}, {80, 30}},     // a window smaller than the menu
  };
  for (const auto& c : cases) {
    const wxRect menu = sourcesMenuRect(c.button, screen, c.window);
    EXPECT_EQ(menu.GetPosition(), c.expected) << c.button.x << "," << c.button.y;
  }
}

TEST_F(MainWindowCommandsTest, HideSplashToggledTwiceIsAsBefore) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsHideSplash(false);
  open();
  const auto picture = [this] { return item(HideSplashToggle)->bitmapId; };
  EXPECT_EQ(picture(), 217);
  command(HideSplashToggle);
  EXPECT_TRUE(theApp.settings.getIsHideSplash());
  EXPECT_EQ(picture(), 218);
  command(HideSplashToggle);
  EXPECT_FALSE(theApp.settings.getIsHideSplash());
  EXPECT_EQ(picture(), 217);
}

TEST_F(MainWindowCommandsTest, IdleIndexingFromTheTrayMenuGetsAnIdleTime) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsIndexBuiltWhenIdle(false);
  theApp.settings.setIndexBuildIdleTime(0);
  open();
  command(traycmd::IdleIndexing, wxEVT_MENU);
  EXPECT_TRUE(theApp.settings.getIsIndexBuiltWhenIdle());
  EXPECT_EQ(theApp.settings.getIndexBuildIdleTime(), 5000);
  theApp.settings.setIndexBuildIdleTime(20000);
  command(traycmd::IdleIndexing, wxEVT_MENU);
  EXPECT_FALSE(theApp.settings.getIsIndexBuiltWhenIdle());
  EXPECT_EQ(theApp.settings.getIndexBuildIdleTime(), 20000);
}

TEST_F(MainWindowCommandsTest, UpdateNoticeAtMostOnceAnHour) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  theApp.settings.setIsUpdatedAutomatically(true);
  // Checked just now: the update check starts no checking instance.
  theApp.settings.setLastUpdateDate(std::time(nullptr));
  std::ofstream(getUpdateMarkerPath()) << "update\n";
  std::int64_t now = 100000;
  CBrisvaneDlg::setActivationClock([&now] { return now; });
  CBrisvaneDlg& window = open();
  // Shown, the window may have been activated and given the notice already:
  // an hour on, the next activation gives it in any case.
  now += 61 * 60;
  tray_->balloons.clear();
  window.OnActivate();
  now += 30 * 60;
  window.OnActivate();
  ASSERT_EQ(tray_->balloons.size(), 1u);
  const LangString texts;
  EXPECT_EQ(tray_->balloons[0], std::make_pair(texts.Get(127), texts.Get(126)));
  EXPECT_EQ(window.statusLineText(1), texts.Get(758) + ": " + theApp.getVersionText());
  now += 31 * 60;
  window.OnActivate();
  EXPECT_EQ(tray_->balloons.size(), 2u);
  CBrisvaneDlg::setActivationClock({});
}

TEST_F(MainWindowCommandsTest, ClosingEndsTheOpenDialogThenStoresWidthsThenStops) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setWindowPositionFoldersTreeWidth(0);
  std::vector<std::string> steps;
  CBrisvaneDlg& window = openOwn(new StopRecordingWindow(&steps));
  window.OnToggleSavedSearches();
  settleEvents();
  const int width = window.control<wxTreeCtrl>(SavedSearchTree)->GetSize().x;
  ASSERT_GT(width, 0);
  RecordingChild child(&steps);
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { send(platform::WM_CLOSE); });
  closer.StartOnce(100);
  window.runChildDialog(child);
  settleEvents(40);
  const std::vector<std::string> expected = {"child, width 0", "stop, width " + std::to_string(width)};
  EXPECT_EQ(steps, expected);
  EXPECT_FALSE(window_);
}

// Run by ForceQuitEndsTheProcessWhenTheCloseHangs as processes of their own.
TEST_F(MainWindowCommandsTest, DISABLED_ForceQuitWithAHangingClose) { forceQuit(new HangingWindow()); }

TEST_F(MainWindowCommandsTest, DISABLED_ForceQuitWithASlowThenHangingClose) {
  forceQuit(new SlowThenHangingWindow());
}

// The process ends with 0, by the watchdog (which says so), a second or more
// after the close stopped getting on: a close that still stops workers is
// never cut short.
TEST(ForceQuit, EndsTheProcessWhenTheCloseHangs) {
  const struct {
    const char* test;
    std::int64_t earliest;  // ms after the force quit
  } cases[] = {
      {"DISABLED_ForceQuitWithAHangingClose", 900},
      {"DISABLED_ForceQuitWithASlowThenHangingClose", 2100},
  };
  for (const auto& c : cases) {
    platform::ChildRunOptions options;
    // The bound of a test process that shows a window on a busy machine.
    options.timeLimit = std::chrono::seconds(120);
    const platform::ChildRunResult run = platform::runChildProcess(
        {platform::ownExecutablePath(), "--gtest_also_run_disabled_tests",
         std::string("--gtest_filter=MainWindowCommandsTest.") + c.test},
        options);
    const std::int64_t ended = monotonicMs();
    ASSERT_EQ(run.outcome, platform::ChildRunResult::Outcome::Exited) << c.test << run.output;
    EXPECT_EQ(run.exitCode, 0) << c.test;
    const std::size_t at = run.output.find("force quit at ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::int64_t forced = std::stoll(run.output.substr(at + 14));
    EXPECT_GE(ended - forced, c.earliest) << c.test;
    EXPECT_NE(run.output.find("did not finish in time"), std::string::npos) << c.test << run.output;
    EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
  }
}

// The first build is asked for; Cancel starts nothing.
TEST_F(MainWindowCommandsTest, BuildIndexAsksFirst) {
  ASSERT_TRUE(startInstalled());
  open();
  boxes_.texts.clear();
  command(BuildIndex);
  const LangString texts;
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0], texts.Get(108) + "|" + texts.Get(293) + "|");
  EXPECT_FALSE(isIndexBuildRunning());
  EXPECT_TRUE(window_->IsShown());
  EXPECT_TRUE(window_->openChildren().empty());
}

// While the first build runs, "Build the index now" is off: a click on it
// asks nothing and starts nothing, and it is on again once the build ended.
TEST_F(MainWindowCommandsTest, BuildIndexIsOffWhileTheBuildRuns) {
  ASSERT_TRUE(startInstalled());
  const std::string docs = dir_ + "/home/docs";
  std::filesystem::create_directories(docs);
  std::ofstream(docs + "/note.txt") << "a note about tea\n";
  sourceFolder(docs, ".TXT");
  ASSERT_FALSE(HasFatalFailure());
  // The build holds on the text of the note until the test lets it go.
  auto reading = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  theIndexThread.textOpener = [reading, release](const std::string&) -> std::unique_ptr<TextLineSource> {
    *reading = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!*release && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return nullptr;
  };
  struct Cleanup {
    std::shared_ptr<std::atomic<bool>> release;
    ~Cleanup() {
      *release = true;
      theIndexThread.textOpener = nullptr;
    }
  } cleanup{release};

  // Without a tray the window stays on the screen (iconified) while the
  // build runs, and the user may come back to it.
  CSystemTray::setTrayAvailableForTests(false);
  CBrisvaneDlg& window = open();
  auto* button = window.control<WButton>(BuildIndex);
  ASSERT_TRUE(button && button->IsShown() && button->IsEnabled());
  wxUIActionSimulator user;
  const auto click = [&] {
    movePointer(user, screenCentre(*button));
    user.MouseClick();
    settleEvents();
  };
  // The question is answered with its OK button.
  boxes_.Stop();
  WhenShown<CWarningDlg> answer([&](CWarningDlg& box) {
    if (wxWindow* ok = box.FindWindow(kWarnOkId)) {
      // The box may still be sized and centred after it shows: the click
      // waits until the pointer rests on the button where it stands now.
      // On a busy machine the first click on a box just shown now and then
      // presses nothing; the user then clicks again, as here.
      for (int attempt = 0; attempt < 3 && box.IsShown(); ++attempt) {
        pumpUntil([&] {
          const wxPoint at = screenCentre(*ok);
          movePointer(user, at);
          return screenCentre(*ok) == at && ok->GetScreenRect().Contains(wxGetMousePosition());
        });
        user.MouseClick();
        settle();
      }
    }
    boxes_.Start(30);  // a box left open ends rather than holds the test
  });
  click();
  ASSERT_TRUE(pumpUntilTrue([&] { return answer.done() && *reading; }))
      << "the build did not start; the question " << (answer.done() ? "was clicked" : "never showed")
      << "; boxes closed unanswered: " << boxes_.texts.size();
  ASSERT_TRUE(boxes_.texts.empty()) << "the question was not answered";
  ASSERT_TRUE(isIndexBuildRunning());
  // The user brings the window back while the build runs.
  CSystemTray::RestoreFromTray(&window, false);
  settleEvents();
  ASSERT_TRUE(pumpUntilTrue([&] { return window.IsShown() && button->IsShown(); }));
  EXPECT_FALSE(button->IsEnabled());

  click();
  EXPECT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  EXPECT_TRUE(window.openChildren().empty());
  EXPECT_TRUE(window.IsShown()) << "the click sent the window to the tray again";

  *release = true;
  EXPECT_TRUE(pumpUntilTrue([&] { return !isIndexBuildRunning() && button->IsEnabled(); }))
      << "the button stayed off after the build";
}

// The first build: the window waits in the tray, a click on the icon meanwhile
// shows the box that promises the window back, and the build's end keeps
// the promise: the box closes by itself and the window is there again,
// told how many files (not folders) the index holds.
TEST_F(MainWindowCommandsTest, TheFirstBuildsEndClosesTheWaitBoxAndBringsTheWindowBack) {
  ASSERT_TRUE(startInstalled());
  const std::string docs = dir_ + "/home/docs";
  std::filesystem::create_directories(docs + "/sub");
  std::ofstream(docs + "/note.txt") << "a note about tea\n";
  std::ofstream(docs + "/sub/other.txt") << "another note\n";
  sourceFolder(docs, ".TXT");
  ASSERT_FALSE(HasFatalFailure());
  // The build holds on the text of the first file until the test lets it go.
  IndexBuildHold gate;
  CBrisvaneDlg& window = open();
  boxes_.Stop();
  {
    WhenShown<CWarningDlg> question([](CWarningDlg& box) { box.EndDialog(IDOK); });
    command(BuildIndex);
    ASSERT_TRUE(pumpUntilTrue([&] { return question.done() && gate.reached(); })) << "the build did not start";
  }
  ASSERT_FALSE(window.IsShown()) << "the window did not go to the tray";

  // A click on the tray icon: the box, which the test leaves alone (a guard
  // closes it should it stay, and the test fails).
  std::string asked;
  WhenShown<CWarningDlg> waiting([&](CWarningDlg& box) {
    if (auto line = findControl(box.listControls(), kWarnLine1Id)) asked = line->text;
    gate.release();
  });
  bool guardClosed = false;
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    guardClosed = !window.openChildren().empty();
    for (CBVDialog* child : window.openChildren()) child->OnCancel();
  });
  guard.StartOnce(2 * kStateBoundMs);
  command(RestoreFromTray, wxEVT_MENU);  // returns once the box has gone
  guard.Stop();
  boxes_.Start(30);
  const LangString texts;
  EXPECT_EQ(asked, texts.Get(121));
  EXPECT_FALSE(guardClosed) << "the box stayed after the build";
  EXPECT_TRUE(pumpUntilTrue([&] { return window.IsShown(); })) << "the window did not come back";
  EXPECT_TRUE(window.openChildren().empty());
  ASSERT_FALSE(tray_->balloons.empty());
  EXPECT_EQ(tray_->balloons.back().second, fillTextArgument(texts.Get(111), "2"));
}

// A failed start of the update copy is still told when the window is
// active again after the information dialog.
TEST_F(MainWindowCommandsTest, AFailedUpdateStartOutlivesTheActivation) {
  ASSERT_TRUE(startInstalled());
  InfoDialogActions actions;
  actions.startProgram = [](const std::vector<std::string>&, std::string* error) {
    *error = "No such file or directory";
    return false;
  };
  CInfoDlg::setActions(std::move(actions));
  CBrisvaneDlg& window = open();
  wxTimer presser;
  presser.Bind(wxEVT_TIMER, [&window](wxTimerEvent&) {
    ASSERT_EQ(window.openChildren().size(), 1u);
    wxCommandEvent press(wxEVT_BUTTON, infoids::UpdateNow);
    window.openChildren().back()->ProcessWindowEvent(press);
  });
  presser.StartOnce(100);
  // Pressed without settling: the activation below is the desktop's.
  wxCommandEvent info(wxEVT_BUTTON, Info);
  window.ProcessWindowEvent(info);
  EXPECT_TRUE(window.openChildren().empty());
  window.OnActivate();  // the desktop gives the window its focus again
  EXPECT_NE(window.statusLineText(1).find("No such file or directory"), std::string::npos)
      << window.statusLineText(1);
  settleEvents();
  window.OnActivate();  // a later activation leaves the failure where it is
  EXPECT_NE(window.statusLineText(1).find("No such file or directory"), std::string::npos)
      << window.statusLineText(1);
  // Once the line has nothing to say, an activation shows the version.
  setStatusLine("", 1);
  settleEvents();
  window.OnActivate();
  EXPECT_EQ(window.statusLineText(1), LangString().Get(758) + ": " + theApp.getVersionText());
  CInfoDlg::setActions({});
}
