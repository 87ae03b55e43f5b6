// The information and folder-help dialogs, shown on a display of their own
// and driven through their controls by pointer clicks.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/web_addresses.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "ui/folder_help_dialog.h"
#include "ui/info_dialog.h"
#include "kit/skin.h"
#include "wlib/langstring.h"

// Last: GTK's headers after the program's.
#include "tests/kit/desktop_text_setting.h"

using namespace infoids;

namespace {

// What the information dialog asked of the world.
struct ActionRecord {
  std::vector<std::string> pages;
  std::vector<std::vector<std::string>> programs;
  int checksStarted = 0;
  int checksPaused = 0;
  bool programStarts = true;
  bool browserThere = true;
};

// Swaps every action of CInfoDlg for recorders in `record_`, so a click opens no browser, starts
// no program and touches no update check; the tests read back what was asked.
class InfoDialogTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Each recorder keeps the request before it decides, so failed requests are counted too; an
    // error text is written only when the caller passes somewhere to put it.
    InfoDialogActions actions;
    actions.openWebPage = [this](const std::string& address, std::string* error) {
      record_.pages.push_back(address);
      if (!record_.browserThere && error) *error = "no application for " + address;
      return record_.browserThere;
    };
    actions.startProgram = [this](const std::vector<std::string>& argv, std::string* error) {
      record_.programs.push_back(argv);
      if (!record_.programStarts && error) *error = "No such file or directory";
      return record_.programStarts;
    };
    actions.startUpdateCheck = [this] { ++record_.checksStarted; };
    actions.pauseUpdateCheck = [this] { ++record_.checksPaused; };
    // The actions are static and hold for every CInfoDlg made afterwards, which is why TearDown
    // sets them back to empty.
    CInfoDlg::setActions(std::move(actions));
  }
  void TearDown() override {
    // `dialog_` is a weak reference: a dialog that a click already closed has left it null, so
    // only a dialog still alive is destroyed here.
    if (dialog_) dialog_.get()->Destroy();
    settleEvents();
    // Cleared after the events have settled, so anything handled while the dialog goes still
    // reaches the recorders.
    CInfoDlg::setActions({});
    MainWindowTest::TearDown();
  }

  // Shows a dialog modeless, as the tests look at it.
  template <class Dialog>
  Dialog& show(Dialog* dialog) {
    // Kept before CreateDialog so that `click` and `listed` act on this dialog; a dialog shown
    // earlier stays alive unless the caller destroyed it.
    dialog_ = dialog;
    EXPECT_TRUE(dialog->CreateDialog());
    dialog->Show();
    settleEvents();
    return *dialog;
  }
  // A pointer click in the middle of control `id`.
  void click(int id) {
    wxWindow* button = dialog_->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxUIActionSimulator input;
    // The centre is the screen position plus half the size: a button at (200,300) sized 80x24 is
    // clicked at (240,312).
    input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    // Events settle between move and press, so the control has seen the pointer arrive before the
    // click.
    settleEvents();
    input.MouseClick();
    settleEvents();
  }
  // Empty when the dialog lists no control `id`; the tests dereference it directly and so take the
  // control as present.
  std::optional<ControlInfo> listed(int id) { return findControl(dialog_->listControls(), id); }

  ActionRecord record_;
  wxWeakRef<CBVDialog> dialog_;
};

}  // namespace

// The year is the last field of a date spelt like `__DATE__`; text without one gives an empty
// year, and the language code is lower-cased in the page name.
TEST(InfoDialogPieces, BuildYearAndManualAddress) {
  EXPECT_EQ(buildYearOf("Jul 22 2009"), "2009");
  EXPECT_EQ(buildYearOf("Dec  4 2026"), "2026");
  EXPECT_EQ(buildYearOf("x"), "");
  EXPECT_EQ(manualPageUrl("https://site", "ES"), "https://site/es_manual.htm");
}

TEST_F(InfoDialogTest, ButtonsStackDownwardsAndTheWindowEndsUnderTheVersion) {
  ASSERT_TRUE(startInstalled());
  CInfoDlg& dialog = show(new CInfoDlg(0, false));
  const struct {
    int id, gap;
  } stack[] = {{HomePage, 10}, {Manual, 20}, {UpdateNow, 20}, {AutoUpdate, 20}, {BuildYear, 20}, {Version, 10}};
  EXPECT_EQ(listed(FaqPage)->rect.y, 100);
  int previous = FaqPage;
  for (const auto& step : stack) {
    EXPECT_EQ(listed(step.id)->rect.y, listed(previous)->rect.GetBottom() + 1 + step.gap) << step.id;
    EXPECT_EQ(listed(step.id)->rect.x, listed(FaqPage)->rect.x) << step.id;
    previous = step.id;
  }
  EXPECT_EQ(dialog.GetClientSize().y, listed(Version)->rect.GetBottom() + 1 + 10);
  const LangString texts;
  EXPECT_EQ(listed(Version)->text, texts.Get(758) + ":  " + theApp.getVersionText());
  // Compared with the year this test itself was compiled in.
  EXPECT_NE(listed(BuildYear)->text.find(buildYearOf(__DATE__)), std::string::npos);
  EXPECT_EQ(listed(UpdateNow)->text, texts.Get(755));
  EXPECT_EQ(listed(UpdateNow)->toolTip, texts.Get(770));
  EXPECT_EQ(listed(kCloseBoxId)->toolTip, texts.Get(767));
}

// On a desktop with a 15-point font, and on one whose text is scaled by
// half again, in each language: the stack starts below the taller
// subtitle, no control lies over another and every text shows whole.
TEST_F(InfoDialogTest, OnLargeTextDesktopsNothingOverlapsAndEveryTextFits) {
  ASSERT_TRUE(startInstalled());
  for (const auto& [font, dpi] : {std::pair{"Sans 15", 96}, std::pair{"Sans 10", 144}}) {
    const DesktopTextSetting desktop(font, dpi);
    for (const char* code : {"EN", "ES", "FR"}) {
      // The language file is chosen by name for each pass and set back to the English one after
      // the loops.
      LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
      // The dialog of the previous pass goes first, so only one is on the display when controls
      // are listed.
      if (dialog_) dialog_.get()->Destroy();
      settleEvents();
      show(new CInfoDlg(0, false));
      const std::string where = std::string(font) + " at " + std::to_string(dpi) + " dpi, " + code;
      const std::vector<ControlInfo> controls = dialog_->listControls();
      for (const ControlInfo& a : controls) {
        if (!a.shown) continue;
        // An empty needed size marks a control with no text to measure.
        EXPECT_TRUE(a.textNeeded == wxSize() || a.textFits())
            << where << ": control " << a.id << " \"" << a.text << "\" needs " << a.textNeeded.x << "x"
            << a.textNeeded.y << ", has " << a.textRoom.x << "x" << a.textRoom.y;
        for (const ControlInfo& b : controls) {
          // Skipping `a.id >= b.id` checks each pair once and never a control against itself.
          if (!b.shown || a.id >= b.id) continue;
          EXPECT_FALSE(a.rect.Intersects(b.rect)) << where << ": " << a.id << " and " << b.id;
        }
      }
    }
  }
  LangString::SetDefaultName("BVLangEN.lng");
}

TEST_F(InfoDialogTest, AutomaticCheckOffThenOnIsStoredAndChecksOnlyWhenOn) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(true);
  show(new CInfoDlg(0, false));
  EXPECT_EQ(listed(AutoUpdate)->bitmapId, 218);
  // Turning the check off pauses it and starts none; turning it on again starts one and leaves the
  // pause count at 1.
  click(AutoUpdate);
  EXPECT_FALSE(theApp.settings.getIsUpdatedAutomatically());
  EXPECT_EQ(listed(AutoUpdate)->bitmapId, 217);
  EXPECT_EQ(record_.checksStarted, 0);
  EXPECT_EQ(record_.checksPaused, 1);
  click(AutoUpdate);
  EXPECT_TRUE(theApp.settings.getIsUpdatedAutomatically());
  EXPECT_EQ(listed(AutoUpdate)->bitmapId, 218);
  EXPECT_EQ(record_.checksStarted, 1);
  EXPECT_EQ(record_.checksPaused, 1);
}

// The update copy gets the program path as one argument, however it is
// spelt; a start that fails is told on status line 1.
TEST_F(InfoDialogTest, UpdateNowStartsTheProgramWithAnArgumentVector) {
  ASSERT_TRUE(startInstalled());
  for (bool starts : {true, false}) {
    record_.programStarts = starts;
    record_.programs.clear();
    setStatusLine("", 1);
    show(new CInfoDlg(0, false));
    click(UpdateNow);
    ASSERT_EQ(record_.programs.size(), 1u);
    // The path is one element of the vector, not part of a command line, so spaces in it cannot
    // split it.
    const std::vector<std::string> expected = {program_ + "/brisvane", "-progupdate",
                                               std::to_string(UWM_PROGUPDATE_PROGRESS)};
    EXPECT_EQ(record_.programs[0], expected);
    EXPECT_FALSE(dialog_) << "the dialog closes either way";
    const std::string status = getStatusLine(1);
    if (starts) {
      EXPECT_EQ(status, "");
    } else {
      EXPECT_NE(status.find("No such file or directory"), std::string::npos) << status;
    }
  }
}

TEST_F(InfoDialogTest, ADownloadedUpdateIsInstalledAndTheMainWindowCloses) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  // With `true` the dialog offers to install an update already downloaded, which changes the
  // button's text and tip; the main window's handle makes it the owner that the close reaches.
  show(new CInfoDlg(window.windowHandle(), true));
  const LangString texts;
  EXPECT_EQ(listed(UpdateNow)->text, texts.Get(756));
  EXPECT_EQ(listed(UpdateNow)->toolTip, texts.Get(771));
  click(UpdateNow);
  settleEvents(40);
  EXPECT_TRUE(theApp.installUpdateOnExit);
  EXPECT_TRUE(record_.programs.empty());
  EXPECT_FALSE(dialog_);
  EXPECT_FALSE(window_) << "IDCANCEL reached the main window";
  // Reset so the test run does not end by installing an update.
  theApp.installUpdateOnExit = false;
}

TEST_F(InfoDialogTest, WebPagesInTheInterfaceLanguage) {
  ASSERT_TRUE(startInstalled());
  setUILanguage("ES");
  show(new CInfoDlg(0, false));
  click(Manual);
  click(HomePage);
  click(FaqPage);
  // The manual's address is built with the language code; the FAQ address for Spanish is expected
  // to carry the same prefix.
  const std::vector<std::string> expected = {getWebSiteUrl() + "/es_manual.htm", getHomePageUrl(), getFaqPageUrl()};
  EXPECT_EQ(record_.pages, expected);
  EXPECT_EQ(record_.pages[2], getWebSiteUrl() + "/es_faq.htm");
  EXPECT_TRUE(dialog_) << "the dialog stays open";
}

// Without a browser a click on a page says so, with the page's address,
// in the interface language; the dialog stays.
TEST_F(InfoDialogTest, APageWithoutABrowserIsTold) {
  ASSERT_TRUE(startInstalled());
  record_.browserThere = false;
  const struct {
    const char* language;
    const char* said;
  } cases[] = {{"EN", "No web browser"}, {"FR", "navigateur"}};
  for (const auto& c : cases) {
    setUILanguage(c.language);
    show(new CInfoDlg(0, false));
    // Emptied per language so that index 0 is the box this click raised.
    boxes_.texts.clear();
    click(HomePage);
    // The box may show only after later events, so events are pumped until it does.
    ASSERT_TRUE(pumpUntilTrue([&] { return !boxes_.texts.empty(); })) << c.language;
    EXPECT_NE(boxes_.texts[0].find(c.said), std::string::npos) << boxes_.texts[0];
    EXPECT_TRUE(dialog_) << "the dialog stays open";
    dialog_.get()->Destroy();
    settleEvents();
  }
}

TEST_F(InfoDialogTest, FolderHelpShowsThePictureOfTheLanguage) {
  ASSERT_TRUE(startInstalled());
  // No two passes in a row use the same language, so each pass must change the picture.
  for (const auto& [code, picture] : {std::pair{"FR", 629}, std::pair{"EN", 627}, std::pair{"ES", 628}}) {
    setUILanguage(code);
    CFolderHelpDlg& dialog = show(new CFolderHelpDlg());
    const wxImage image = Skin::image(picture);
    ASSERT_TRUE(image.IsOk()) << picture;
    const ControlInfo place = *listed(folderhelpids::Picture);
    EXPECT_EQ(dialog.pictureId(), picture);
    EXPECT_EQ(place.bitmapId, picture) << code;
    EXPECT_EQ(place.rect.GetSize(), image.GetSize()) << code;
    // The picture gets 20 pixels on either side and 30 below: a 300x200 picture whose top is at 50
    // needs a client area of 340x280.
    EXPECT_EQ(dialog.GetClientSize(), wxSize(image.GetWidth() + 40, place.rect.y + image.GetHeight() + 30)) << code;
    // The close box ends 10 pixels short of the client area's right edge.
    EXPECT_EQ(listed(kCloseBoxId)->rect.GetRight() + 1, dialog.GetClientSize().x - 10) << code;
    EXPECT_EQ(listed(folderhelpids::Title)->text, LangString().Get(139)) << code;
    click(kCloseBoxId);
    EXPECT_FALSE(dialog_) << code;
  }
}

TEST_F(InfoDialogTest, FolderHelpWithoutItsPictureIsOnlyItsMargins) {
  ASSERT_TRUE(startInstalled());
  const std::string skin = Skin::folder();
  // A skin folder that does not exist leaves the picture unloaded, so only the 40 pixels of side
  // margins remain.
  Skin::setFolder(dir_ + "/no-skin");
  Skin::clearCache();
  CFolderHelpDlg& dialog = show(new CFolderHelpDlg());
  EXPECT_EQ(dialog.GetClientSize().x, 40);
  // The real skin and a fresh cache come back so later tests load the real pictures.
  Skin::setFolder(skin);
  Skin::clearCache();
}
