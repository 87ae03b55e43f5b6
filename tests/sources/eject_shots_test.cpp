// Screenshots of the box that tells why an eject failed, in each language,
// written as PNG files into the folder BRISVANE_SHOTS names. Run with
// --gtest_also_run_disabled_tests.
#include <cstdlib>

#include "sources/eject_run.h"
#include "tests/sources/sources_fixture.h"

namespace {

class EjectShots : public SourcesTest {};

}  // namespace

TEST_F(EjectShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  installWarningDialogs();
  for (const char* code : {"EN", "ES", "FR"}) {
    LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
    WhenShown<CWarningDlg> act([&](CWarningDlg& box) {
      settle(60);
      EXPECT_TRUE(photographScreen(std::string(folder) + "/eject-busy-" + code + ".png"));
      box.EndDialog(IDOK);
    });
    showEjectFailure({EjectOutcome::busy, "Error unmounting /dev/sdb1: target is busy"}, "/media/user/STICK/");
  }
  removeWarningDialogs();
  LangString::SetDefaultName("BVLangEN.lng");
}
