/*
 * Checks the tray icon's animation: the frame limit for each icon height, the red rows of each
 * progress frame, the pixels of built frames, and the frame a chooser picks for each progress
 * value.
 */
#include "ui/tray_frames.h"

#include <gtest/gtest.h>

TEST(TrayFrames, EachProgressFrameShowsOneMoreRedRow) {
  struct Case {
    int height;
    int limit;
    int frame;
    std::vector<int> rows;
  };
  // Each frame paints frame−1 rows: at height 16, frame 5 gives four rows starting at row 8; at
  // heights 6 and 8 the rows start at row 0; height 32 gets none.
  const std::vector<Case> cases = {
      {6, 8, 2, {0}},
      {6, 8, 7, {0, 1, 2, 3, 4, 5}},
      {8, 10, 9, {0, 1, 2, 3, 4, 5, 6, 7}},
      {16, 10, 2, {8}},
      {16, 10, 5, {8, 9, 10, 11}},
      {16, 10, 9, {8, 9, 10, 11, 12, 13, 14, 15}},
      {32, 10, 10, {}},
      {32, 10, 1, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trayFrameLimit(c.height), c.limit) << c.height;
    EXPECT_EQ(progressFrameRedRows(c.frame, c.height), c.rows) << c.height << " frame " << c.frame;
  }
}

TEST(TrayFrames, BuiltFramesDifferFromEachOther) {
  wxImage icon(16, 16);
  icon.SetRGB(wxRect(0, 0, 16, 16), 10, 20, 30);
  std::mt19937 random(7);
  const auto frames = buildTrayFrames(icon, random);
  for (int k = 0; k < kTrayFrameCount; ++k) ASSERT_TRUE(frames[k].IsOk()) << k;
  for (int k = 3; k < kTrayFrameCount; ++k) {
    // Frame k adds row 8+(k−2): for k=3, row 9 is red (255) there but still has the icon's red of
    // 10 in frame 2.
    const int newRow = 8 + (k - 2);
    EXPECT_EQ(frames[k].GetRed(0, newRow), 255) << k;
    EXPECT_EQ(frames[k - 1].GetRed(0, newRow), 10) << k;
  }
  EXPECT_NE(memcmp(frames[0].GetData(), icon.GetData(), 16 * 16 * 3), 0);
}

TEST(TrayFrames, RequestsChooseFrames) {
  TrayFrameChooser chooser;
  using K = TrayFrameChoice::Kind;
  EXPECT_EQ(chooser.choose(100, 32), (TrayFrameChoice{K::Frame, 9}));
  EXPECT_EQ(chooser.choose(250, 32), TrayFrameChoice{});  // still frame 9
  EXPECT_EQ(chooser.choose(0, 32), (TrayFrameChoice{K::Frame, 2}));
  EXPECT_EQ(chooser.choose(0, 32), TrayFrameChoice{});
  EXPECT_EQ(chooser.choose(50, 32), (TrayFrameChoice{K::Frame, 6}));
  EXPECT_EQ(chooser.choose(-2, 32), (TrayFrameChoice{K::Frame, 1}));
  EXPECT_EQ(chooser.choose(-2, 32), (TrayFrameChoice{K::Frame, 0}));
  // −1 asks for the window icon instead of a frame, while two −2 values gave frames 1 and then 0.
  EXPECT_EQ(chooser.choose(-1, 32), (TrayFrameChoice{K::WindowIcon, 0}));
  EXPECT_EQ(chooser.choose(100, 6), (TrayFrameChoice{K::Frame, 7}));
}
