// The data-sources popup: its labels by run mode, its height from the
// buttons' template heights, the dialogs it runs above itself, a change of
// language in the options it opened, a close request that ends the dialogs
// it runs from the innermost, and a second click while one runs.
#include <gtest/gtest.h>

#include "core/registered_messages.h"
#include "sources/data_sources_menu_dlg.h"
#include "sources/ext_src_data_wiz.h"
#include "sources/ext_src_maint.h"
#include "sources/index_options_dlg.h"
#include "sources/source_dialog_launchers.h"
#include "ui/source_dialogs.h"
#include "tests/sources/options_fixture.h"
#include "kit/wcombo.h"
#include "kit/window_routing.h"
#include "wlib/langstring.h"

using namespace sourcesmenu;

namespace {

class SourcesMenu : public OptionsTest {
 protected:
  // Clears the LocalSources maker and removes the installed dialogs so a registration made by one
  // test cannot reach the next.
  void TearDown() override {
    setSourceDialogMaker(SourceDialogKind::LocalSources, {});
    removeSourceDialogs();
    OptionsTest::TearDown();
  }
};

// Reads the text straight from the language file in the source tree, so each expected label is
// independent of the running language.
std::string moduleText(const char* module, int id) {
  LangString texts((testsupport::sourceFolder() + "/res/lang/" + module).c_str());
  return texts.Get(static_cast<std::uint32_t>(id));
}

}  // namespace

TEST_F(SourcesMenu, LocalSourcesLabelFollowsTheRunMode) {
  ASSERT_TRUE(startInstalled());
  open<DataSourcesMenuDlg>();
  EXPECT_EQ(text(LocalSources), moduleText("BVLangEN.lng", 252));
  EXPECT_EQ(findControl(dialog_->listControls(), LocalSources)->toolTip, moduleText("BVLangEN.lng", 341));
  closeDialog();
  // The app is released before startPortable so the menu is rebuilt under the other run mode.
  theApp.release();
  ASSERT_TRUE(startPortable());
  open<DataSourcesMenuDlg>();
  EXPECT_EQ(text(LocalSources), moduleText("BVLangEN.lng", 254));
  EXPECT_EQ(findControl(dialog_->listControls(), LocalSources)->toolTip, moduleText("BVLangEN.lng", 343));
}

TEST_F(SourcesMenu, StandsAtTheOpenersRectangleWithTheTemplateHeights) {
  ASSERT_TRUE(startInstalled());
  auto* menu = new DataSourcesMenuDlg(nullptr);
  menu->setWindowRect(100, 80, 480, 90);
  ASSERT_TRUE(menu->CreateDialog());
  dialog_ = menu;
  menu->Show();
  settle();
  // Each button is 40 dialog units high, converted here to pixels.
  const int buttonHeight = menu->ConvertDialogToPixels(wxSize(0, 40)).y;
  // The rectangle's last two values act as right and bottom: 480 minus 100 gives the width 380,
  // while the height ignores them. It is 30 pixels at the top plus four 10-pixel gaps, which makes
  // 70, plus five buttons.
  EXPECT_EQ(menu->GetRect(), wxRect(100, 80, 380, 70 + 5 * buttonHeight));
  // Stacked from 30 pixels down, 10 apart.
  int y = 30;
  for (int id : {LocalSources, NewExternalSource, ExternalSources, CdDvdIndex, Options}) {
    EXPECT_EQ(window(id)->GetPosition().y, y) << id;
    y += buttonHeight + 10;
  }
  const wxRect close = window(kCloseBoxId)->GetRect();
  EXPECT_EQ(close.y, 1);
  // The close box sits 1 pixel down, with its right edge 10 pixels inside the client width.
  EXPECT_EQ(close.GetRight() + 1, menu->GetClientSize().x - 10);
}

TEST_F(SourcesMenu, ButtonsWithoutADialogAreDisabledAndARegisteredOneRunsAboveThePopup) {
  ASSERT_TRUE(startInstalled());
  wxWindow* parentSeen = nullptr;
  setSourceDialogMaker(SourceDialogKind::LocalSources, [&](wxWindow* parent) {
    parentSeen = parent;
    return std::make_unique<IndexOptionsDlg>(parent);
  });
  DataSourcesMenuDlg menu;
  bool wasChild = false;
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& shown) {
    EXPECT_TRUE(shown.FindWindow(LocalSources)->IsEnabled());
    // Only LocalSources has a maker here; the other three buttons have no dialog and are disabled.
    for (int id : {NewExternalSource, ExternalSources, CdDvdIndex}) EXPECT_FALSE(shown.FindWindow(id)->IsEnabled());
    WhenShown<IndexOptionsDlg> child([&](IndexOptionsDlg& options) {
      // While the options dialog runs, it is the popup's open child.
      wasChild = shown.openChild() == &options;
      options.OnOK();
    });
    wxCommandEvent press(wxEVT_BUTTON, LocalSources);
    shown.GetEventHandler()->ProcessEvent(press);
    // Once the options dialog ends, the popup has no open child.
    EXPECT_EQ(shown.openChild(), nullptr);
    EXPECT_TRUE(shown.IsShown());  // the popup stays open
    shown.OnOK();
  });
  menu.DoModal();
  EXPECT_TRUE(wasChild);
  // The maker received the popup itself as the parent.
  EXPECT_EQ(parentSeen, &menu);
}

TEST_F(SourcesMenu, LanguageChosenInItsOptionsRelabelsBothAtOnce) {
  ASSERT_TRUE(startInstalled());
  DataSourcesMenuDlg menu;
  std::string menuText, optionsText;
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& shown) {
    WhenShown<IndexOptionsDlg> child([&](IndexOptionsDlg& options) {
      options.control<WCombo>(indexoptions::Language)->SelectKey("FR");
      // Both labels are read while the options dialog is still open, so the relabelling must
      // happen at once.
      settle();
      menuText = findControl(shown.listControls(), Options)->text;
      optionsText = findControl(options.listControls(), indexoptions::DailyBuild)->text;
      options.OnOK();
    });
    wxUIActionSimulator input;
    // A real pointer click rather than a posted event; pumpUntil waits for the child's handler to
    // finish.
    movePointer(input, screenCentre(*shown.FindWindow(Options)));
    input.MouseClick();
    pumpUntil([&] { return child.done(); });
    shown.OnOK();
  });
  menu.DoModal();
  EXPECT_EQ(menuText, moduleText("BVLangFR.lng", 257));
  EXPECT_EQ(optionsText, moduleText("BVLangFR.lng", 321));
  const auto posted = broadcasts();
  EXPECT_NE(std::find(posted.begin(), posted.end(), UWM_RELOAD_TEXTS), posted.end());
  EXPECT_NE(std::find(posted.begin(), posted.end(), UWM_UPDATE_TRAY_ICON), posted.end());
}

TEST_F(SourcesMenu, CloseRequestEndsThePopupAndTheDialogItRuns) {
  ASSERT_TRUE(startInstalled());
  DataSourcesMenuDlg menu;
  bool optionsEnded = false;
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& shown) {
    WhenShown<IndexOptionsDlg> child([&](IndexOptionsDlg&) {
      // The close request is sent from inside the child's handler; ProcessEvent returns only after
      // the child's modal loop ends.
      sendWindowMessage(shown.windowHandle(), UWM_CLOSE_CHILD_DIALOG);
    });
    wxCommandEvent press(wxEVT_BUTTON, Options);
    shown.GetEventHandler()->ProcessEvent(press);
    optionsEnded = true;
  });
  // The popup ends too, returning IDCANCEL.
  EXPECT_EQ(menu.DoModal(), IDCANCEL);
  EXPECT_TRUE(optionsEnded);
}

TEST_F(SourcesMenu, CloseRequestEndsNestedDialogsFromTheInnermost) {
  ASSERT_TRUE(startInstalled());
  // Installs the dialog makers for the source buttons, so ExternalSources opens the maintenance
  // grid and AddSource opens the wizard.
  installSourceDialogs();
  DataSourcesMenuDlg menu;
  bool wizardShown = false, maintenanceEnded = false;
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& shown) {
    WhenShown<CExtSrcMaint> maintenance([&](CExtSrcMaint& grid) {
      WhenShown<CExtSrcDataWiz> wizard([&](CExtSrcDataWiz& running) {
        wizardShown = running.GetParent() == &grid;
        // One request ends the wizard, then the grid, then the popup.
        sendWindowMessage(shown.windowHandle(), UWM_CLOSE_CHILD_DIALOG);
      });
      wxCommandEvent add(wxEVT_BUTTON, extmaintids::AddSource);
      grid.GetEventHandler()->ProcessEvent(add);
    });
    wxCommandEvent press(wxEVT_BUTTON, ExternalSources);
    shown.GetEventHandler()->ProcessEvent(press);
    maintenanceEnded = true;
  });
  EXPECT_EQ(menu.DoModal(), IDCANCEL);
  EXPECT_TRUE(wizardShown);
  EXPECT_TRUE(maintenanceEnded);
}

TEST_F(SourcesMenu, ASecondClickWhileADialogRunsOpensNoOther) {
  ASSERT_TRUE(startInstalled());
  int made = 0;
  setSourceDialogMaker(SourceDialogKind::LocalSources, [&](wxWindow* parent) {
    ++made;
    return std::make_unique<IndexOptionsDlg>(parent);
  });
  DataSourcesMenuDlg menu;
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& shown) {
    WhenShown<IndexOptionsDlg> child([&](IndexOptionsDlg& options) {
      // The popup's button in sight: clicked and pressed by the keyboard.
      options.Move(shown.GetScreenRect().GetRight() + 20, 0);
      settle();
      wxUIActionSimulator input;
      movePointer(input, screenCentre(*shown.FindWindow(LocalSources)));
      input.MouseClick();
      settle();
      input.Char(' ');
      settle();
      options.OnOK();
    });
    wxUIActionSimulator input;
    movePointer(input, screenCentre(*shown.FindWindow(LocalSources)));
    // A double click is two presses, yet only the first may open a dialog.
    input.MouseDblClick();
    pumpUntil([&] { return child.done(); });
    settle();
    shown.OnOK();
  });
  menu.DoModal();
  // Neither the second press, the inner click nor the space key made another dialog.
  EXPECT_EQ(made, 1);
}
