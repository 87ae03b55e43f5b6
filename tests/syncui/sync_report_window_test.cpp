// The report window over a real log file: the lines it lists under the
// filters a user clicks, whole however long, and the saved copy.
#include <regex>

#include <wx/listctrl.h>

#include "syncui/sync_rept_win.h"
#include "tests/kit/desktop_chooser_answer.h"
#include "tests/syncui/sync_dialogs_fixture.h"

using namespace syncreport;

namespace {

class SyncReportWindow : public SyncDialogsTest {
 protected:
  void SetUp() override {
    SyncDialogsTest::SetUp();
    ASSERT_TRUE(startInstalled());
    std::ofstream(log_) << "***:**** SYNC LOG (x) ****\n"
                           "DIR:/a ---> /b\n"
                           "RUL:pair /a\n"
                           "FND:pair /a\n"
                           "COP:COPY FILE one\n"
                           "DEL:DELETE FILE two\n"
                           "SKI:NOT COPIED three\n"
                           "ERR:four\n"
                           "SKI:\n"
                           "COP:"
                        << longName_ << "\r\n"
                        << "SUM:Files copied: 1\n"
                           "***:**** END SYNC LOG (x) ****\n";
  }
  void TearDown() override {
    SyncReptWin::setSaveNameChooser({});
    SyncDialogsTest::TearDown();
  }
  // What the list shows, item by item.
  static std::vector<std::string> listed(const SyncReptWin& window) {
    std::vector<std::string> items;
    for (long item = 0; item < window.list()->GetItemCount(); ++item)
      items.push_back(std::string(window.list()->GetItemText(item).utf8_str()));
    return items;
  }

  const std::string longName_ = std::string(5000, 'L');
  const std::string log_ = temp_ / "syncLog.txt";
};

}  // namespace

TEST_F(SyncReportWindow, FiltersClickedShowAndHideTheirLines) {
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  settle();
  using Lines = std::vector<std::string>;
  EXPECT_EQ(listed(*window), (Lines{"**** SYNC LOG (x) ****", "pair /a", "four", "Files copied: 1",
                                   "**** END SYNC LOG (x) ****"}));
  click(*window, FilterSummary + 1);  // copies on: the folder headings come with them
  EXPECT_EQ(listed(*window), (Lines{"**** SYNC LOG (x) ****", "/a ---> /b", "pair /a", "pair /a", "COPY FILE one",
                                   "four", longName_, "Files copied: 1", "**** END SYNC LOG (x) ****"}));
  click(*window, FilterRules);  // rules off hides the rule, found and folder lines alike
  EXPECT_EQ(listed(*window), (Lines{"**** SYNC LOG (x) ****", "COPY FILE one", "four", longName_, "Files copied: 1",
                                   "**** END SYNC LOG (x) ****"}));
  click(*window, FilterSummary + 3);  // left alone on: a bare tag is an empty item
  EXPECT_EQ(listed(*window), (Lines{"**** SYNC LOG (x) ****", "COPY FILE one", "NOT COPIED three", "four", "",
                                   longName_, "Files copied: 1", "**** END SYNC LOG (x) ****"}));
  EXPECT_EQ(findControl(window->listControls(), FilterRules)->bitmapId, 217);
  EXPECT_EQ(findControl(window->listControls(), FilterSummary + 3)->bitmapId, 218);
  EXPECT_FALSE(findControl(window->listControls(), Spare)->shown);
}

TEST_F(SyncReportWindow, EveryLineCanBeScrolledToItsEnd) {
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  settle();
  const wxListCtrl& list = *window->list();
  // Short lines only: the one column spans the list.
  EXPECT_GE(list.GetColumnWidth(0), list.GetClientSize().x);
  const int shortLinesHeight = list.GetClientSize().y;
  // With the copies shown, a line far wider than the list is whole in its
  // column, however large the desktop's text makes it, and the scroll bar
  // that reaches its end shows under the lines, taking its room there (not
  // one laid over them that shows only when the pointer comes near).
  click(*window, FilterSummary + 1);
  EXPECT_GT(list.GetColumnWidth(0), list.GetTextExtent(wxString(longName_)).x);
  EXPECT_TRUE(pumpUntil([&] { return list.GetClientSize().y < shortLinesHeight; }))
      << "no scroll bar shows under the lines";
}

TEST_F(SyncReportWindow, ANameThatIsNoUtf8ShowsMarkedRatherThanBlankOrAsAnother) {
  std::ofstream(log_) << "COP:COPY FILE caf\xe9.txt\n"
                         "ERR:\\x0A in a name\n";
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  settle();
  click(*window, FilterSummary + 1);
  // Marked, not taken for the UTF-8 "café.txt" another file may have.
  EXPECT_EQ(listed(*window), (std::vector<std::string>{"COPY FILE caf\\xE9.txt", "\\x0A in a name"}));
}

TEST_F(SyncReportWindow, AMissingFileListsNothingAndTheCloseBoxDestroysTheWindow) {
  SyncReptWin* window = openSyncReport(temp_ / "none.txt", nullptr);
  ASSERT_NE(window, nullptr);
  settle();
  EXPECT_EQ(window->list()->GetItemCount(), 0);
  click(*window, kCloseBoxId);
  EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
}

// The report opens with the keys past its close box, where Enter would
// close it at once.
TEST_F(SyncReportWindow, TheKeysStartPastTheCloseBox) {
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  settle();
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window->GetHandle()));
  ASSERT_NE(focus, nullptr) << "no control has the keys";
  wxWindow* closeBox = window->FindWindow(kCloseBoxId);
  ASSERT_NE(closeBox, nullptr);
  EXPECT_FALSE(focus == closeBox->GetHandle() || gtk_widget_is_ancestor(focus, closeBox->GetHandle()));
}

// The desktop's save chooser is titled as the button that opens it.
TEST_F(SyncReportWindow, TheSaveChooserIsTitledAsItsButton) {
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  std::optional<std::string> title;
  wxTimer whenShown;
  whenShown.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    GtkWidget* chooser = shownDesktopChooser();
    if (!chooser) return;
    whenShown.Stop();
    const char* shown = gtk_window_get_title(GTK_WINDOW(chooser));
    title = shown ? shown : "";
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  });
  whenShown.Start(30);
  click(*window, SaveCopy);
  EXPECT_EQ(title, "Save a copy");
  EXPECT_TRUE(boxes_.empty());
}

// The desktop's chooser gives the name as the file system's bytes: a copy
// saved in a folder named in Latin-1 lands there.
TEST_F(SyncReportWindow, ACopyIsSavedInAFolderNotNamedInUtf8) {
  const std::filesystem::path folder = temp_ / "Rapports r\xE9serv\xE9s";
  std::filesystem::create_directories(folder);
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  // In the folder, the proposed name kept, Save.
  bool answered = false;
  wxTimer whenShown;
  whenShown.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    GtkWidget* chooser = shownDesktopChooser();
    if (!chooser) return;
    whenShown.Stop();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
    answered = pumpUntil([&] {
      gchar* now = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
      const bool there = now && folder == now;
      g_free(now);
      return there;
    });
    gtk_dialog_response(GTK_DIALOG(chooser), answered ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  });
  whenShown.Start(30);
  click(*window, SaveCopy);
  EXPECT_TRUE(answered);
  std::vector<std::filesystem::path> saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u) << "no copy in the folder";
  EXPECT_EQ(saved.front().extension(), ".txt");
  EXPECT_EQ(readFile(saved.front()), readFile(log_));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SyncReportWindow, ACopyIsSavedUnderTheChosenNameWithTxtAdded) {
  std::string proposal;
  SyncReptWin::setSaveNameChooser([&](wxWindow*, const std::string& name) -> std::optional<std::string> {
    proposal = name;
    return temp_ / "kept";
  });
  SyncReptWin* window = openSyncReport(log_, nullptr);
  ASSERT_NE(window, nullptr);
  click(*window, SaveCopy);
  EXPECT_TRUE(std::regex_match(proposal, std::regex("BVSYNC_20[0-9]{6}_[0-9]{6}"))) << proposal;
  EXPECT_EQ(readFile(temp_ / "kept.txt"), readFile(log_));
  EXPECT_TRUE(boxes_.empty());

  // A name that only got its extension here is asked about before it is replaced.
  std::ofstream(temp_ / "kept.txt") << "older";
  answers_ = {IDNO};
  EXPECT_TRUE(window->saveCopy());
  EXPECT_EQ(readFile(temp_ / "kept.txt"), "older");
  ASSERT_EQ(boxes_.size(), 1u);

  // A copy that can't be written is told; the window stays.
  SyncReptWin::setSaveNameChooser(
      [&](wxWindow*, const std::string&) -> std::optional<std::string> { return temp_ / "no/such/folder/x.log"; });
  EXPECT_TRUE(window->saveCopy());
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(window->IsShown());
}
