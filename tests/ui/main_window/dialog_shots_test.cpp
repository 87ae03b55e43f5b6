// Screenshots of the information and folder-help dialogs and of the tray
// menu (opened from the header band) in each language, written as PNG files
// into the folder BRISVANE_SHOTS names, for a person to look at.
// Run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/uiaction.h>

#include "tests/ui/main_window/main_window_fixture.h"
#include "ui/folder_help_dialog.h"
#include "ui/info_dialog.h"
#include "kit/wcombo.h"
#include "ui/tray_menu.h"

using namespace mainids;

namespace {

void shoot(const std::string& file) {
  settleEvents(60);
  EXPECT_TRUE(photographScreen(file)) << file;
}

// Runs `dialog` modally, as the window does, and photographs it once shown.
void runAndShoot(CBVDialog& dialog, const std::string& file) {
  wxTimer shooter;
  shooter.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog.IsShownOnScreen()) return;
    shooter.Stop();
    shoot(file);
    dialog.EndDialog(2);
  });
  shooter.Start(30);
  dialog.DoModal();
}

class DialogShots : public MainWindowTest {};

}  // namespace

TEST_F(DialogShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  CSystemTray::setTrayAvailableForTests(false);
  theApp.settings.setIsUpdatedAutomatically(false);
  ASSERT_TRUE(installHeaderSkinColours());
  CBrisvaneDlg& window = open();
  for (const char* code : {"EN", "ES", "FR"}) {
    window.control<WCombo>(Language)->SelectKey(code);
    settleEvents();
    const std::string prefix = std::string(folder) + "/" + code;

    CInfoDlg info(0, false);
    runAndShoot(info, prefix + "-info.png");
    CFolderHelpDlg help;
    runAndShoot(help, prefix + "-folder-help.png");

    // The menu runs its own loop: once open, it is photographed and closed.
    MenuKeys shooter(window, {{WXK_ESCAPE}}, [&](int) { shoot(prefix + "-tray-menu.png"); });
    window.showTrayMenuInWindow(wxPoint(400, 20));
    settleEvents();
  }
  installSkinColours({});
}
