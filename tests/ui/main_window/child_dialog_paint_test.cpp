// A box the main window runs over itself is painted: where it stands, the
// screen shows its surface, not the black of a window that got no paint.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/timer.h>

#include "tests/ui/main_window/main_window_fixture.h"

namespace {

// The share of black pixels within `where` on a photograph of the screen;
// -1 when there is no photograph.
double blackShare(const wxRect& where, const std::string& file) {
  if (!photographScreen(file)) return -1;
  const wxImage screen(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  if (!screen.IsOk()) return -1;
  const wxRect inside = wxRect(where).Intersect(wxRect(screen.GetSize())).Deflate(2);
  if (inside.IsEmpty()) return -1;
  long black = 0;
  for (int y = inside.y; y <= inside.GetBottom(); ++y) {
    for (int x = inside.x; x <= inside.GetRight(); ++x) {
      if (screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y) < 24) ++black;
    }
  }
  return static_cast<double>(black) / (static_cast<double>(inside.width) * inside.height);
}

class ChildDialogPaint : public MainWindowTest {};

}  // namespace

TEST_F(ChildDialogPaint, BoxOverTheShownWindowIsPainted) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  ASSERT_TRUE(installHeaderSkinColours());
  CBrisvaneDlg& window = open();
  ASSERT_TRUE(window.IsShown());
  boxes_.Stop();  // the probe below ends the box once photographed

  wxRect boxRect;
  double share = -1;
  wxTimer probe;
  // Looks for the box until it shows.
  probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<CWarningDlg*>(top);
      if (!box || !box->IsModal() || !box->IsShownOnScreen()) continue;
      probe.Stop();
      settleEvents(60);
      boxRect = box->GetScreenRect();
      // Painted once the screen shows it so, on a busy machine too.
      pumpUntilTrue([&] {
        share = blackShare(boxRect, dir_ + "/box.png");
        return share >= 0 && share < 0.5;
      });
      box->OnCancel();
      return;
    }
  });
  probe.Start(30);
  window.showBoxAsChild(3, 121, 51);
  installSkinColours({});
  ASSERT_TRUE(boxRect.Intersects(window.GetScreenRect()));
  ASSERT_GE(share, 0);
  EXPECT_LT(share, 0.5) << "the box at " << boxRect.x << "," << boxRect.y << " is black on screen";
}
