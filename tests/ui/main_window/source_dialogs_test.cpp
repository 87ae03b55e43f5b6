// The main window's commands that open the popup, the options dialog and
// the CD/DVD index wizard.
#include <gtest/gtest.h>

#include <wx/display.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "sources/data_sources_menu_dlg.h"
#include "sources/ext_src_data_wiz.h"
#include "sources/source_dialog_launchers.h"
#include "sources/index_cd_wiz.h"
#include "sources/index_options_dlg.h"
#include "ui/source_dialogs.h"
#include "tests/core/list_file_test_support.h"
#include "tests/sources/build_gate.h"
#include "tests/kit/gui_test_support.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "ui/sources_menu_placement.h"
#include "ui/tray_menu.h"

namespace {

class SourceDialogCommands : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    installSourceDialogs();
  }
  void TearDown() override {
    removeSourceDialogs();
    MainWindowTest::TearDown();
  }
  // Sends a button event for id through the window's own handler, as a click would, with the
  // window as its source. ProcessEvent runs the handler before returning, so anything it shows is
  // met by WhenShown callbacks set up beforehand.
  void press(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window_.get());
    window_->GetEventHandler()->ProcessEvent(event);
  }
};

}  // namespace

// The expected place comes from sourcesMenuRect, given the button's screen rectangle, the first
// display's size and the window's screen rectangle.
TEST_F(SourceDialogCommands, SourcesButtonOpensThePopupUnderItselfAndItsOptionsAboveIt) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  const wxRect button = window.FindWindow(mainids::SourcesMenu)->GetScreenRect();
  const wxRect expected = sourcesMenuRect(button, wxDisplay(0u).GetGeometry().GetSize(), window.GetScreenRect());
  wxPoint popupAt;
  bool editorOffered = false;
  bool optionsAbovePopup = false;
  // The popup is shown while press runs, so this callback must be registered first; it registers
  // the options callback before sending Options, and menu.OnOK closes the popup so that press can
  // return.
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& menu) {
    settle();
    popupAt = menu.GetPosition();
    editorOffered = menu.FindWindow(sourcesmenu::LocalSources)->IsEnabled();
    WhenShown<IndexOptionsDlg> options([&](IndexOptionsDlg& shown) {
      optionsAbovePopup = shown.GetParent() == &menu;
      shown.OnOK();
    });
    wxCommandEvent event(wxEVT_BUTTON, sourcesmenu::Options);
    menu.GetEventHandler()->ProcessEvent(event);
    menu.OnOK();
  });
  press(mainids::SourcesMenu);
  EXPECT_EQ(popupAt, expected.GetPosition());
  // The popup, taken at the expected size and placed where it was found, must lie wholly within
  // the main window.
  EXPECT_TRUE(window.GetScreenRect().Contains(wxRect(popupAt, expected.GetSize()))) << "the popup inside the window";
  EXPECT_TRUE(editorOffered);
  EXPECT_TRUE(optionsAbovePopup);
}

// The Options command from the main window parents the dialog to the window itself, not to any
// popup.
TEST_F(SourceDialogCommands, OptionsCommandOpensTheOptionsAboveTheMainWindow) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  wxWindow* parent = nullptr;
  WhenShown<IndexOptionsDlg> act([&](IndexOptionsDlg& shown) {
    parent = shown.GetParent();
    shown.OnOK();
  });
  press(mainids::Options);
  EXPECT_EQ(parent, &window);
}

TEST_F(SourceDialogCommands, TheExternalWizardOpensFromItsCommandsAndTheTray) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  // Each of the three commands, the tray's among them, must open the same wizard over the main
  // window. The open flag is checked while it is shown, and again after OnCloseButton;
  // SCOPED_TRACE labels each failure with its command.
  for (int command : {mainids::NewExternalSource, mainids::NewExternalSourcePage, traycmd::ExternalSourceWizard}) {
    SCOPED_TRACE(command);
    wxWindow* parent = nullptr;
    WhenShown<CExtSrcDataWiz> act([&](CExtSrcDataWiz& shown) {
      parent = shown.GetParent();
      EXPECT_TRUE(theApp.extSourceWizardOpen);
      shown.OnCloseButton();
    });
    press(command);
    EXPECT_EQ(parent, &window);
    EXPECT_FALSE(theApp.extSourceWizardOpen);
  }
  // Checked after the loop, so the maker for the external source wizard is still registered once
  // the wizard has been opened and closed three times.
  EXPECT_TRUE(hasSourceDialogMaker(SourceDialogKind::NewExternalSource));
}

TEST_F(SourceDialogCommands, ClosingTheMainWindowStopsTheWizardsBuild) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  // The list file's bytes before the build; a build stopped by closing the window must leave them
  // unchanged.
  const std::string listBefore = testsupport::readBytes(getSourceListPath());
  bool stillOpenWhileHeld = false;
  WhenShown<CExtSrcDataWiz> act([&](CExtSrcDataWiz& shown) {
    // The gate holds the build at its Listing phase. Once pumping shows the gate was reached, the
    // main window is closed while the build is held, and the wizard and its running flag must
    // still be up at that point.
    BuildGate gate(ExtSourceBuild::Phase::Listing);
    shown.OnBuildIndex();
    ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
    window.OnCancel();
    settle();
    stillOpenWhileHeld = shown.IsShown() && theApp.extSourceIndexRunning;
  });
  press(mainids::NewExternalSource);
  EXPECT_TRUE(stillOpenWhileHeld);
  EXPECT_FALSE(theApp.extSourceIndexRunning);
  EXPECT_EQ(testsupport::readBytes(getSourceListPath()), listBefore);
}

TEST_F(SourceDialogCommands, TheTrayCommandAndThePopupOpenTheCdWizard) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  wxWindow* parent = nullptr;
  WhenShown<CIndexCDWiz> fromTray([&](CIndexCDWiz& shown) {
    parent = shown.GetParent();
    shown.OnOK();
  });
  // The tray command comes as a WM_COMMAND message rather than a button event; done() confirms the
  // wizard was actually shown.
  send(platform::WM_COMMAND, traycmd::CdIndexWizard);
  EXPECT_TRUE(fromTray.done());
  EXPECT_EQ(parent, &window);

  bool offered = false;
  bool abovePopup = false;
  // The same wizard opened from the popup's CD/DVD button takes the popup as its parent, not the
  // main window.
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& menu) {
    offered = menu.FindWindow(sourcesmenu::CdDvdIndex)->IsEnabled();
    WhenShown<CIndexCDWiz> fromPopup([&](CIndexCDWiz& shown) {
      abovePopup = shown.GetParent() == &menu;
      shown.OnOK();
    });
    wxCommandEvent event(wxEVT_BUTTON, sourcesmenu::CdDvdIndex);
    menu.GetEventHandler()->ProcessEvent(event);
    menu.OnOK();
  });
  press(mainids::SourcesMenu);
  EXPECT_TRUE(offered);
  EXPECT_TRUE(abovePopup);
}
