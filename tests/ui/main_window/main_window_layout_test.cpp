#include "ui/main_window_layout.h"

#include <gtest/gtest.h>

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
