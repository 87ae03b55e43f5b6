// The skinned button driven by real mouse input on its own display.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "tests/desktop/desktop_view.h"
#include "tests/desktop/test_desktop.h"
#include "tests/kit/gui_test_support.h"
#include "kit/wbutton.h"

namespace {

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(50, 50), wxSize(600, 300));
    panel = new wxPanel(frame);
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  WButton* add(int id, wxPoint at, wxSize size = wxSize(90, 30)) {
    auto* button = new WButton(panel, id, "Go", at, size);
    button->SetBitmaps(596, 597, -1, 0xFF00FF);
    panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { clicks.push_back(e.GetId()); }, id);
    return button;
  }
  void click(const wxWindow& target) {
    wxUIActionSimulator input;
    movePointer(input, screenCentre(target));
    input.MouseClick();
    settle();
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  std::vector<int> clicks;
};

TEST_F(ButtonTest, ClickReachesTheParentOnce) {
  WButton* button = add(10, wxPoint(20, 20));
  settle();
  click(*button);
  ASSERT_TRUE(pumpUntil([&] { return !clicks.empty(); }));
  settle();
  EXPECT_EQ(clicks, std::vector<int>{10});
  EXPECT_FALSE(button->IsDown());  // a push button pops up
}

TEST_F(ButtonTest, PressOnOneReleaseOnAnotherClicksNeither) {
  WButton* first = add(10, wxPoint(20, 20));
  WButton* second = add(11, wxPoint(200, 20));
  settle();
  wxUIActionSimulator input;
  movePointer(input, screenCentre(*first));
  input.MouseDown();
  settle();
  EXPECT_TRUE(first->IsDown());
  movePointer(input, screenCentre(*second));
  input.MouseUp();
  settle();
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(first->IsDown());
  EXPECT_FALSE(second->IsDown());
}

// Under a window manager whose click-to-focus grab holds the pointer at a
// press: a hand that lets go and moves off at once (before the grab lets
// the press through) clicks; one that drags off, or onto another button,
// before letting go does not; one that drags off and back does.
TEST_F(ButtonTest, UnderAWindowManagerAClickCountsWhereThePointerWasLetGo) {
  frame->Destroy();
  settle();
  testdesktop::TestDesktop desktop(::testing::TempDir());
  std::string why;
  ASSERT_TRUE(desktop.startWindowManager(&why)) << why;
  Display* server = XOpenDisplay(nullptr);
  ASSERT_NE(server, nullptr);
  testdesktop::DesktopView view;
  enum Step { OnFirst, OnSecond, Off, Press, Release };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool atOnce;  // the server's events sent before the program reads any
    std::vector<int> clicks;
  };
  const Case cases[] = {
      {"let go, then moved off at once", {OnFirst, Press, Release, Off}, true, {10}},
      {"dragged off and let go", {OnFirst, Press, Off, Release}, false, {}},
      {"dragged onto the other button", {OnFirst, Press, OnSecond, Release}, false, {}},
      {"dragged off and back", {OnFirst, Press, Off, OnFirst, Release}, false, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(50, 50), wxSize(600, 300));
    panel = new wxPanel(frame);
    WButton* first = add(10, wxPoint(20, 20));
    WButton* second = add(11, wxPoint(200, 20));
    int releases = 0;
    first->pressCallback = [&](int code, WButton&) { return code == 0 ? ++releases : 0; };
    frame->Show();
    // Framed and placed by the window manager, wherever it puts it (openbox
    // at times takes the screen's corner over the asked-for place), and
    // given the keys.
    ASSERT_TRUE(pumpUntil([&] {
      if (!frame->IsActive()) return false;
      const wxPoint centre = screenCentre(*first);
      for (const testdesktop::ShownWindow& shown : view.shownWindowsOf(::getpid())) {
        const testdesktop::ScreenRect& r = shown.rect;
        if (shown.name == "buttons" && centre.x >= r.x && centre.x < r.x + r.width && centre.y >= r.y &&
            centre.y < r.y + r.height)
          return true;
      }
      return false;
    }));
    settle();
    clicks.clear();
    const wxPoint firstAt = screenCentre(*first), secondAt = screenCentre(*second);
    for (const Step step : c.steps) {
      const wxPoint to = step == OnFirst ? firstAt : step == OnSecond ? secondAt : wxPoint(900, 700);
      if (step == Press || step == Release)
        XTestFakeButtonEvent(server, 1, step == Press, CurrentTime);
      else
        XTestFakeMotionEvent(server, DefaultScreen(server), to.x, to.y, CurrentTime);
      XSync(server, False);
      if (c.atOnce || step == Release) continue;
      // A hand's pace: each step reaches the button before the next.
      if (step == Press) {
        ASSERT_TRUE(pumpUntil([&] { return first->IsDown(); }));
      } else if (step != OnFirst || !first->IsDown()) {
        ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == to && (step == OnFirst || !first->IsDown()); }));
      }
      settle(5);
    }
    ASSERT_TRUE(pumpUntil([&] { return releases > 0; }));
    settle();  // the click, if any, was posted as the release was handled
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(first->IsDown());
    frame->Destroy();
    settle();
  }
  XCloseDisplay(server);
  frame = new wxFrame(nullptr, wxID_ANY, "buttons");
}

TEST_F(ButtonTest, RadioGroupReleasesTheOthers) {
  static const int group[] = {10, 11, 12, 0};
  std::vector<WButton*> buttons;
  for (int i = 0; i < 3; ++i) {
    WButton* b = add(10 + i, wxPoint(20 + 110 * i, 20));
    b->SetStyle(BS_AUTORADIOBUTTON);
    b->SetRadioGroup(group);
    buttons.push_back(b);
  }
  buttons[0]->SetDown(true);
  buttons[1]->SetDown(true);
  settle();
  click(*buttons[2]);
  ASSERT_TRUE(pumpUntil([&] { return clicks.size() == 1; }));
  EXPECT_FALSE(buttons[0]->IsDown());
  EXPECT_FALSE(buttons[1]->IsDown());
  EXPECT_TRUE(buttons[2]->IsDown());  // stays down until released by code
}

TEST_F(ButtonTest, HoverShowsTheHotBitmapAndMovingOnUnHotsAtOnce) {
  WButton* first = add(10, wxPoint(20, 20));
  WButton* second = add(11, wxPoint(200, 20));
  second->SetBitmaps(455, -1, -1, 0xFF00FF);  // no hot bitmap: tinted
  settle();
  wxUIActionSimulator input;
  movePointer(input, screenCentre(*first));
  ASSERT_TRUE(pumpUntil([&] { return first->IsHot(); }));
  EXPECT_EQ(first->drawnBitmapId(), 597);
  movePointer(input, screenCentre(*second));
  ASSERT_TRUE(pumpUntil([&] { return second->IsHot(); }));
  EXPECT_FALSE(first->IsHot());
  EXPECT_EQ(second->drawnBitmapId(), 455);
  EXPECT_TRUE(second->drawsTinted());
  // Leaving: the hover timer takes the hot look away a moment later.
  movePointer(input, wxPoint(5, 5));
  EXPECT_TRUE(pumpUntil([&] { return !second->IsHot(); }));
}

TEST_F(ButtonTest, PressedBitmapDefaultsToTheNormalOne) {
  WButton* button = add(10, wxPoint(20, 20));
  button->SetDown(true);
  EXPECT_EQ(button->drawnBitmapId(), 596);
  button->SetBitmaps(596, 597, 455, 0xFF00FF);
  EXPECT_EQ(button->drawnBitmapId(), 455);
}

TEST_F(ButtonTest, SetTextWrapsWhenFarTooWideAndWidensWhenSlightlyTooWide) {
  WButton* wraps = add(10, wxPoint(20, 20), wxSize(80, 20));
  const int oneLine = [&] {
    wraps->SetText("Go");
    return wraps->GetSize().y;
  }();
  wraps->SetText("A caption far wider than the button could ever show on one line");
  EXPECT_EQ(wraps->GetSize().x, 80);
  EXPECT_GT(wraps->GetSize().y, oneLine);

  // A caption that needs a little more than the button's width (less than
  // 30 pixels more) widens it instead of wrapping.
  WButton* widens = add(11, wxPoint(20, 100), wxSize(80, 20));
  std::string caption = "G";
  for (;; caption += "o") {
    widens->SetLabel(wxString::FromUTF8(caption));
    const int needed = 20 + 16 + widens->CaptionExtent(1000).x + 16;  // left, bitmap, caption, margins
    if (needed > 100 + 10) break;
  }
  widens->SetSize(80, 20);
  widens->SetText(caption);
  EXPECT_GT(widens->GetSize().x, 80);
  EXPECT_EQ(widens->GetSize().y, oneLine);
}

TEST_F(ButtonTest, SetTextOnAButtonNoWiderThanItsBitmapKeepsOneLine) {
  WButton* narrow = add(10, wxPoint(20, 20), wxSize(16, 20));  // the bitmap is 16 wide
  narrow->SetText("A long caption that cannot fit anywhere near this button");
  EXPECT_EQ(narrow->GetSize().x, 16);
  EXPECT_GT(narrow->GetSize().y, 0);
}

TEST_F(ButtonTest, FixedSizeKeepsTheSize) {
  WButton* button = add(10, wxPoint(20, 20), wxSize(60, 20));
  button->SetFixedSize(true);
  button->SetText("A much longer caption than before");
  EXPECT_EQ(button->GetSize(), wxSize(60, 20));
  EXPECT_EQ(button->GetText(), "A much longer caption than before");
}

}  // namespace
