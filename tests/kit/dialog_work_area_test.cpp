// Every dialog shows within the work area, wherever its own code placed it:
// one that runs out of it by a few pixels (placed beside its owner, under a
// desktop's panel) is moved in, keeping its size; one that fits where it
// was placed stays there.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/kit/gui_test_support.h"
#include "kit/bv_dialog.h"
#include "kit/monitor_areas.h"

namespace {

// A dialog that takes the place its test gives it as it is made, as a
// dialog that keeps its own place beside its owner does.
class PlacedDialog : public CBVDialog {
 public:
  explicit PlacedDialog(std::function<wxPoint(wxSize)> place)
      : CBVDialog(DialogTemplate{0, 200, 120, {{1000, ControlKind::Text, 8, 8, 100, 10, "Text"}}}, nullptr),
        place_(std::move(place)) {}

 protected:
  bool OnInitDialog() override {
    const bool done = CBVDialog::OnInitDialog();
    if (place_) Move(place_(GetSize()));
    return done;
  }

 private:
  std::function<wxPoint(wxSize)> place_;
};

struct Placement {
  const char* name;
  // Where the dialog puts itself, from the work area and its size; or, when
  // `afterMade`, where it is moved once made, before it shows.
  wxPoint (*at)(const wxRect& area, wxSize size);
  bool afterMade;
};

class DialogInWorkArea : public ::testing::TestWithParam<Placement> {};

TEST_P(DialogInWorkArea, ItShowsWholeInsideTheWorkArea) {
  const wxRect area = workAreaOf(nullptr);
  const Placement& placement = GetParam();
  auto* dialog = new PlacedDialog(placement.afterMade ? std::function<wxPoint(wxSize)>()
                                                      : [&](wxSize size) { return placement.at(area, size); });
  ASSERT_TRUE(dialog->CreateDialog());
  const wxSize size = dialog->GetSize();
  if (placement.afterMade) dialog->Move(placement.at(area, size));
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return mappedOnScreen(*dialog); }));
  settle();
  const wxRect shown = dialog->GetRect();
  EXPECT_TRUE(area.Contains(shown)) << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
                                    << " in " << area.x << "," << area.y << " " << area.width << "x" << area.height;
  EXPECT_EQ(shown.GetSize(), size);
  dialog->Destroy();
  settle();
}

// The place a dialog keeps when it fits there.
TEST(DialogInWorkAreaPlace, ADialogThatFitsWhereItWasPlacedStaysThere) {
  const wxRect area = workAreaOf(nullptr);
  const wxPoint wanted(area.x + 30, area.y + 40);
  auto* dialog = new PlacedDialog([&](wxSize) { return wanted; });
  ASSERT_TRUE(dialog->CreateDialog());
  dialog->Show();
  ASSERT_TRUE(pumpUntil([&] { return mappedOnScreen(*dialog); }));
  settle();
  EXPECT_EQ(dialog->GetPosition(), wanted);
  dialog->Destroy();
  settle();
}

INSTANTIATE_TEST_SUITE_P(
    Places, DialogInWorkArea,
    ::testing::Values(
        Placement{"FourPixelsBelowTheBottom",
                  [](const wxRect& area, wxSize size) { return wxPoint(area.x + 20, area.GetBottom() + 5 - size.y); },
                  false},
        Placement{"PastTheRightEdge",
                  [](const wxRect& area, wxSize size) { return wxPoint(area.GetRight() + 40 - size.x, area.y + 20); },
                  false},
        Placement{"AboveAndLeftOfTheArea", [](const wxRect& area, wxSize) { return area.GetTopLeft() - wxPoint(15, 9); },
                  false},
        Placement{"MovedBelowTheBottomOnceMade",
                  [](const wxRect& area, wxSize size) { return wxPoint(area.x + 20, area.GetBottom() + 21 - size.y); },
                  true}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace
