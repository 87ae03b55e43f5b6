// The choosers run in a child process of the program: a name chosen there
// comes back as the file system's bytes, the chooser stays above the window
// that asked for it, and a child that shows no chooser in time (the toolkit
// held by a medium that does not answer) is ended and the user told so.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "core/warning_box.h"
#include "kit/chooser_child.h"
#include "kit/warning_dlg.h"
#include "platform/files.h"
#include "platform/medium_probe.h"
#include "tests/kit/gui_test_support.h"

namespace {

// The shown top-level X window titled `title`, or 0.
Window shownWindowTitled(Display* display, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &name) && name && title == name &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

class ChooserChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = ::testing::TempDir() + "chooser-XXXXXX";
    ASSERT_TRUE(mkdtemp(base_.data()));
    frame_ = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(50, 50), wxSize(300, 200));
    frame_->Show();
    settle();
    runChoosersInThisProcess(false);
  }
  void TearDown() override {
    runChoosersInThisProcess(true);
    setChooserProgram({});
    installWarningDialogs();
    frame_->Destroy();
    settle();
    std::filesystem::remove_all(base_);
  }

  std::string base_;
  wxFrame* frame_ = nullptr;
};

TEST_F(ChooserChildTest, AFolderNotNamedInUtf8ComesBackByteExactAboveItsOwner) {
  // Latin-1, as an older disk or another system names them.
  const std::string start = base_ + "/Dossier r\xE9serv\xE9 caf\xE9";
  std::filesystem::create_directories(start);
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::Folder;
  request.title = "Latin-1 folder";
  request.start = start;

  Display* display = XOpenDisplay(nullptr);
  ASSERT_TRUE(display);
  const Window owner = GDK_WINDOW_XID(gtk_widget_get_window(frame_->GetHandle()));
  Window transientFor = 0;
  bool opened = false;
  // The child's chooser once it shows: opened (Alt+O) where it started.
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const Window chooser = shownWindowTitled(display, request.title);
    if (!chooser || opened) return;
    opened = true;
    answer.Stop();
    XGetTransientForHint(display, chooser, &transientFor);
    XSetInputFocus(display, chooser, RevertToParent, CurrentTime);
    XSync(display, False);
    wxUIActionSimulator().Char('o', wxMOD_ALT);
  });
  answer.Start(50);
  // With the toolkit's debug messages on, which it writes to its standard
  // output, as well.
  const char* debug = std::getenv("G_MESSAGES_DEBUG");
  const std::optional<std::string> debugBefore = debug ? std::optional<std::string>(debug) : std::nullopt;
  ::setenv("G_MESSAGES_DEBUG", "all", 1);
  const std::optional<std::vector<std::string>> chosen = chooseOnDesktop(frame_, request);
  if (debugBefore) ::setenv("G_MESSAGES_DEBUG", debugBefore->c_str(), 1);
  else ::unsetenv("G_MESSAGES_DEBUG");
  answer.Stop();
  ASSERT_TRUE(opened) << "no chooser showed";
  EXPECT_EQ(transientFor, owner) << "the chooser is not kept above the window that asked for it";
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, std::vector<std::string>{start});
  XCloseDisplay(display);
}

// A child that cannot be started, or ends before it could show a chooser
// (no display of its own, a crash): the user still gets the chooser, shown
// by the program itself.
TEST_F(ChooserChildTest, WithoutAChildTheChooserIsShownHere) {
  const std::string endsAtOnce = base_ + "/ends-at-once";
  std::ofstream(endsAtOnce) << "#!/bin/sh\nexit 1\n";
  ::chmod(endsAtOnce.c_str(), 0700);
  for (const std::string& program : {base_ + "/no-such-program", endsAtOnce}) {
    SCOPED_TRACE(program);
    setChooserProgram(program);
    ChooserRequest request;
    request.kind = ChooserRequest::Kind::Folder;
    request.title = "A folder here";
    request.start = base_;
    bool shownHere = false;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    // The chooser once it shows, in this very process: cancelled (Escape).
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      const Window chooser = shownWindowTitled(display, request.title);
      if (!chooser || shownHere) return;
      shownHere = true;
      answer.Stop();
      XSetInputFocus(display, chooser, RevertToParent, CurrentTime);
      XSync(display, False);
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    answer.Start(50);
    EXPECT_EQ(chooseOnDesktop(frame_, request), std::nullopt);
    answer.Stop();
    XCloseDisplay(display);
    EXPECT_TRUE(shownHere) << "no chooser was shown";
  }
}

// A stand-in child that says `says` and then hangs: told when it ends,
// the warning shown to the user kept.
class HeldChooserChildTest : public ChooserChildTest {
 protected:
  void holdChild(const std::string& says) {
    pidFile_ = base_ + "/child.pid";
    const std::string script = base_ + "/held-chooser";
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile_ << "'\nprintf " << says << "\nexec sleep 600\n";
    ::chmod(script.c_str(), 0700);
    setChooserProgram(script);
    installWarningBox([this](const WarningRequest& request, bool*) {
      told_ = request;
      return 1;
    });
  }
  // The child's pid; 0 before it wrote it.
  int childPid() const {
    std::string pid;
    return platform::readWholeFile(pidFile_, &pid) ? std::atoi(pid.c_str()) : 0;
  }
  // The user was told that a medium does not answer, and the held child is
  // gone (killed and reaped).
  void expectToldAndChildEnded() {
    ASSERT_TRUE(told_.has_value()) << "the user was not told";
    EXPECT_EQ(told_->textId, 9644);
    const std::string pid = std::to_string(childPid());
    EXPECT_TRUE(pumpUntil([&] { return !std::filesystem::exists("/proc/" + pid); })) << "the child " << pid << " lives on";
  }

  std::string pidFile_;
  std::optional<WarningRequest> told_;
};

// A child that is ready but shows no chooser (its toolkit waits on a
// medium): the call returns after the medium's limit, the user is told that
// a medium does not answer, and the child is ended, not waited for.
TEST_F(HeldChooserChildTest, AChildThatShowsNoChooserIsEndedAndTheUserTold) {
  holdChild("R");
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::Folder;
  request.title = "A folder";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(chooseOnDesktop(frame_, request), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - started, platform::kMediumAnswerLimit);
  expectToldAndChildEnded();
}

// A chooser that shows and then stops answering (the user chose a file on
// a stick that hangs, and the toolkit looks at it): the program's windows
// do not stay disabled for good; the child is ended and the user told.
TEST_F(HeldChooserChildTest, AShownChooserThatStopsAnsweringIsEndedAndTheUserTold) {
  holdChild("RS");
  // Should the call not return by itself, the child is ended from here
  // after a while, which returns it untold.
  bool endedFromHere = false;
  wxTimer ender;
  ender.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (childPid() <= 0) return;
    endedFromHere = true;
    ::kill(childPid(), SIGKILL);
  });
  ender.Start(30000, wxTIMER_ONE_SHOT);
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::OpenFiles;
  request.title = "Files";
  EXPECT_EQ(chooseOnDesktop(frame_, request), std::nullopt);
  ender.Stop();
  EXPECT_FALSE(endedFromHere) << "the program waited on the hung chooser";
  expectToldAndChildEnded();
}

}  // namespace
