// Screenshots of the main window for a person to look at: each page in each
// language, written as PNG files into the folder BRISVANE_SHOTS names.
// Run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui/main_window/main_window_fixture.h"
#include "ui/kit/skin.h"
#include "ui/kit/skin_background.h"
#include "ui/kit/wcombo.h"
#include "ui/view_modes.h"

using namespace mainids;

namespace {

void shoot(const std::string& file) {
  settleEvents(60);
  const std::string command = "xwd -root -display \"$DISPLAY\" | convert xwd:- \"" + file + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

class MainWindowShots : public MainWindowTest {};

}  // namespace

TEST_F(MainWindowShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  // The skin colours as the program takes them from the header picture.
  const wxImage header = Skin::image(534);
  ASSERT_TRUE(header.IsOk());
  auto ref = [&](int x, int y) {
    return static_cast<std::uint32_t>(header.GetRed(x, y) | header.GetGreen(x, y) << 8 | header.GetBlue(x, y) << 16);
  };
  const std::uint32_t mid = ref(2, 2), bot = ref(header.GetWidth() - 2, header.GetHeight() - 2);
  std::uint32_t top = 0;
  for (int shift : {0, 8, 16}) top |= static_cast<std::uint32_t>(255 - (255 - ((mid >> shift) & 0xFF)) / 4) << shift;
  installSkinColours([=] { return SkinColours{top, mid, bot}; });
  CBrisvaneDlg& window = open();
  for (const char* code : {"EN", "FR", "ES"}) {
    window.control<WCombo>(Language)->SelectKey(code);
    for (int mode : {kBuildIndexPage, kWelcomePage, kSearchPage}) {
      window.setViewMode(mode);
      window.SetViewMode();
      shoot(std::string(folder) + "/main-" + code + "-" + std::to_string(mode) + ".png");
    }
    window.OnAdvancedBtn();
    shoot(std::string(folder) + "/main-" + code + "-advanced.png");
    window.OnAdvancedBtn();
  }
  installSkinColours({});
}
