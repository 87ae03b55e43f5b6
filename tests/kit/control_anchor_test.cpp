// Anchoring: where a control goes when its dialog grows or shrinks.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/stattext.h>

#include "kit/control_anchor.h"

namespace {

struct AnchorCase {
  std::uint32_t flags;
  int growth;  // the same on both axes
  AnchorRect expected;
};

// A control at (100, 50)-(160, 70) in a client of 300 x 200.
const AnchorRect kControl{100, 50, 160, 70};
const AnchorRect kClient{0, 0, 300, 200};

class AnchorFlags : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorFlags, MoveStretchOrKeepTheMiddle) {
  const AnchorCase& c = GetParam();
  const AnchorRect grown{0, 0, kClient.right + c.growth, kClient.bottom + c.growth};
  EXPECT_EQ(ControlAnchor::anchored(kControl, c.flags, kClient, grown), c.expected);
}

// Without flags the control keeps its distance from the middle: each half
// is truncated, so an odd growth moves it by the smaller half.
INSTANTIATE_TEST_SUITE_P(
    Table, AnchorFlags,
    ::testing::Values(AnchorCase{0, 100, {150, 100, 210, 120}}, AnchorCase{0, 101, {150, 100, 210, 120}},
                      AnchorCase{0, 37, {118, 68, 178, 88}}, AnchorCase{0, -37, {81, 31, 141, 51}},
                      AnchorCase{7, 100, {100, 50, 260, 70}}, AnchorCase{7, 101, {100, 50, 261, 70}},
                      AnchorCase{7, 37, {100, 50, 197, 70}}, AnchorCase{7, -37, {100, 50, 123, 70}},
                      AnchorCase{12, 100, {200, 150, 260, 170}}, AnchorCase{12, 101, {201, 151, 261, 171}},
                      AnchorCase{12, 37, {137, 87, 197, 107}}, AnchorCase{12, -37, {63, 13, 123, 33}},
                      AnchorCase{15, 100, {100, 50, 260, 170}}, AnchorCase{15, 101, {100, 50, 261, 171}},
                      AnchorCase{15, 37, {100, 50, 197, 107}}, AnchorCase{15, -37, {100, 50, 123, 33}}));

TEST(ControlAnchor, SuccessiveResizesAddUp) {
  AnchorRect r = kControl;
  AnchorRect client = kClient;
  for (int growth : {37, -37}) {
    const AnchorRect next{0, 0, client.right + growth, client.bottom + growth};
    r = ControlAnchor::anchored(r, 0, client, next);
    client = next;
  }
  EXPECT_EQ(r, kControl);  // 18 forth, 18 back
}

TEST(ControlAnchor, MovesRealControlsAndRefusesMissingOnes) {
  wxDialog dialog(nullptr, wxID_ANY, "anchor");
  dialog.SetClientSize(300, 200);
  auto* label = new wxStaticText(&dialog, 40, "x", wxPoint(100, 50), wxSize(60, 20), wxST_NO_AUTORESIZE);
  ControlAnchor anchor;
  EXPECT_FALSE(anchor.addControl(40, 12));  // not attached
  ASSERT_TRUE(anchor.attach(&dialog));
  EXPECT_TRUE(anchor.addControl(40, 12));
  EXPECT_FALSE(anchor.addControl(41, 12));
  dialog.SetClientSize(400, 250);
  ASSERT_TRUE(anchor.resize(false));
  EXPECT_EQ(label->GetRect(), wxRect(200, 100, 60, 20));
}

}  // namespace
