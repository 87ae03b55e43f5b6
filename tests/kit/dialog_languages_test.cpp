// Every dialog of the kit in every language: no shown button without its
// caption, no tooltip left empty, no bitmap missing from the skin.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/kit/gui_test_support.h"
#include "kit/progress_win.h"
#include "kit/skin.h"
#include "kit/warning_dlg.h"
#include "wlib/langstring.h"

namespace {

class InLanguage : public ::testing::TestWithParam<const char*> {
 protected:
  // Each run takes the language from its parameter, so "ES" loads the module BVLangES.lng for
  // every dialog that test makes.
  void SetUp() override { LangString::SetDefaultName(std::string("BVLang") + GetParam() + ".lng"); }
  // Puts English back so that a later test, in this suite or another, does not inherit the
  // language of the last parameter.
  void TearDown() override { LangString::SetDefaultName("BVLangEN.lng"); }
};

// The controls that carry a caption when shown, and those with a tooltip.
void expectComplete(const std::vector<ControlInfo>& controls, const std::set<int>& captioned,
                    const std::set<int>& tipped) {
  // Only shown controls are checked, so a control that a kind of box hides may lack text, tooltip
  // and bitmap alike.
  for (const ControlInfo& c : controls) {
    if (!c.shown) continue;
    if (captioned.count(c.id)) {
      EXPECT_FALSE(c.text.empty()) << "control " << c.id;
    }
    if (tipped.count(c.id)) {
      EXPECT_FALSE(c.toolTip.empty()) << "control " << c.id;
    }
    // Every other shown WButton must draw from the skin: it needs a bitmap id other than -1, and
    // the skin must hold that bitmap; the two warning lines and the progress text are exempted
    // from this.
    if (c.kind == "WButton" && c.id != kWarnLine1Id && c.id != kWarnLine2Id && c.id != kProgressTextId) {
      EXPECT_NE(c.bitmapId, -1) << "control " << c.id;
      EXPECT_TRUE(Skin::exists(c.bitmapId)) << "bitmap " << c.bitmapId;
    }
  }
}

TEST_P(InLanguage, WarningBoxOfEveryKind) {
  // Each kind from 1 through 8 gets a fresh box, so every set of buttons a kind shows is checked
  // in this language.
  for (int kind = 1; kind <= 8; ++kind) {
    CWarningDlg box;
    box.setKind(kind);
    box.setTextPointers("Text", nullptr, nullptr);
    ASSERT_TRUE(box.CreateDialog());
    expectComplete(box.listControls(),
                   {kWarnOkId, kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId, kWarnCheckId,
                    kWarnTitleId},
                   {kWarnOkId, kWarnYesId, kWarnNoId, kCloseBoxId, kWarnCheckId});
  }
  // Lets the events that the made and destroyed boxes left pending be dispatched before the next
  // test starts.
  settle();
}

TEST_P(InLanguage, ProgressWindow) {
  ProgressWin window;
  ASSERT_TRUE(window.Create());
  window.setRange("Working", 0, 10, 1);
  // Control 2 and the progress text must carry a caption; no control of this window is required to
  // have a tooltip.
  expectComplete(window.listControls(), {2, kProgressTextId}, {});
  settle();
}

// The name generator turns each parameter into the test name's suffix, giving names such as
// ProgressWindow/FR.
INSTANTIATE_TEST_SUITE_P(Languages, InLanguage, ::testing::Values("EN", "ES", "FR"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
