// Where a dragged caption-less window goes: it keeps its size and a strip of
// it stays on one of the monitors, whichever the pointer takes it to; and
// where a window opens centred on a monitor.
#include <gtest/gtest.h>

#include <vector>

#include "kit/monitor_areas.h"
#include "kit/window_drag.h"

namespace {

struct DragCase {
  const char* what;
  std::vector<wxRect> areas;
  wxRect start;
  wxPoint offset;
  wxPoint expected;
};

// Two monitors side by side, 1920x1080 each, the left one with a 30-pixel
// panel at its bottom; and two of unlike heights, the smaller one right.
const std::vector<wxRect> kSideBySide = {wxRect(0, 0, 1920, 1050), wxRect(1920, 0, 1920, 1080)};
const std::vector<wxRect> kUnlike = {wxRect(0, 0, 1920, 1200), wxRect(1920, 0, 1280, 720)};

TEST(WindowDragTest, TheWindowMovesWithinTheMonitorsAndKeepsItsSize) {
  const wxRect window(900, 200, 931, 587);
  const DragCase cases[] = {
      {"within one monitor", kSideBySide, window, {100, 50}, {1000, 250}},
      {"onto the second monitor", kSideBySide, window, {1500, 0}, {2400, 200}},
      {"across the border between them", kSideBySide, window, {1000, 100}, {1900, 300}},
      {"far past the second one's right edge", kSideBySide, window, {5000, 0}, {3840 - 17, 200}},
      {"far past the first one's left edge", kSideBySide, window, {-5000, 0}, {17 - 931, 200}},
      {"up, off every monitor", kSideBySide, window, {0, -5000}, {900, 17 - 587}},
      {"down onto the panel", kSideBySide, window, {0, 5000}, {900, 1050 - 17}},
      {"down on the second, which has no panel", kSideBySide, window, {1500, 5000}, {2400, 1080 - 17}},
      {"below the shorter monitor", kUnlike, window, {1500, 800}, {2400, 720 - 17}},
      {"below the shorter monitor, the taller one nearer", kUnlike, window, {1100, 1200}, {1920 - 17, 1200 - 17}},
      {"no monitor known", {}, window, {-5000, -5000}, {-4100, -4800}},
  };
  for (const DragCase& drag : cases) {
    SCOPED_TRACE(drag.what);
    const wxRect moved = WindowDrag::limited(drag.start, drag.offset, drag.areas);
    EXPECT_EQ(moved.GetPosition(), drag.expected);
    EXPECT_EQ(moved.GetSize(), drag.start.GetSize());
  }
}

TEST(WindowDragTest, AMonitorSmallerThanTwoStripsStillHoldsTheWindow) {
  const std::vector<wxRect> small = {wxRect(0, 0, 20, 20)};
  const wxRect moved = WindowDrag::limited(wxRect(0, 0, 10, 10), wxPoint(100, 100), small);
  EXPECT_EQ(moved.GetSize(), wxSize(10, 10));
  EXPECT_TRUE(moved.Intersects(small[0]));
}

TEST(MonitorAreasTest, AWindowCentresOnItsMonitorWithItsTopOnIt) {
  const wxRect second(1920, 30, 1280, 690);
  EXPECT_EQ(centredIn(second, wxSize(400, 200)), wxPoint(1920 + 440, 30 + 245));
  // Taller or wider than the monitor: its top and left edges on it.
  EXPECT_EQ(centredIn(second, wxSize(400, 900)), wxPoint(1920 + 440, 30));
  EXPECT_EQ(centredIn(second, wxSize(1400, 200)), wxPoint(1920, 30 + 245));
}

TEST(MonitorAreasTest, ABoxStandsOverItsOwnerWithinTheOwnersMonitor) {
  const wxRect monitor(1920, 30, 2560, 1410);
  const struct {
    wxRect owner;
    wxSize box;
    wxPoint expected;
  } cases[] = {
      // An owner at the left of a wide monitor: the box over it, not in the
      // monitor's middle.
      {wxRect(1940, 100, 900, 600), wxSize(400, 200), wxPoint(1940 + 250, 100 + 200)},
      // An owner at the right edge: the box kept whole on the monitor.
      {wxRect(4300, 100, 400, 300), wxSize(600, 200), wxPoint(1920 + 2560 - 600, 100 + 50)},
      // A box taller than the monitor: its top on it.
      {wxRect(2000, 100, 900, 600), wxSize(400, 2000), wxPoint(2000 + 250, 30)},
  };
  for (const auto& c : cases) EXPECT_EQ(centredOver(c.owner, monitor, c.box), c.expected) << c.owner.x;
}

}  // namespace
