// A tip shown over a window goes when a dialog opens on top of that window,
// driven by the real pointer on the test's display.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "kit/tooltip_kit.h"
#include "kit/wbutton.h"
#include "tests/kit/gui_test_support.h"

namespace {

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpToolTips();
    frame = new wxFrame(nullptr, wxID_ANY, "tips", wxPoint(300, 300), wxSize(400, 200));
    auto* panel = new wxPanel(frame);
    button = new WButton(panel, 10, "Sources", wxPoint(20, 20), wxSize(120, 30));
    button->SetToolTip("Where Brisvane looks for files");
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  // Rests the pointer on the button until its tip shows.
  void showTip() {
    wxUIActionSimulator input;
    movePointer(input, screenCentre(*button) - wxPoint(4, 4));
    movePointer(input, screenCentre(*button));
    ASSERT_TRUE(pumpUntil([] { return isToolTipShown(); })) << "the button's tip never showed";
  }

  wxFrame* frame = nullptr;
  WButton* button = nullptr;
};

TEST_F(ToolTipTest, ADialogOpenedOverTheWindowHidesTheTip) {
  showTip();
  // Away from the pointer: the pointer alone would not end the tip.
  auto* dialog = new wxDialog(frame, wxID_ANY, "over it", wxPoint(20, 20), wxSize(200, 100));
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
  settle();
  EXPECT_FALSE(isToolTipShown());
  dialog->Destroy();
}

}  // namespace
