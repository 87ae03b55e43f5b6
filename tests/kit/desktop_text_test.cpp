// Texts at the desktop's size: a larger desktop font, or a higher text
// resolution (GDK_DPI_SCALE), makes the dialogs' fonts and their controls
// larger together, so that every text still shows whole.
#include <gtest/gtest.h>

#include <string>

#include <wx/dcmemory.h>

#include "tests/kit/gui_test_support.h"
#include "kit/bv_dialog.h"
#include "kit/desktop_text.h"
#include "kit/monitor_areas.h"
#include "kit/progress_win.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "wlib/langstring.h"

// Last: GTK's headers after the program's.
#include "tests/kit/desktop_text_setting.h"

namespace {

int charHeight(const wxFont& font) {
  wxBitmap canvas(8, 8);
  wxMemoryDC dc(canvas);
  dc.SetFont(font);
  return dc.GetCharHeight();
}

struct Desktop {
  const char* name;
  const char* font;
  int dpi;
  double scale;
};

class DesktopSizes : public ::testing::TestWithParam<Desktop> {};

// The dialog font's line is as much taller than on the standard desktop as
// the desktop's texts are: the text resolution enlarges points on its own,
// so it must not be counted twice.
TEST_P(DesktopSizes, TheDialogFontGrowsByTheDesktopsFactor) {
  const int standard = [] {
    DesktopTextSetting plain("Sans 10", 96);
    EXPECT_DOUBLE_EQ(desktopTextScale(), 1.0);
    return charHeight(desktopDialogFont());
  }();
  DesktopTextSetting desktop(GetParam().font, GetParam().dpi);
  EXPECT_NEAR(desktopTextScale(), GetParam().scale, 0.01);
  EXPECT_NEAR(charHeight(desktopDialogFont()), standard * GetParam().scale, 0.15 * standard * GetParam().scale);
  EXPECT_EQ(desktopTextPixels(12), static_cast<int>(12 * GetParam().scale + 0.5));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopSizes,
                         ::testing::Values(Desktop{"Standard", "Sans 10", 96, 1.0},
                                           Desktop{"NearlyStandard", "Sans 10.3", 96, 1.0},
                                           Desktop{"LargeFont", "Sans 15", 96, 1.5},
                                           Desktop{"ScaledText", "Sans 10", 144, 1.5},
                                           Desktop{"Both", "Sans 12", 120, 1.5}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

// A fixed dialog drawn nine tenths as large as the work area would run a
// third out of it with the desktop's texts half as large again: it is laid
// out in a smaller font, as large as still fits, and its last control shows
// inside it.
TEST(LargeTextDialogs, AFixedDialogTooLargeForTheScreenTakesASmallerFontThatFits) {
  const wxRect area = workAreaOf(nullptr);
  const auto made = [](const DialogTemplate& layout) {
    auto* dialog = new CBVDialog(layout, nullptr);
    EXPECT_TRUE(dialog->CreateDialog());
    return dialog;
  };
  // A caption of the skin, a tenth wider than its text on the standard
  // desktop, keeps fitting its place.
  constexpr int kLast = 1000, kCaption = 1001;
  const std::string caption = "File types to index:";
  DialogTemplate layout;
  int standardLine = 0;
  {
    DesktopTextSetting plain("Sans 10", 96);
    CBVDialog* probe = made(DialogTemplate{0, 0, 0, {{kCaption, ControlKind::SkinButton, 0, 0, 10, 10, caption}}});
    const wxSize hundred = probe->ConvertDialogToPixels(wxSize(100, 100));
    standardLine = probe->GetCharHeight();
    ControlInfo needs;
    dynamic_cast<ListedControl&>(*probe->FindWindow(kCaption)).describe(needs);
    probe->Destroy();
    layout.width = area.width * 9 / 10 * 100 / hundred.x;
    layout.height = area.height * 9 / 10 * 100 / hundred.y;
    layout.controls.push_back(
        {kCaption, ControlKind::SkinButton, 4, 4, needs.textNeeded.x * 11 / 10 * 100 / hundred.x + 1, 11, caption});
  }
  layout.controls.push_back({kLast, ControlKind::Text, layout.width - 60, layout.height - 12, 56, 10, "Last"});
  for (const auto& [font, dpi] : {std::pair{"Sans 15", 96}, std::pair{"Sans 10", 144}}) {
    DesktopTextSetting desktop(font, dpi);
    CBVDialog* dialog = made(layout);
    const wxRect shown = dialog->GetRect();
    EXPECT_TRUE(area.Contains(shown)) << font << " at " << dpi << " dpi: " << shown.x << "," << shown.y << " "
                                      << shown.width << "x" << shown.height;
    EXPECT_GT(dialog->GetCharHeight(), standardLine) << font << " at " << dpi << " dpi";
    const wxWindow* last = dialog->FindWindow(kLast);
    ASSERT_TRUE(last);
    EXPECT_TRUE(wxRect(dialog->GetClientSize()).Contains(last->GetRect())) << font << " at " << dpi << " dpi";
    ControlInfo shownCaption;
    dynamic_cast<ListedControl&>(*dialog->FindWindow(kCaption)).describe(shownCaption);
    EXPECT_TRUE(shownCaption.textFits()) << font << " at " << dpi << " dpi: needs " << shownCaption.textNeeded.x
                                         << ", has " << shownCaption.textRoom.x;
    dialog->Destroy();
  }
  settle();
}

struct CaptionDesktop {
  const char* font;
  int dpi;
  const char* sameFontAt96;  // the font that enlarges texts as much at 96 dpi
};

// A skin caption grows by the desktop's factor alike whether a larger font or
// a higher text resolution makes it: at a higher dpi it is as large as at 96
// dpi with a font larger by as much. In a dialog laid out in a smaller font
// to fit the screen, it is never smaller than on the standard desktop.
TEST(LargeTextDialogs, CaptionsGrowAlikeWhetherTheFontOrTheResolutionIsLarger) {
  constexpr int kCaption = 1001;
  const wxRect area = workAreaOf(nullptr);
  const auto captionIn = [](const DialogTemplate& layout) {
    auto* dialog = new CBVDialog(layout, nullptr);
    EXPECT_TRUE(dialog->CreateDialog());
    const wxSize extent = dynamic_cast<WButton&>(*dialog->FindWindow(kCaption)).CaptionExtent(1000);
    dialog->Destroy();
    return extent;
  };
  const ControlTemplate caption{kCaption, ControlKind::SkinButton, 4, 4, 150, 12, "File types to index:"};
  const DialogTemplate small{200, 100, 0, {caption}};
  // Larger than the work area at the standard size already.
  const DialogTemplate large{area.width, area.height, 0, {caption}};
  const wxSize standard = [&] {
    DesktopTextSetting plain("Sans 10", 96);
    return captionIn(small);
  }();
  for (const CaptionDesktop& desktop : {CaptionDesktop{"Sans 10", 144, "Sans 15"},
                                        CaptionDesktop{"Sans 12", 120, "Sans 15"},
                                        CaptionDesktop{"Sans 14", 144, "Sans 21"}}) {
    const std::string where = std::string(desktop.font) + " at " + std::to_string(desktop.dpi) + " dpi";
    const wxSize expected = [&] {
      DesktopTextSetting same(desktop.sameFontAt96, 96);
      return captionIn(small);
    }();
    DesktopTextSetting setting(desktop.font, desktop.dpi);
    const wxSize shown = captionIn(small);
    EXPECT_EQ(shown, expected) << where << ": " << shown.x << "x" << shown.y << ", " << desktop.sameFontAt96
                               << " at 96 dpi: " << expected.x << "x" << expected.y;
    const wxSize fitted = captionIn(large);
    EXPECT_TRUE(fitted.x >= standard.x && fitted.y >= standard.y)
        << where << ", dialog fitted to the screen: " << fitted.x << "x" << fitted.y << ", standard " << standard.x
        << "x" << standard.y;
  }
  settle();
}

// A dialog that sizes itself to its texts keeps the desktop's font however
// large its template: the template says nothing of the size it takes.
TEST(LargeTextDialogs, ADialogThatSizesItselfToItsTextsKeepsTheDesktopsFont) {
  struct SizedToText : CBVDialog {
    using CBVDialog::CBVDialog;
    bool sizesItselfToContent() const override { return true; }
    void layoutControls() override { SetClientSize(ConvertDialogToPixels(wxSize(100, 50))); }
  };
  const wxRect area = workAreaOf(nullptr);
  DesktopTextSetting desktop("Sans 15", 96);
  auto* dialog = new SizedToText(DialogTemplate{area.width, area.height, 0, {}}, nullptr);
  ASSERT_TRUE(dialog->CreateDialog());
  EXPECT_DOUBLE_EQ(dialog->GetFont().GetFractionalPointSize(), desktopDialogFont().GetFractionalPointSize());
  dialog->Destroy();
  settle();
}

// Every shown text fits its control or, where a fixed skin cuts a line,
// shows whole in its tip.
void expectTextsWhole(const std::vector<ControlInfo>& controls, const std::string& where) {
  for (const ControlInfo& c : controls) {
    if (!c.shown || c.textNeeded == wxSize()) continue;
    EXPECT_TRUE(c.textFits() || c.toolTip == c.text)
        << where << ": control " << c.id << " \"" << c.text << "\" needs " << c.textNeeded.x << "x" << c.textNeeded.y
        << ", has " << c.textRoom.x << "x" << c.textRoom.y;
  }
}

class LargeText : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { LangString::SetDefaultName(std::string("BVLang") + GetParam() + ".lng"); }
  void TearDown() override { LangString::SetDefaultName("BVLangEN.lng"); }
};

// Boxes of every kind on a desktop with a 15-point font and one with text
// scaled by half again: each box is larger than on the standard desktop and
// its texts show whole.
TEST_P(LargeText, WarningBoxesGrowWithTheirTexts) {
  for (int kind = 1; kind <= 8; ++kind) {
    const auto sizeOn = [kind](const char* font, int dpi) {
      DesktopTextSetting desktop(font, dpi);
      CWarningDlg box;
      box.setKind(kind);
      box.setTextPointers("Replace the file \"report.odt\" in the folder \"Documents\" with the newer one?",
                          "The file in the folder was changed on 12 March.", nullptr);
      EXPECT_TRUE(box.CreateDialog());
      expectTextsWhole(box.listControls(),
                       std::string(font) + " at " + std::to_string(dpi) + " dpi, kind " + std::to_string(kind));
      return box.GetSize();
    };
    const wxSize standard = sizeOn("Sans 10", 96);
    for (const auto& [font, dpi] : {std::pair{"Sans 15", 96}, std::pair{"Sans 10", 144}}) {
      const wxSize large = sizeOn(font, dpi);
      EXPECT_GT(large.x, standard.x) << font << " at " << dpi << " dpi, kind " << kind;
      EXPECT_GT(large.y, standard.y) << font << " at " << dpi << " dpi, kind " << kind;
    }
  }
  settle();
}

// Texts three times the standard size make a box's template wider than
// the screen: every kind of box stays within the work area's width, its
// lines wrapped there, and its texts still show whole.
TEST_P(LargeText, BoxesWiderThanTheScreenWrapTheirLinesWithinIt) {
  const wxRect area = workAreaOf(nullptr);
  DesktopTextSetting desktop("Sans 20", 144);
  for (int kind = 1; kind <= 8; ++kind) {
    CWarningDlg box;
    box.setKind(kind);
    box.setTextPointers("Replace the file \"report.odt\" in the folder \"Documents\" with the newer one?",
                        "The file in the folder was changed on 12 March.", nullptr);
    EXPECT_TRUE(box.CreateDialog());
    EXPECT_LE(box.GetSize().x, area.width) << "kind " << kind;
    expectTextsWhole(box.listControls(), "kind " + std::to_string(kind));
  }
  settle();
}

TEST_P(LargeText, ProgressWindowShowsItsTextWhole) {
  DesktopTextSetting desktop("Sans 15", 96);
  ProgressWin window;
  ASSERT_TRUE(window.Create());
  window.setRange("Downloading the program update...", 0, 10, 1);
  expectTextsWhole(window.listControls(), GetParam());
  settle();
}

INSTANTIATE_TEST_SUITE_P(Languages, LargeText, ::testing::Values("EN", "ES", "FR"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

