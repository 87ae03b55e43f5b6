// The balloon the program draws itself where no notification service
// answers: where it stands by the tray icon, and that it shows its texts,
// leaves the keyboard where it was and goes at a click.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "kit/balloon_window.h"
#include "kit/system_tray.h"
#include "tests/kit/gui_test_support.h"

namespace {

TEST(BalloonPlace, ByTheIconAndInsideTheWorkArea) {
  const wxRect work(0, 0, 1280, 1000);
  const wxSize size(300, 80);
  struct Case {
    const char* name;
    std::optional<wxRect> icon;
    wxPoint at;
  };
  const Case cases[] = {
      {"a tray at the bottom right: above the icon, right edges even", wxRect(1240, 976, 22, 22), {962, 892}},
      {"a tray at the top: below the icon", wxRect(900, 2, 22, 22), {622, 28}},
      {"an icon near the left edge: the balloon stays on the screen", wxRect(10, 976, 22, 22), {0, 892}},
      {"an icon past the right edge: the balloon stays on the screen", wxRect(1275, 976, 22, 22), {980, 892}},
      {"no icon: the bottom right corner", std::nullopt, {980, 920}},
  };
  for (const Case& c : cases) EXPECT_EQ(balloonPlace(size, c.icon, work), c.at) << c.name;
  // A work area that starts below a panel.
  EXPECT_EQ(balloonPlace(size, wxRect(600, 2, 22, 22), wxRect(0, 30, 1280, 970)), wxPoint(322, 30));
}

TEST(BalloonWindowTest, ShowsItsTextsLeavesTheKeysWhereTheyWereAndGoesAtAClick) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "typing", wxPoint(100, 100), wxSize(400, 200));
  auto* edit = new wxTextCtrl(frame, wxID_ANY);
  frame->Show();
  edit->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == edit; }));

  auto* balloon = new BalloonWindow("Brisvane", "The index is ready: 3065 files indexed.", NIIF_INFO);
  EXPECT_EQ(balloon->title(), "Brisvane");
  EXPECT_EQ(balloon->lines(), std::vector<wxString>{"The index is ready: 3065 files indexed."});
  balloon->showBy(wxRect(600, 900, 22, 22));
  ASSERT_TRUE(pumpUntil([&] { return mappedOnScreen(*balloon); }));
  settle();
  EXPECT_EQ(wxWindow::FindFocus(), edit);
  EXPECT_LT(balloon->GetScreenRect().GetBottom(), 900);  // above the icon

  wxUIActionSimulator input;
  movePointer(input, screenCentre(*balloon));
  input.MouseClick();
  EXPECT_TRUE(pumpUntil([&] { return !balloon->IsShown(); }));
  EXPECT_EQ(wxWindow::FindFocus(), edit);
  balloon->Destroy();
  frame->Destroy();
  settle();
}

// A long text wraps; a word too long for a line is broken.
TEST(BalloonWindowTest, ALongTextWraps) {
  auto* balloon = new BalloonWindow("Brisvane", std::string(60, 'w') + " " + std::string(200, 'x'), NIIF_WARNING);
  EXPECT_GE(balloon->lines().size(), 3u);
  EXPECT_LT(balloon->GetSize().x, 420);
  balloon->Destroy();
  settle();
}

}  // namespace
