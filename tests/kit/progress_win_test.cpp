// The progress window: redraws by step, relative positions, cancelling.
#include <gtest/gtest.h>

#include <limits>

#include <wx/gauge.h>

#include "tests/kit/gui_test_support.h"
#include "core/tick_count.h"
#include "kit/progress_win.h"
#include "kit/wbutton.h"

namespace {

// The clock of the window's draws, moved on by the test.
class TestTicks {
 public:
  TestTicks() {
    installTickSource([this] { return now; });
  }
  ~TestTicks() { installTickSource(nullptr); }
  std::uint32_t now = 1000;
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unless a test holds the clock, every position comes a whole draw
    // interval after the one before: only the step decides.
    installTickSource([this] { return ticks_ += kProgressDrawInterval; });
    window = new ProgressWin(nullptr);
    ASSERT_TRUE(window->Create());
    window->Show();
    settle();
  }
  void TearDown() override {
    window->Destroy();
    settle();
    installTickSource(nullptr);
  }
  ProgressWin* window = nullptr;
  std::uint32_t ticks_ = 0;
};

TEST_F(ProgressTest, RedrawsOnlyWhenMovedByTheStep) {
  window->setRange("Copying", 0, 100, 10);
  for (int pos = 0; pos <= 9; ++pos) window->setPos(pos);
  EXPECT_EQ(window->redrawCount(), 0);
  window->setPos(10);
  EXPECT_EQ(window->redrawCount(), 1);
  EXPECT_EQ(window->control<wxGauge>(kProgressBarId)->GetValue(), 10);
  window->setRange("Copying", 0, 100, 1);
  for (int pos = 1; pos <= 5; ++pos) window->setPos(pos);
  EXPECT_EQ(window->redrawCount(), 6);
}

TEST_F(ProgressTest, DrawsAtMostOncePerIntervalAndTheLastPositionAfterIt) {
  TestTicks ticks;
  auto* bar = window->control<wxGauge>(kProgressBarId);
  window->setRange("Copying", 0, 10000, 1);
  // A run steps the bar once per file, thousands of times within one
  // interval: one draw.
  for (int file = 0; file < 5000; ++file) window->setPos(-1);
  EXPECT_EQ(window->redrawCount(), 1);
  EXPECT_EQ(bar->GetValue(), 1);
  // The position that came last shows once the interval is over, also
  // when no further position comes.
  ticks.now += kProgressDrawInterval;
  ASSERT_TRUE(pumpUntil([&] { return bar->GetValue() == 5000; }));
  EXPECT_EQ(window->redrawCount(), 2);
  // After the interval a position is drawn at once.
  ticks.now += kProgressDrawInterval;
  window->setPos(6000);
  EXPECT_EQ(bar->GetValue(), 6000);
  EXPECT_EQ(window->redrawCount(), 3);
  // A position held back is not drawn after a cancel.
  window->setPos(7000);
  window->OnCancel();
  ticks.now += kProgressDrawInterval;
  window->setPos(8000);
  settle();
  EXPECT_EQ(bar->GetValue(), 6000);
  EXPECT_EQ(window->redrawCount(), 3);
}

TEST_F(ProgressTest, NegativePositionAdvances) {
  window->setRange("x", 0, 100, 1);
  window->setPos(20);
  EXPECT_EQ(window->setPos(-5), 25);
}

// The ends of the int range: the bar stays within its range and a relative
// step past the largest position stops there (run under UBSan too).
TEST_F(ProgressTest, ExtremeRangesAndStepsStayInRange) {
  constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
  auto* bar = window->control<wxGauge>(kProgressBarId);
  window->setRange("x", kLow, kHigh, 1);
  EXPECT_EQ(bar->GetRange(), kHigh);
  EXPECT_EQ(window->setPos(kHigh), kHigh);
  EXPECT_EQ(bar->GetValue(), kHigh);
  window->setRange("x", 0, 10, 1);
  window->setPos(5);
  EXPECT_EQ(window->setPos(kLow), kHigh);
  EXPECT_EQ(bar->GetValue(), 10);
  window->setRange("x", kHigh, kLow, kHigh);
  EXPECT_EQ(bar->GetRange(), 1);
  EXPECT_EQ(window->setPos(kLow + 1), kHigh);
  EXPECT_EQ(bar->GetValue(), 0);
}

TEST_F(ProgressTest, ShowsTheTextAndTheHeader) {
  window->setRange("Downloading the update", 0, 10, 1);
  const auto controls = window->listControls();
  EXPECT_EQ(findControl(controls, kProgressTextId)->text, "Downloading the update");
  EXPECT_EQ(findControl(controls, kProgressPictureId)->bitmapId, 534);
  // The text paints the window's background: it lies beside the picture,
  // not over its corner.
  EXPECT_FALSE(findControl(controls, kProgressPictureId)->rect.Intersects(findControl(controls, kProgressTextId)->rect));
  EXPECT_EQ(findControl(controls, 2)->bitmapId, 375);
  EXPECT_FALSE(findControl(controls, 2)->text.empty());
}

TEST_F(ProgressTest, CancelHidesAndLaterCallsAreSafe) {
  window->setRange("x", 0, 100, 1);
  wxUIActionSimulator input;
  movePointer(input, screenCentre(*window->FindWindow(2)));
  input.MouseClick();
  ASSERT_TRUE(pumpUntil([&] { return window->isCancelled(); }));
  EXPECT_FALSE(window->IsShown());
  const int redraws = window->redrawCount();
  EXPECT_EQ(window->setPos(50), 50);  // the owner still holds the window
  EXPECT_EQ(window->currentPos(), 50);
  EXPECT_EQ(window->redrawCount(), redraws);
}

TEST(ProgressFactory, EngineGetsAShownWindowItCanCancel) {
  auto progress = createProgressWindow();
  ASSERT_TRUE(progress);
  progress->setRange("Working", 0, 3, 1);
  progress->setPos(1);
  EXPECT_FALSE(isProgressCancelled(progress.get()));
  progress.reset();  // the owner ends it
  settle();
}

}  // namespace
