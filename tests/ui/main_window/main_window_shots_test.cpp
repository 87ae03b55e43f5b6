// Screenshots of the main window for a person to look at: each page in each
// language, at the start-up size, both least sizes and maximised, written as
// PNG files into the folder BRISVANE_SHOTS names.
// Run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/wcombo.h"
#include "ui/view_modes.h"

using namespace mainids;

namespace {

class MainWindowShots : public MainWindowTest {};

}  // namespace

TEST_F(MainWindowShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(installHeaderSkinColours());
  CBrisvaneDlg& window = open();
  for (const char* code : {"EN", "FR", "ES"}) {
    window.control<WCombo>(Language)->SelectKey(code);
    for (int mode : {kBuildIndexPage, kWelcomePage, kSearchPage}) {
      window.setViewMode(mode);
      window.SetViewMode();
      shootScreen(std::string(folder) + "/main-" + code + "-" + std::to_string(mode) + ".png");
    }
    window.OnAdvancedBtn();
    shootScreen(std::string(folder) + "/main-" + code + "-advanced.png");
    window.OnAdvancedBtn();
    // The search page at both least sizes and maximised.
    const wxRect startup = window.GetRect();
    window.SetSize(window.GetMinSize());
    shootScreen(std::string(folder) + "/main-" + code + "-least.png");
    window.OnAdvancedBtn();
    window.SetSize(window.GetMinSize());
    shootScreen(std::string(folder) + "/main-" + code + "-least-advanced.png");
    window.OnAdvancedBtn();
    window.OnMaximizeBtn();
    shootScreen(std::string(folder) + "/main-" + code + "-maximised.png");
    window.OnMaximizeBtn();
    window.SetSize(startup);
  }
  installSkinColours({});
}
