// Runs and previews started from the pairs dialog over real folders: a
// command asked for during a run does nothing, a close request cancels the
// run and ends the dialog unsaved, and a user's whole road from a new pair
// by the wizard to the mailed log.
#include <wx/listctrl.h>

#include <future>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "platform/files.h"
#include "sources/sync_options_dlg.h"
#include "syncui/sync_wizard.h"
#include "sync/sync_file_system.h"
#include "tests/real_smtp_server.h"
#include "tests/syncui/sync_maint_fixture.h"

using namespace syncmaint;

namespace {

// The disk, with something done on the window's thread in the middle of a
// run (at its first folder listing, on the run's worker, which waits for it).
class FilesWithAnInterruption : public PosixSyncFileSystem {
 public:
  int listFolder(const std::string& folder, std::vector<SyncFolderEntry>* entries) override {
    if (during) {
      auto action = std::move(during);
      during = nullptr;
      std::promise<void> done;
      wxTheApp->CallAfter([&] {
        action();
        done.set_value();
      });
      done.get_future().wait();
    }
    return PosixSyncFileSystem::listFolder(folder, entries);
  }
  std::function<void()> during;
};

class SyncRun : public SyncMaintTest {
 protected:
  void SetUp() override {
    SyncMaintTest::SetUp();
    ASSERT_TRUE(startInstalled());
    std::filesystem::create_directories(device_);
    std::filesystem::create_directories(computer_);
    std::ofstream(device_ + "/one.txt") << "one";
  }
  int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
  }
  std::vector<SyncReptWin*> reports() {
    std::vector<SyncReptWin*> found;
    for (wxWindow* top : wxTopLevelWindows)
      if (auto* report = dynamic_cast<SyncReptWin*>(top)) found.push_back(report);
    return found;
  }

  const std::string device_ = temp_ / "device";
  const std::string computer_ = temp_ / "computer";
  FilesWithAnInterruption files_;
};

}  // namespace

// Without pairs and before any run, "Sync now", "Preview" and "Sync log"
// say why they do nothing, and no log is made.
TEST_F(SyncRun, CommandsWithNothingToDoSaySo) {
  writePairs("");
  CSyncFilesMaint& dialog = open();
  dialog.setFileSystem(&files_);
  const struct {
    int button;
    const char* box;
  } cases[] = {{SyncNow, "#9353"}, {Preview, "#9353"}, {Log, "#9352"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    boxes_.clear();
    click(dialog, c.button);
    settle();
    EXPECT_EQ(boxes_, std::vector<std::string>{c.box});
  }
  EXPECT_FALSE(std::filesystem::exists(getSyncLogPath()));
  EXPECT_FALSE(std::filesystem::exists(getSyncPreviewPath()));
  EXPECT_EQ(wxTopLevelWindows.size(), 1u) << topLevelWindowsLeft();  // no report opened
}

TEST_F(SyncRun, CommandsAskedForDuringARunDoNothing) {
  writePairs(pairElement(device_, computer_, "S1-S2"));
  CSyncFilesMaint& dialog = open();
  dialog.setFileSystem(&files_);
  theApp.settings.setShowLogAfterSync(false);
  int wizardPages = 0;
  Script watch({on<SyncWizDlg>([&](SyncWizDlg& page) {
    ++wizardPages;
    page.OnCancel();
  })});
  menuAnswer_ = MenuRemove;
  // (The close box during a run is a close request: see below.)
  files_.during = [&] {
    dialog.OnSyncNow();
    dialog.OnSyncPreview();
    dialog.OnAddPair();
    dialog.OnRemovePair();
    dialog.showPairMenu();
    dialog.clickFocusCell();
  };
  click(dialog, SyncNow);
  ASSERT_TRUE(pumpUntil([&] { return !dialog.isRunning(); }));
  std::string log;
  platform::readWholeFile(getSyncLogPath(), &log);
  EXPECT_EQ(count(log, "***:**** SYNC LOG ("), 1) << log;
  EXPECT_EQ(count(log, "COPY FILE"), 1) << log;
  EXPECT_FALSE(std::filesystem::exists(getSyncPreviewPath()));
  EXPECT_EQ(wizardPages, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(dialog.table().rowCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(computer_ + "/one.txt"));
  EXPECT_FALSE(saved()->pairAt(0)->getLastSync().empty());
}

TEST_F(SyncRun, ACloseRequestDuringARunCancelsItAndEndsTheDialogUnsaved) {
  writePairs(pairElement(device_, computer_, "S1-S2"));
  const std::string before = readFile(pairsFile_);
  CSyncFilesMaint& dialog = open();
  dialog.setFileSystem(&files_);
  files_.during = [&] { dialog.OnCancel(); };
  click(dialog, SyncNow);
  EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
  EXPECT_EQ(readFile(pairsFile_), before);
  std::string log;
  platform::readWholeFile(getSyncLogPath(), &log);
  EXPECT_NE(log.find("Cancelled by user"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(computer_ + "/one.txt"));
}

// The close request comes before the run's worker has its progress window:
// the run stops all the same.
TEST_F(SyncRun, ACloseRequestAtTheRunsStartCancelsIt) {
  writePairs(pairElement(device_, computer_, "S1-S2"));
  CSyncFilesMaint& dialog = open();
  dialog.setFileSystem(&files_);
  dialog.OnSyncNow();
  dialog.OnCancel();
  EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
  std::string log;
  platform::readWholeFile(getSyncLogPath(), &log);
  EXPECT_NE(log.find("Cancelled by user"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(computer_ + "/one.txt"));
}

TEST_F(SyncRun, AUsersRoadFromTheWizardToTheMailedLog) {
  smtptest::RealSmtpServer server({});
  const bool mailing = smtptest::aiosmtpdAvailable() && server.running();
  theApp.settings.setShowLogAfterSync(true);
  writePairs("");
  CSyncFilesMaint& dialog = open();
  if (mailing) {
    // The mail settings, through the dialog's options button.
    Script options({on<SyncOptionsDlg>([&](SyncOptionsDlg& mail) {
      click(mail, syncoptions::Smtp);
      type(mail, syncoptions::SmtpRecipients, "you@there");
      type(mail, syncoptions::Sender, "me@here");
      type(mail, syncoptions::Server, "127.0.0.1");
      type(mail, syncoptions::Port, server.port());
      click(mail, kCloseBoxId);
    })});
    click(dialog, Options);
    ASSERT_TRUE(pumpUntil([&] { return options.done(); }));
    EXPECT_EQ(theApp.settings.getSMTPEmailSyncPort(), server.port());
    EXPECT_TRUE(theApp.settings.getIsAutoSMTPEmailSyncLogs());
  }
  picks_ = {device_, computer_};
  Script wizard({on<SyncWizDlg>([](SyncWizDlg& page) { click(page, syncwizard::ToComputer); }),
                 on<SyncWiz3Dlg>([](SyncWiz3Dlg& page) {
                   click(page, syncwizard::Side1Folder);
                   click(page, syncwizard::Side2Folder);
                   click(page, syncwizard::Finish);
                 })});
  click(dialog, Add);
  ASSERT_TRUE(pumpUntil([&] { return wizard.done() && dialog.table().rowCount() == 1; }));
  ASSERT_EQ(saved()->GetCount(), 1);

  // The preview lists the copy and changes nothing on disk.
  click(dialog, Preview);
  ASSERT_TRUE(pumpUntil([&] { return reports().size() == 1; }));
  std::string preview;
  platform::readWholeFile(getSyncPreviewPath(), &preview);
  EXPECT_NE(preview.find("COP:"), std::string::npos) << preview;
  EXPECT_FALSE(std::filesystem::exists(computer_ + "/one.txt"));
  EXPECT_TRUE(saved()->pairAt(0)->getLastSync().empty());

  // The run copies, stamps the pair and shows its log.
  click(dialog, SyncNow);
  ASSERT_TRUE(pumpUntil([&] { return reports().size() == 2; }));
  EXPECT_EQ(readFile(computer_ + "/one.txt"), "one");
  EXPECT_FALSE(saved()->pairAt(0)->getLastSync().empty());
  SyncReptWin* log = reports().back();
  EXPECT_EQ(log->file(), getSyncLogPath());
  // Each filter on its own shows its lines and the always-shown ones.
  const std::pair<int, const char*> filters[] = {
      {0, "Files copied: 1"}, {1, "COPY FILE"}, {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, "---->"}};
  for (int index = 0; index < 6; ++index) {
    SyncReportFilters shown = log->filters();
    if (shown.at(index)) click(*log, syncreport::FilterSummary + index);
  }
  for (const auto& [index, shows] : filters) {
    click(*log, syncreport::FilterSummary + index);
    std::string all;
    for (const std::string& line : log->shownLines()) all += line + "\n";
    if (shows) {
      EXPECT_NE(all.find(shows), std::string::npos) << index << "\n" << all;
    }
    EXPECT_NE(all.find("END SYNC LOG"), std::string::npos) << index;
    click(*log, syncreport::FilterSummary + index);
  }
  if (!mailing) GTEST_SKIP() << "no loopback SMTP server (python3-aiosmtpd)";
  ASSERT_TRUE(server.delivered(1));
  EXPECT_NE(server.content(1).find("SYNC LOG"), std::string::npos);
}
