// A tip shown over a window goes when a dialog opens on top of that window,
// driven by the real pointer on the test's display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>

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

// The pointer that crosses the window on its way to a modal dialog over it
// (the file-type chooser opened from a cell) brings no tip back.
TEST_F(ToolTipTest, NoTipShowsOverAWindowThatAModalDialogHolds) {
  showTip();
  // The toolkit's question to the button whether it has a tip.
  struct Queries {
    GtkWidget* widget;
    std::atomic<int> count{0};
  } queries{button->GetHandle()};
  const guint signal = g_signal_lookup("query-tooltip", GTK_TYPE_WIDGET);
  const gulong asked = g_signal_add_emission_hook(
      signal, 0,
      +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer data) -> gboolean {
        auto* seen = static_cast<Queries*>(data);
        if (count > 0 && g_value_get_object(&values[0]) == seen->widget) ++seen->count;
        return TRUE;
      },
      &queries, nullptr);
  wxDialog dialog(frame, wxID_ANY, "over it", wxPoint(20, 20), wxSize(200, 100));
  bool tipOverDialog = true;
  wxTheApp->CallAfter([&] {
    pumpUntil([&] { return dialog.IsShownOnScreen(); });
    settle();
    // The pointer moves on over the button below the dialog.
    wxUIActionSimulator input;
    const int before = queries.count;
    movePointer(input, screenCentre(*button) + wxPoint(3, 2));
    movePointer(input, screenCentre(*button) + wxPoint(6, 4));
    EXPECT_TRUE(pumpUntil([&] { return queries.count > before || isToolTipShown(); }));
    settle();
    tipOverDialog = isToolTipShown();
    dialog.EndModal(wxID_CANCEL);
  });
  dialog.ShowModal();
  g_signal_remove_emission_hook(signal, asked);
  EXPECT_FALSE(tipOverDialog);
}

}  // namespace
