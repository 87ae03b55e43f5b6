// The pair wizard run by the pairs dialog's Add, clicked through by the
// mouse: each kind of pair, Back and Escape, the close boxes, a cancelled
// folder on the manual path and a close request while page 2 shows.
#include "core/machine_identity.h"
#include "kit/monitor_areas.h"
#include "syncui/sync_params_dlg.h"
#include "syncui/sync_wizard.h"
#include "tests/kit/desktop_text_setting.h"
#include "tests/syncui/sync_maint_fixture.h"
#include "wlib/langstring.h"

using namespace syncwizard;

namespace {

class SyncWizard : public SyncMaintTest {
 protected:
  void SetUp() override {
    SyncMaintTest::SetUp();
    ASSERT_TRUE(startInstalled());
    writePairs(pairElement("/dev/old", "/pc/old", "S1-S2"));
  }
  // Runs Add while `script` answers the pages.
  void add(Script& script) {
    dialog_->OnAddPair();
    EXPECT_TRUE(script.done());
    settle();
  }
  static Script::Step escape() {
    return [](wxWindow& window) {
      if (!dynamic_cast<CBVDialog*>(&window)) return false;
      settle();
      wxUIActionSimulator input;
      input.Char(WXK_ESCAPE);
      settle();
      return true;
    };
  }
};

}  // namespace

TEST_F(SyncWizard, EachKindMakesItsPairAsTheLastRowAndWritesTheFile) {
  struct Case {
    int choice;
    const char* type;
  };
  const Case cases[] = {{Exchange, "Newest"}, {ToDevice, "S2-S1"}, {ToComputer, "S1-S2"}, {Manually, "S1-S2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    writePairs(pairElement("/dev/old", "/pc/old", "S1-S2"));
    CSyncFilesMaint& dialog = open();
    const std::string device = temp_ / ("device" + std::to_string(c.choice));
    const std::string computer = temp_ / ("computer" + std::to_string(c.choice));
    picks_ = {device, computer};
    std::vector<Script::Step> steps = {on<SyncWizDlg>([&](SyncWizDlg& page) { click(page, c.choice); })};
    if (c.choice == Manually) {
      // Both folders straight away, then the options: a direction closes them.
      steps.push_back(on<SyncParamsDlg>([](SyncParamsDlg& options) { click(options, syncparams::ToComputer); }));
    } else {
      steps.push_back(on<SyncWiz3Dlg>([&](SyncWiz3Dlg& page) {
        EXPECT_FALSE(page.FindWindow(Finish)->IsEnabled());
        // Before a choice each folder button says which side it stands for.
        EXPECT_EQ(findControl(page.listControls(), Side1Folder)->text, LangString().Get(617));
        EXPECT_EQ(findControl(page.listControls(), Side2Folder)->text, LangString().Get(622));
        click(page, Side1Folder);
        EXPECT_FALSE(page.FindWindow(Finish)->IsEnabled());
        click(page, Side2Picture);
        EXPECT_TRUE(page.FindWindow(Finish)->IsEnabled());
        EXPECT_EQ(findControl(page.listControls(), Side1Folder)->text, device);
        click(page, Finish);
      }));
    }
    Script user(steps);
    add(user);
    ASSERT_EQ(dialog.table().rowCount(), 2);
    const SyncFileRecord* made = dialog.table().pairOf(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getSync1(), device);
    EXPECT_EQ(made->getSync2(), computer);
    const auto file = saved();
    ASSERT_EQ(file->GetCount(), 2);
    const SyncFileRecord* stored = file->pairAt(1);
    EXPECT_EQ(stored->getSyncType(), c.type);
    EXPECT_EQ(stored->getSync1(), device);
    EXPECT_TRUE(stored->isSelected());
    EXPECT_TRUE(stored->isAskUser());
    EXPECT_TRUE(stored->isSubdirs());
    EXPECT_FALSE(stored->isPermitDelete() || stored->isFreshen() || stored->isMoveFiles());
    EXPECT_EQ(stored->getS2(), getWindowsProductId());
    EXPECT_EQ(stored->getFileTypes(), "");
    dialog.Destroy();
    settle();
  }
}

TEST_F(SyncWizard, BackAndEscapeOnPageTwoShowPageOneAgainAndItsCloseBoxAddsNothing) {
  CSyncFilesMaint& dialog = open();
  Script user({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, Exchange); }),
               on<SyncWiz3Dlg>([](SyncWiz3Dlg& page) { click(page, Back); }),
               on<SyncWizDlg>([](SyncWizDlg& page) { click(page, ToDevice); }), escape(),
               on<SyncWizDlg>([](SyncWizDlg& page) {
                 EXPECT_FALSE(findControl(page.listControls(), Briefcase)->shown);
                 click(page, kCloseBoxId);
               })});
  add(user);
  EXPECT_EQ(dialog.table().rowCount(), 1);
  EXPECT_EQ(saved()->GetCount(), 1);
}

TEST_F(SyncWizard, EscapeOnPageOneEndsAddWithoutAPair) {
  CSyncFilesMaint& dialog = open();
  int pagesOne = 0;
  Script user({on<SyncWizDlg>([&](SyncWizDlg&) {
                 ++pagesOne;
                 wxUIActionSimulator().Char(WXK_ESCAPE);
                 settle();
               }),
               on<SyncWizDlg>([&](SyncWizDlg& page) {
                 ++pagesOne;
                 click(page, kCloseBoxId);
               })});
  dialog.OnAddPair();
  settle();
  EXPECT_EQ(pagesOne, 1) << "page one came again";
  EXPECT_EQ(dialog.table().rowCount(), 1);
  EXPECT_EQ(saved()->GetCount(), 1);
}

TEST_F(SyncWizard, PageTwosCloseBoxEndsAddWithoutAPair) {
  CSyncFilesMaint& dialog = open();
  picks_ = {temp_ / "a"};
  Script user({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, ToDevice); }),
               on<SyncWiz3Dlg>([](SyncWiz3Dlg& page) {
                 click(page, Side1Folder);
                 click(page, kCloseBoxId);
               })});
  add(user);
  EXPECT_EQ(dialog.table().rowCount(), 1);
  EXPECT_EQ(saved()->GetCount(), 1);
}

TEST_F(SyncWizard, ManuallyWithSideTwoCancelledShowsPageOneAgain) {
  CSyncFilesMaint& dialog = open();
  picks_ = {temp_ / "a", ""};
  Script user({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, Manually); }),
               on<SyncWizDlg>([](SyncWizDlg& page) { click(page, kCloseBoxId); })});
  add(user);
  EXPECT_EQ(pickerStarts_.size(), 2u);
  // Each chooser says which side of the pair it is for.
  const LangString texts;
  EXPECT_EQ(pickerTitles_, (std::vector<std::string>{texts.Get(617), texts.Get(622)}));
  EXPECT_EQ(dialog.table().rowCount(), 1);
  EXPECT_EQ(saved()->GetCount(), 1);
}

TEST_F(SyncWizard, ACloseRequestOnPageTwoEndsAddAndTheDialogUnsaved) {
  CSyncFilesMaint& dialog = open();
  clickCell(0, 0);  // a change written at once
  clickCell(0, 0);
  int pagesOneAgain = 0;
  Script user({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, Exchange); }),
               on<SyncWiz3Dlg>([&](SyncWiz3Dlg&) { dialog.OnCancel(); }),
               on<SyncWizDlg>([&](SyncWizDlg&) { ++pagesOneAgain; })});
  dialog.CallAfter([&] { dialog.OnAddPair(); });
  EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
  settle(40);
  EXPECT_EQ(pagesOneAgain, 0);
  EXPECT_EQ(saved()->GetCount(), 1);
}

TEST_F(SyncWizard, AFolderThatNestsWithTheOtherSideIsRefusedAndChosenAgain) {
  CSyncFilesMaint& dialog = open();
  const std::string device = temp_ / "device", inside = temp_ / "device/backup", computer = temp_ / "computer";
  for (const std::string& folder : {inside, computer}) std::filesystem::create_directories(folder);
  picks_ = {device, inside, computer};
  Script user({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, ToComputer); }),
               on<SyncWiz3Dlg>([](SyncWiz3Dlg& page) {
                 click(page, Side1Folder);
                 click(page, Side2Folder);
                 click(page, Finish);
               })});
  add(user);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(inside + " and " + device + " are the same folder, or one lies inside the other"),
            std::string::npos)
      << boxes_[0];
  EXPECT_EQ(pickerStarts_.back(), inside);  // the picker opened again where the refused choice was
  ASSERT_EQ(dialog.table().rowCount(), 2);
  EXPECT_EQ(dialog.table().pairOf(1)->getSync2(), computer);
}

// The kinds page sizes itself to its texts after it is made: it stands
// centred over the dialog that opened it all the same.
TEST_F(SyncWizard, TheKindsPageStandsCentredOverItsOwner) {
  CSyncFilesMaint& dialog = open();
  wxRect owner, page;
  Script user({on<SyncWizDlg>([&](SyncWizDlg& kinds) {
    owner = dialog.GetScreenRect();
    page = kinds.GetScreenRect();
    kinds.OnCancel();
  })});
  add(user);
  const wxPoint ownerCentre(owner.x + owner.width / 2, owner.y + owner.height / 2);
  const wxPoint pageCentre(page.x + page.width / 2, page.y + page.height / 2);
  EXPECT_LE(std::abs(pageCentre.x - ownerCentre.x), 2) << page.x << " over " << owner.x << ", width " << page.width;
  EXPECT_LE(std::abs(pageCentre.y - ownerCentre.y), 2);
}

// An end that closes the box refusing a nested folder (here the folders
// page's own end) opens no chooser again.
TEST_F(SyncWizard, AnEndThatClosesTheRefusalOpensNoChooserAgain) {
  open();
  const std::string device = temp_ / "device", inside = temp_ / "device/backup", computer = temp_ / "computer";
  for (const std::string& folder : {inside, computer}) std::filesystem::create_directories(folder);
  picks_ = {device, inside, computer};
  SyncWiz3Dlg* folders = nullptr;
  installWarningBox([&](const WarningRequest&, bool*) {
    if (folders) folders->EndDialog(IDCANCEL);
    return IDOK;
  });
  Script user({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, ToComputer); }),
               on<SyncWiz3Dlg>([&](SyncWiz3Dlg& page) {
                 folders = &page;
                 click(page, Side1Folder);
                 click(page, Side2Folder);
               })});
  add(user);
  EXPECT_EQ(pickerStarts_.size(), 2u) << "the chooser opened again";
}

// The folders page takes its width from its layout: with the desktop's
// texts three times the standard size it takes a font small enough to fit
// the screen, its heading and close box on it.
// The kinds page's close box grows with the desktop's texts: the first
// kind, whose focus frame goes round it, stays clear of it at every size.
TEST_F(SyncWizard, TheCloseBoxStaysClearOfTheFirstKindAtEveryTextSize) {
  for (const auto& [font, dpi] : {std::pair{"Sans 10", 96}, std::pair{"Sans 15", 144}, std::pair{"Sans 20", 144}}) {
    DesktopTextSetting desktop(font, dpi);
    SyncWizDlg page(nullptr);
    ASSERT_TRUE(page.CreateDialog());
    const wxRect close = page.FindWindow(kCloseBoxId)->GetRect();
    const wxRect first = page.FindWindow(Exchange)->GetRect();
    EXPECT_FALSE(close.Intersects(wxRect(first).Inflate(2))) << font << " at " << dpi << " dpi: close box " << close.y << "+"
                                                     << close.height << ", first kind at " << first.y;
    settle();
  }
}

TEST_F(SyncWizard, TheFoldersPageFitsTheScreenWithLargeDesktopTexts) {
  const wxRect area = workAreaOf(nullptr);
  DesktopTextSetting desktop("Sans 20", 144);
  SyncWiz3Dlg page(nullptr);
  page.setup(syncWizardPageSetup(ToDevice));
  ASSERT_TRUE(page.CreateDialog());
  EXPECT_LE(page.GetSize().x, area.width);
  EXPECT_LE(page.GetSize().y, area.height);
  settle();
}
