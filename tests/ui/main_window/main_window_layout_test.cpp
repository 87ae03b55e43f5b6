#include "ui/main_window_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(MainWindowLayout, StatusLinesShareTheStripUnderTheGrid) {
  const auto rects = statusLineRects(wxRect(200, 50, 600, 400), 500);
  EXPECT_EQ(rects[0], wxRect(200, 450, 180, 46));
  EXPECT_EQ(rects[1], wxRect(380, 450, 150, 46));
  EXPECT_EQ(rects[2], wxRect(530, 450, 90, 46));
  EXPECT_EQ(rects[3], wxRect(620, 450, 180, 46));
}

TEST(MainWindowLayout, TreeWidthOutsideTheGridOpensAt130) {
  EXPECT_EQ(clampTreeWidth(20, 600), 130);
  EXPECT_EQ(clampTreeWidth(30, 600), 30);
  EXPECT_EQ(clampTreeWidth(570, 600), 570);
  EXPECT_EQ(clampTreeWidth(571, 600), 130);
  EXPECT_EQ(clampTreeWidth(5000, 600), 130);
}

TEST(MainWindowLayout, MinimumSizes) {
  MinimumSizeRule rule{false, 1, wxSize(800, 585), false, wxSize(1280, 1000)};
  EXPECT_EQ(minimumWindowSize(rule), wxSize(600, 315));
  rule.advancedOpen = true;
  EXPECT_EQ(minimumWindowSize(rule), wxSize(600, 560));
  rule.viewMode = 3;
  EXPECT_EQ(minimumWindowSize(rule), wxSize(800, 585));
  rule.maximised = true;
  EXPECT_EQ(minimumWindowSize(rule), wxSize(1280, 1000));
}

// On a work area smaller than a least size the least size is the work area:
// 1024 x 570 is a 1024 x 600 screen less a 30-pixel panel.
TEST(MainWindowLayout, MinimumSizesFitTheWorkArea) {
  const struct {
    int viewMode;
    bool advancedOpen;
    wxSize workArea, least;
  } cases[] = {
      {3, false, wxSize(1024, 570), wxSize(800, 570)},   // the start page, taller than the area
      {1, true, wxSize(1024, 570), wxSize(600, 560)},    // the advanced panel still fits
      {1, true, wxSize(1024, 520), wxSize(600, 520)},
      {1, false, wxSize(560, 300), wxSize(560, 300)},
  };
  for (const auto& c : cases) {
    const MinimumSizeRule rule{c.advancedOpen, c.viewMode, wxSize(800, 585), false, c.workArea};
    EXPECT_EQ(minimumWindowSize(rule), c.least) << c.workArea.x << "x" << c.workArea.y;
  }
}

TEST(MainWindowLayout, PicturesAreCopiedOnlyWithinTheirOwnPixels) {
  MainBackgroundInput in;
  in.client = wxRect(0, 0, 1000, 700);
  in.grid = wxRect(300, 80, 680, 560);
  in.tabs = wxRect(276, 100, 20, 182);
  in.header = wxSize(400, 120);
  in.picture = wxSize(500, 300);
  in.viewMode = 3;
  const auto plan = planMainBackground(in);
  for (const auto& band : plan.bands) EXPECT_FALSE(band.rect.IsEmpty());
  ASSERT_EQ(plan.headerCopies.size(), 2u);
  EXPECT_EQ(plan.headerCopies[0].source, wxRect(0, 0, 300, 120));
  EXPECT_EQ(plan.headerCopies[0].at, wxPoint(0, 580));
  // 59 rows between the grid and the window's bottom, the picture's last 59.
  EXPECT_EQ(plan.headerCopies[1].source, wxRect(300, 61, 100, 59));
  EXPECT_EQ(plan.headerCopies[1].at, wxPoint(300, 640));
  ASSERT_EQ(plan.pictureCopies.size(), 1u);
  EXPECT_EQ(plan.pictureCopies[0].source, wxRect(0, 0, 500, 300));
  EXPECT_EQ(plan.pictureCopies[0].at, wxPoint(300, 80));
  EXPECT_EQ(plan.overlayAt, wxPoint(296, 12));

  in.header = wxSize(200, 40);  // narrower than the criteria panel, lower than the status strip
  in.viewMode = 1;
  const auto small = planMainBackground(in);
  ASSERT_EQ(small.headerCopies.size(), 1u);
  EXPECT_EQ(small.headerCopies[0].source, wxRect(0, 0, 200, 40));
  EXPECT_TRUE(small.pictureCopies.empty());
}

TEST(MainWindowLayout, AStatusLineShortOfRoomTakesWhatTheOthersLeave) {
  struct Case {
    std::array<int, 4> needed;
    std::array<int, 4> widths;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {180, 150, 90, 180}},          // the shares
      {{300, 40, 0, 0}, {300, 150, 90, 60}},        // line 0 takes from line 3 first, the one with most to spare
      {{300, 500, 20, 20}, {300, 260, 20, 20}},     // line 0 served first; line 1 takes what is left
      {{700, 50, 50, 50}, {450, 50, 50, 50}},       // never more than the others leave
      {{100, 100, 50, 100}, {180, 150, 90, 180}},   // all fit: the shares stand
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statusLineWidths(600, c.needed), c.widths) << c.needed[0] << "," << c.needed[1];
  }
}

TEST(MainWindowLayout, TreeTabsStayInsideALowGrid) {
  const auto tall = treeTabRects(294, 64, 600);
  EXPECT_EQ(tall[0], wxRect(294, 162, 20, 182));
  EXPECT_EQ(tall[1], wxRect(294, 346, 20, 182));
  for (int bottom : {285, 300, 529}) {  // 600 x 315 is a grid from 64 to 285
    const auto low = treeTabRects(294, 64, bottom);
    EXPECT_EQ(low[0].y, 162) << bottom;
    EXPECT_LE(low[1].GetBottom(), bottom - 1) << bottom;
    EXPECT_FALSE(low[0].Intersects(low[1])) << bottom;
    EXPECT_EQ(low[0].height, low[1].height) << bottom;
  }
}

TEST(MainWindowLayout, PicturesStayClearOfThePanelAndTheHeaderButtons) {
  MainBackgroundInput in;
  in.client = wxRect(0, 0, 600, 315);
  in.grid = wxRect(316, 64, 276, 221);
  in.tabs = wxRect(294, 162, 20, 60);
  in.header = wxSize(800, 120);
  in.overlay = wxSize(160, 36);
  in.panelBottom = 285;
  // No room for the left piece of the header under the panel: it is left
  // out, and the band beside the grid goes down to the bottom.
  const auto plan = planMainBackground(in);
  for (const auto& copy : plan.headerCopies) EXPECT_GE(copy.at.x, in.grid.GetLeft());
  EXPECT_TRUE(std::any_of(plan.bands.begin(), plan.bands.end(), [](const SkinBand& band) {
    return band.rect.GetLeft() == 0 && band.rect.GetBottom() == 314;
  }));
  EXPECT_TRUE(plan.overlayShown);
  // A button where the overlay would be leaves it out.
  in.keepClear = {wxRect(200, 4, 90, 28), wxRect(430, 3, 90, 30)};
  EXPECT_FALSE(planMainBackground(in).overlayShown);
  in.keepClear = {wxRect(480, 3, 90, 30)};
  EXPECT_TRUE(planMainBackground(in).overlayShown);
  // A tall window keeps the whole picture.
  in.client = wxRect(0, 0, 900, 700);
  EXPECT_EQ(planMainBackground(in).headerCopies[0].source, wxRect(0, 0, 316, 120));
}
