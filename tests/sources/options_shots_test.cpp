// Screenshots of the options dialogs and the data-sources popup for a person
// to look at, in each language, written as PNG files into the folder
// BRISVANE_SHOTS names. Run with --gtest_also_run_disabled_tests.
#include <cstdlib>

#include "sources/data_sources_menu_dlg.h"
#include "sources/index_options_dlg.h"
#include "sources/sync_options_dlg.h"
#include "tests/sources/options_fixture.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "wlib/langstring.h"

namespace {

// Waits 60 settle steps so that layout and painting finish before the screen is captured.
void shoot(const std::string& file) {
  settle(60);
  EXPECT_TRUE(photographScreen(file)) << file;
}

class OptionsShots : public OptionsTest {};

}  // namespace

TEST_F(OptionsShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  // Starts the application as installed, so the dialogs read real settings files.
  ASSERT_TRUE(startInstalled());
  // The dialogs paint with the colours taken from the header image of the skin.
  installSkinColours([] { return skinColoursOfHeader(Skin::image(534)); });
  // These settings are switched on so that the optional lines and mail fields show in the
  // pictures.
  theApp.settings.setIsIndexBuiltWhenIdle(true);
  theApp.settings.setIsNextSeqNumChk(true);
  theApp.settings.setIndexBuildHour(83000);
  theApp.settings.setIsAutoMAPIEmailSyncLogs(true);
  theApp.settings.setIsAutoSMTPEmailSyncLogs(true);
  theApp.settings.setSMTPRequiresAuthentication(true);
  theApp.settings.setSMTPEmailSyncServer("mail.example.org");
  theApp.settings.setSMTPUser("robin");
  theApp.settings.setSMTPPwd("secret");
  for (const char* code : {"EN", "ES", "FR"}) {
    setUILanguage(code);
    open<IndexOptionsDlg>();
    shoot(std::string(folder) + "/options-" + code + ".png");
    closeDialog();
    open<SyncOptionsDlg>();
    shoot(std::string(folder) + "/sync-options-" + code + ".png");
    closeDialog();
    // The popup is given a fixed window rectangle before it is created. It is stored in dialog_ so
    // that closeDialog destroys it like the others.
    auto* menu = new DataSourcesMenuDlg(nullptr);
    menu->setWindowRect(200, 100, 620, 100);
    ASSERT_TRUE(menu->CreateDialog());
    dialog_ = menu;
    menu->Show();
    shoot(std::string(folder) + "/sources-menu-" + code + ".png");
    closeDialog();
  }
  // The language and skin colours are reset so that later tests do not inherit them.
  setUILanguage("EN");
  installSkinColours({});
}
