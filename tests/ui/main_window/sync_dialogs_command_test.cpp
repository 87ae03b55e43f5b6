// The main window's sync button runs the sync pairs dialog as its open child.
#include <gtest/gtest.h>

#include "ui/sync_dialogs.h"
#include "syncui/sync_files_maint.h"
#include "tests/kit/gui_test_support.h"
#include "tests/ui/main_window/main_window_fixture.h"

namespace {

class SyncDialogCommands : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    installSyncDialogs();
  }
  void TearDown() override {
    removeSyncDialogs();
    MainWindowTest::TearDown();
  }
};

}  // namespace

TEST_F(SyncDialogCommands, TheSyncButtonRunsThePairsDialogAsTheOpenChild) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  bool child = false;
  int rows = -1;
  WhenShown<CSyncFilesMaint> act([&](CSyncFilesMaint& pairs) {
    child = window.openChildren().size() == 1 && window.openChildren()[0] == &pairs;
    rows = pairs.table().rowCount();
    pairs.OnCancel();
  });
  wxCommandEvent event(wxEVT_BUTTON, mainids::SyncPairs);
  event.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(event);
  EXPECT_TRUE(act.done());
  EXPECT_TRUE(child);
  EXPECT_EQ(rows, 0);  // no pairs file yet: an empty grid
  EXPECT_TRUE(window.openChildren().empty());
}
