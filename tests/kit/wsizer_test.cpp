// The sizer bar between two neighbours.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "tests/kit/gui_test_support.h"
#include "kit/wsizer.h"

namespace {

// Laid out as left panel 0..99, bar 100..105 and right panel 106..205; the callback records only
// the dragging flag of each notification.
class SizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "sizer", wxPoint(40, 40), wxSize(500, 200));
    panel = new wxPanel(frame);
    left = new wxPanel(panel, 31, wxPoint(0, 0), wxSize(100, 100));
    right = new wxPanel(panel, 32, wxPoint(106, 0), wxSize(100, 100));
    bar = new WSizer(panel, 33, wxPoint(100, 0), wxSize(6, 100));
    bar->SetNeighbours(31, 32, [this](bool dragging, wxWindow*, wxWindow*) { calls.push_back(dragging); });
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  wxPanel* left = nullptr;
  wxPanel* right = nullptr;
  WSizer* bar = nullptr;
  std::vector<bool> calls;
};

TEST_F(SizerTest, DragMovesBothNeighbours) {
  // The first call takes hold at x 3 within the bar; notifications come only from later moves and
  // the release.
  bar->dragTo(3, true);
  bar->dragTo(23, true);  // 20 to the right
  EXPECT_EQ(bar->GetPosition().x, 120);
  EXPECT_EQ(left->GetSize().x, 120);
  EXPECT_EQ(right->GetPosition().x, 126);
  // The right neighbour's right edge stays at 205, so its width shrinks from 100 to 80 while the
  // left one grows to 120.
  EXPECT_EQ(right->GetRect().GetRight(), 205);
  bar->dragTo(23, false);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(SizerTest, DragStopsTenPixelsFromTheFarEdges) {
  bar->dragTo(3, true);
  // A refused move leaves the bar where it was instead of clamping it: 10 is refused, 11 is taken.
  bar->dragTo(3 - 90, true);  // the bar's left would be 10: too close to the left neighbour's left
  EXPECT_EQ(bar->GetPosition().x, 100);
  bar->dragTo(3 - 89, true);
  EXPECT_EQ(bar->GetPosition().x, 11);
  bar->endDrag();
  bar->dragTo(3, true);
  // After a fresh grab at 11, a move that would run past the right neighbour is refused in the
  // same way.
  bar->dragTo(3 + 300, true);
  EXPECT_EQ(bar->GetPosition().x, 11);  // past the right neighbour: refused
  bar->endDrag();
}

TEST_F(SizerTest, NoHorizontalMoveCallsNothingAndReleaseCallsOnce) {
  bar->dragTo(3, true);
  bar->dragTo(3, true);
  EXPECT_TRUE(calls.empty());
  bar->dragTo(3, false);
  EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST_F(SizerTest, LostCaptureEndsTheDragOnce) {
  // A real pointer press, so the drag starts through the bar's own mouse handling rather than
  // dragTo.
  wxUIActionSimulator input;
  movePointer(input, screenCentre(*bar));
  input.MouseDown();
  ASSERT_TRUE(pumpUntil([&] { return bar->isDragging(); }));
  // The desktop takes the mouse away mid-drag.
  bar->ReleaseMouse();
  wxMouseCaptureLostEvent lost(bar->GetId());
  // A single false in `calls` shows the capture loss ended the drag and the later mouse-up added
  // no second notification.
  bar->GetEventHandler()->ProcessEvent(lost);
  EXPECT_FALSE(bar->isDragging());
  input.MouseUp();
  settle();
  EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST_F(SizerTest, NeighbourThatIsNoControlLeavesTheBarInert) {
  // Id 99 names no control, so neither the grab nor the move takes effect.
  bar->SetNeighbours(99, 0, {});
  bar->dragTo(3, true);
  EXPECT_FALSE(bar->isDragging());
  bar->dragTo(30, true);
  EXPECT_EQ(bar->GetPosition().x, 100);
}

}  // namespace
