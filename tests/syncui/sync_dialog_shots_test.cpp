// Screenshots of the sync dialogs for a person to look at, in each
// language, written as PNG files into the folder BRISVANE_SHOTS names. Run
// with --gtest_also_run_disabled_tests.
#include <cstdlib>

#include "core/brisvane_app.h"
#include "syncui/sync_files_maint.h"
#include "syncui/sync_params_dlg.h"
#include "syncui/sync_rept_win.h"
#include "syncui/sync_wizard.h"
#include "tests/syncui/sync_dialogs_fixture.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/warning_dlg.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

// The long settle lets the window finish drawing before the capture. A failed capture is reported
// with the file name and does not stop the shots that follow.
void shoot(const std::string& file) {
  settle(60);
  EXPECT_TRUE(photographScreen(file)) << file;
}

// Adds nothing to the fixture except its own test name, which keeps the DISABLED_ shots out of
// ordinary runs.
class SyncDialogShots : public SyncDialogsTest {};

}  // namespace

TEST_F(SyncDialogShots, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  // Every shot path is built from this folder, so without it the test stops at once.
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  // The colours come from one skin image's header for the whole run and are cleared by the empty
  // installer after the loop.
  installSkinColours([] { return skinColoursOfHeader(Skin::image(534)); });
  const std::string log = temp_ / "syncLog.txt";
  // Lines with several different prefixes, header and footer included, so the report window has
  // something to show in each of its parts.
  std::ofstream(log) << "***:**** SYNC LOG (14/12/26 10:00:00) ****\n"
                        "DIR:/home/robin/Documents ---> /media/robin/STICK/Documents\n"
                        "RUL:Documents <---> Documents\n"
                        "COP:COPY FILE /home/robin/Documents/letter.odt\n"
                        "ERR:/home/robin/Documents/locked.txt: Permission denied\n"
                        "SUM:Files copied: 1\nSUM:Total files: 12\nSUM:Files deleted: 0\nSUM:Errors: 1\n"
                        "***:**** END SYNC LOG (14/12/26 10:00:02) ****\n";
  const std::string pairsFile = temp_ / "syncFiles.xml";
  // Two pairs, one selected and one not, with different sync types and options, so the grid shows
  // rows that look different.
  std::ofstream(pairsFile)
      << "<?xml version=\"1.0\"?>\n<SyncFilesList Mod=\"\" Ver=\"1\">\n"
         "<SyncFile lastSync=\"\" Selected=\"Y\" syncType=\"S1-S2\" AskUser=\"Y\" PermitDelete=\"Y\" Subdirs=\"Y\">"
         "<Sync1>/media/robin/STICK/Photos</Sync1><Sync2>/home/robin/Pictures</Sync2><FileTypes>.JPG.PNG.</FileTypes>"
         "</SyncFile>\n"
         "<SyncFile lastSync=\"\" Selected=\"N\" syncType=\"Newest\" AskUser=\"N\" Subdirs=\"Y\">"
         "<Sync1>/media/robin/STICK/Documents</Sync1><Sync2>/home/robin/Documents</Sync2><FileTypes></FileTypes>"
         "</SyncFile>\n</SyncFilesList>\n";
  for (const char* code : {"EN", "ES", "FR"}) {
    // Each dialog below is made after the language switch, so it is built with that language's
    // texts.
    setUILanguage(code);
    SyncReptWin* report = openSyncReport(log, nullptr);
    ASSERT_NE(report, nullptr);
    report->CentreOnScreen();
    shoot(std::string(folder) + "/sync-report-" + code + ".png");
    // The report is a heap window, so it is Destroyed rather than left to a destructor.
    report->Destroy();
    SyncParamsDlg options(nullptr);
    options.setOptions({kSyncS1ToS2, true, true, false, false, true});
    ASSERT_TRUE(options.CreateDialog());
    options.CentreOnScreen();
    options.Show();
    shoot(std::string(folder) + "/sync-options-" + code + ".png");
    options.Hide();

    {
      // Both wizard pages live in their own block, so they are destroyed before the warning box is
      // made.
      SyncWizDlg kinds(nullptr);
      ASSERT_TRUE(kinds.CreateDialog());
      kinds.Show();
      shoot(std::string(folder) + "/sync-wizard1-" + code + ".png");
      kinds.Hide();
      SyncWiz3Dlg sides(nullptr);
      sides.setup(syncWizardPageSetup(syncwizard::ToDevice));
      ASSERT_TRUE(sides.CreateDialog());
      sides.Show();
      shoot(std::string(folder) + "/sync-wizard2-" + code + ".png");
      sides.Hide();
    }
    {
      // The box of a folder chosen inside the other side's folder.
      const std::string text = fillInTexts(LangString().Get(9295), {"/home/robin/Documents/Backup", "/home/robin"});
      CWarningDlg box(nullptr);
      box.setKind(3);
      box.setTextIds(kNoTextId, kNoTextId, 602);
      // The box keeps a pointer to `text`, which was declared earlier in the same block and so
      // outlives the box.
      box.setTextPointers(text.c_str(), nullptr, nullptr);
      ASSERT_TRUE(box.CreateDialog());
      box.CentreOnScreen();
      box.Show();
      shoot(std::string(folder) + "/sync-nested-folders-" + code + ".png");
      box.Hide();
    }
    auto* pairs = new CSyncFilesMaint(nullptr, pairsFile);
    ASSERT_TRUE(pairs->CreateDialog());
    pairs->Show();
    // Row 0 is selected so the shot shows a highlighted row.
    pairs->pairsGrid()->SelectRow(0);
    shoot(std::string(folder) + "/sync-pairs-" + code + ".png");
    pairs->Destroy();
    // Lets the Destroy finish before the next language builds the dialog again.
    settle();
  }
  // Later tests start in English with the default skin colours.
  setUILanguage("EN");
  installSkinColours({});
}
