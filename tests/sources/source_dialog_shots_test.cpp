// Screenshots of the source dialogs for a person to look at: the local-source
// editor and the extension chooser in each language, written as PNG files
// into the folder BRISVANE_SHOTS names. Run with
// --gtest_also_run_disabled_tests.
#include <cstdlib>

#include "index/text/extension_catalogue.h"
#include "sources/ext_src_data_wiz.h"
#include "sources/loc_src_data_wiz.h"
#include "tests/core/source_list_samples.h"
#include "tests/sources/build_gate.h"
#include "tests/sources/sources_fixture.h"
#include "kit/skin.h"
#include "kit/skin_background.h"

namespace {

void shoot(const std::string& file) {
  settle(60);
  EXPECT_TRUE(photographScreen(file)) << file;
}

class SourceDialogShots : public SourcesTest {};

}  // namespace

TEST_F(SourceDialogShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(testsupport::writeTwoLocalSources(dir_));
  // The desktop's own catalogue and the skin's colours, as the program
  // shows them.
  CExtensionsWin::setCatalogue({});
  installSkinColours([] { return skinColoursOfHeader(Skin::image(534)); });
  for (const char* code : {"EN", "ES", "FR"}) {
    LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
    CLocSrcDataWiz editor;
    WhenShown<CLocSrcDataWiz> act([&](CLocSrcDataWiz& shown) {
      shown.OnCellClick(1, 2);  // a change: Undo and Save-and-close show
      shoot(std::string(folder) + "/editor-" + code + ".png");
      WhenShown<CExtensionsWin> chooser([&](CExtensionsWin& open) {
        open.OnCellClick(0, kTypeColumn);
        shoot(std::string(folder) + "/chooser-" + code + ".png");
        open.EndDialog(IDOK);
      });
      shown.chooseExtensions(0);
      shown.EndDialog(IDCANCEL);
    });
    editor.DoModal();
    CExtSrcDataWiz wizard;
    WhenShown<CExtSrcDataWiz> build([&](CExtSrcDataWiz& shown) {
      shoot(std::string(folder) + "/external-" + code + ".png");
      // While it builds: the bar, Stop, and the drive and types disabled.
      BuildGate gate(ExtSourceBuild::Phase::Filling);
      shown.OnBuildIndex();
      pumpUntil([&] { return gate.reached(); });
      shoot(std::string(folder) + "/external-building-" + code + ".png");
      shown.OnCloseButton();
    });
    wizard.DoModal();
  }
  LangString::SetDefaultName("BVLangEN.lng");
  installSkinColours({});
}
