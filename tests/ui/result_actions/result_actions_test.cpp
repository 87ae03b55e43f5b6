// The results menu of the real main window: what it offers for a selection,
// and its commands carried out with real GIO (launchers in this process's
// own desktop folders), the clipboard, the trash and a simulated stick.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/volume_id.h"
#include "index/live/index_starters.h"
#include "index/live/index_update_state.h"
#include "index/store/index_database.h"
#include "search/result_item.h"
#include "search/result_list.h"
#include "search/search_thread.h"
#include "tests/core/list_file_test_support.h"
#include "tests/real_volumes.h"
#include "tests/test_support.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include "ui/main_window_texts.h"
#include "ui/result_cell.h"
#include "ui/view_modes.h"
#include "wlib/langstring.h"
#include "ui/result_file_jobs.h"
#include "ui/results_menu.h"

using namespace mainids;
namespace fs = std::filesystem;

namespace {

// Answers every warning box with Yes (OK for a box without Yes) and keeps
// its texts.
class BoxAnswerer : public wxTimer {
 public:
  BoxAnswerer() { Start(20); }
  void Notify() override {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<CWarningDlg*>(top);
      if (!box || !box->IsShown() || !box->IsModal()) continue;
      std::string text;
      for (int id : {kWarnLine1Id, kWarnLine2Id, kWarnTitleId}) {
        if (auto info = findControl(box->listControls(), id)) text += info->text + "|";
      }
      texts.push_back(text);
      box->EndDialog(box->kind() == 5 ? IDYES : IDOK);
      return;
    }
  }
  std::vector<std::string> texts;
};

// A menu as "id label" lines: "-" for a separator, "*" after a ticked item,
// "> label" for a submenu.
std::string listing(const wxMenu& menu) {
  std::string text;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) {
      text += "-\n";
    } else if (item->IsSubMenu()) {
      text += "> " + item->GetItemLabelText().utf8_string() + "\n";
    } else {
      text += std::to_string(item->GetId()) + (item->IsCheck() && item->IsChecked() ? "*" : "") + " " +
              item->GetItemLabelText().utf8_string() + "\n";
    }
  }
  return text;
}

// A file on the stick, in a folder of its own.
constexpr const char* kFileOnStick = "/gone/file0.txt";

const char* kSortPart =
    "161* Sort by date\n163 Sort by name\n164 Sort by path\n162 Sort by size\n-\n165 Ascending\n166* Descending\n";

class ResultActionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The boxes are answered here (Yes where they ask), not cancelled.
    boxes_.Stop();
    desktop_ = getenv("BRISVANE_TEST_DESKTOP_FOLDERS") ? getenv("BRISVANE_TEST_DESKTOP_FOLDERS") : "";
    ASSERT_FALSE(desktop_.empty());
    putLauncher("bvrecorder", "Recorder");
    putLauncher("bvother", "Other Reader");
    std::ofstream(desktop_ + "/config/mimeapps.list")
        << "[Default Applications]\ntext/plain=bvrecorder.desktop\n"
        << "[Added Associations]\ntext/plain=bvrecorder.desktop;bvother.desktop;\n";
    docs_ = dir_ + "/home/docs";
    // One simulated stick and no other drive.
    fs::create_directories(stick_);
    std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
    volumes_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
    fs::create_directories(docs_ + "/folder");
    ASSERT_TRUE(startInstalled());
    // The clipboard outlives a test: what an earlier one copied is still
    // there, and would pass for what this one copies.
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
  }
  void TearDown() override {
    CBrisvaneDlg::setResultsMenuChooser({});
    MainWindowTest::TearDown();
  }

  // A launcher that writes the arguments it is given, one per line, to
  // "<id>.out" beside it.
  void putLauncher(const std::string& id, const std::string& name) {
    const std::string script = desktop_ + "/" + id + ".sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << desktop_ << "/" << id
                          << ".tmp\" && mv \"" << desktop_ << "/" << id << ".tmp\" \"" << desktop_ << "/" << id
                          << ".out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::remove(desktop_ + "/" + id + ".out");
    std::ofstream(desktop_ + "/data/applications/" + id + ".desktop")
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << script
        << " %F\nMimeType=text/plain;\n";
  }
  // What the launcher was given, once it has run.
  // The bound only ends a test whose launcher never runs; a busy machine can
  // take many seconds to start one.
  std::string launched(const std::string& id) {
    const std::string out = desktop_ + "/" + id + ".out";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < end) settleEvents(1);
    return testsupport::readBytes(out);
  }

  std::string put(const std::string& name, const std::string& text) {
    std::ofstream(docs_ + "/" + name) << text;
    return docs_ + "/" + name;
  }

  // The window with these files as its results, and rows on missing media
  // (volume id, description).
  CBrisvaneDlg& showResults(const std::vector<std::string>& paths,
                            const std::vector<std::pair<std::string, std::string>>& missing = {}) {
    CBrisvaneDlg& window = window_ ? *window_ : open();
    EXPECT_TRUE(window.AddToResultsGrid(nullptr));
    for (const std::string& path : paths) window.AddToResultsGrid(path.c_str());
    SearchHitSink sink{&window.results(), true};
    int n = 0;
    for (const auto& [volume, description] : missing) {
      const std::string path = "/gone/file" + std::to_string(n++) + ".txt";
      SearchThread::resUpdate(&sink, path.c_str(), &window.highlightWords(), description.c_str(), "label",
                              volume.c_str());
    }
    int row = 0;
    for (ListNode* node = window.results().GetHead(); node; node = node->GetNext())
      static_cast<ResultItem*>(node)->row = row++;
    platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_RESULTS, 0, 0);
    EXPECT_TRUE(pumpUntilTrue([&] { return window.resultsTable()->rowCount() == row; }));
    return window;
  }
  WGridReport& grid() { return *window_->control<WGridReport>(Grid); }
  bool isGone(const std::string& path) { return window_->resultsTable()->row(rowOf(path))->gone; }
  // Whether the row shows that its file was opened. A launch's worker
  // starts the application before it hands the row back to the window's
  // thread: this waits for that hand-back.
  bool openedShows(int row) {
    return pumpUntilTrue([&] { return window_->resultsTable()->row(row)->opened; });
  }
  // A double click on the name of the row of `path`, by the pointer.
  void doubleClickRow(const std::string& path) {
    const int row = rowOf(path);
    grid().MakeCellVisible(row, 0);
    settleEvents();
    const wxRect cell = grid().CellToRect(row, 0);
    const wxRect icon = window_->resultsTable()->row(row)->icon;
    const wxPoint name = cell.GetTopLeft() + wxPoint(icon.GetRight() + 40, icon.GetTop() + icon.height / 2);
    wxUIActionSimulator input;
    movePointer(input, grid().GetGridWindow()->ClientToScreen(grid().CalcScrolledPosition(name)));
    input.MouseDblClick();
  }
  int rowOf(const std::string& path) {
    for (int r = 0; r < window_->resultsTable()->rowCount(); ++r)
      if (window_->resultsTable()->row(r)->item->fullPathText() + (window_->resultsTable()->row(r)->item->isFolder() ? "/\t0 0" : "") == path) return r;
    return -1;
  }
  std::vector<std::string> rowPaths() {
    std::vector<std::string> paths;
    for (int r = 0; r < window_->resultsTable()->rowCount(); ++r)
      paths.push_back(window_->resultsTable()->row(r)->item->fullPathText());
    return paths;
  }
  // The CD viewer of the index in `disc`, showing a row for each of the
  // `stored` paths of its index.
  CBrisvaneDlg& showViewerRows(const std::string& disc, const std::vector<std::string>& stored) {
    CBrisvaneDlg& window = showResults({});
    initRunMode(ProgramStart{program_ + "/brisvane", {"brisvane", disc + "/BVindex.bvt"}});
    theApp.viewerIndexFolder = disc;
    EXPECT_TRUE(window.AddToResultsGrid(nullptr));
    SearchHitSink sink{&window.results(), true};
    for (std::size_t i = 0; i < stored.size(); ++i) {
      SearchThread::resUpdate(&sink, (stored[i] + "\t133000000000000000 21").c_str(), &window.highlightWords(),
                              "My Disc", "MYDISC", formatVolumeId(0x77778888, 0x01D0000000000002ull, false).c_str());
      window.results().itemAt(static_cast<int>(i))->row = static_cast<int>(i);
    }
    platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_RESULTS, 0, 0);
    EXPECT_TRUE(pumpUntilTrue([&] { return window.resultsTable()->rowCount() == static_cast<int>(stored.size()); }));
    settleEvents();
    return window;
  }
  // Right-clicks row `row` with `also` selected too, and chooses `command`
  // from the menu; the menu's listing.
  std::string rightClick(int row, int command = 0, const std::vector<int>& also = {}) {
    if (!also.empty()) grid().SelectRow(row, true);
    for (int r : also) grid().SelectRow(r, true);
    std::string shown;
    bool asked = false;
    CBrisvaneDlg::setResultsMenuChooser([&](wxMenu& menu) {
      shown = listing(menu);
      asked = true;
      return command;
    });
    // A row on a medium is looked up first, on a worker.
    window_->OnResultsRClick(row, wxPoint(10, 10));
    EXPECT_TRUE(pumpUntilTrue([&] { return asked; }));
    settleEvents();
    return shown;
  }
  // The stick mounted at its place, with `file` on it; why not, when it
  // cannot be.
  std::string mountStickWith(realvolumes::ExfatStick& stick, const std::string& file) {
    if (!stick.whyNot().empty()) return stick.whyNot();
    if (std::string why = stick.mount(stick_); !why.empty()) return why;
    fs::create_directories(fs::path(stick_ + file).parent_path());
    std::ofstream(stick_ + file) << "words on the stick";
    return {};
  }
  // A key pressed on the grid with row `row` chosen alone.
  void pressOnRow(int row, int keyCode, bool control) {
    grid().ClearSelection();
    grid().SelectRow(row);
    grid().SetGridCursor(row, 0);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keyCode;
    key.m_controlDown = control;
    key.SetEventObject(&grid());
    grid().GetEventHandler()->ProcessEvent(key);
  }
  std::string clipboardText() {
    std::string text;
    if (wxTheClipboard->Open()) {
      wxTextDataObject data;
      if (wxTheClipboard->GetData(data)) text = data.GetText().utf8_string();
      wxTheClipboard->Close();
    }
    return text;
  }

  std::string desktop_, docs_;
  BoxAnswerer answers_;
  testsupport::EnvironmentOverride volumes_;
  const std::string stick_ = dir_ + "/media/STICK";
};

TEST_F(ResultActionsTest, TheMenuOffersWhatFitsTheSelection) {
  const std::string text = put("a b'c%d$x.txt", "words");
  const std::string other = put("other.txt", "more words");
  const std::string unknown = put("data.bvunknown", "bytes");
  showResults({text, other, unknown, docs_ + "/folder/\t0 0"}, {{"AAAA1111-0", "Stick A"}, {"BBBB2222-0", "Stick B"}});
  const std::string gone0 = "/gone/file0.txt", gone1 = "/gone/file1.txt";
  struct Case {
    const char* what;
    std::vector<std::string> rows;  // the first is clicked
    std::string expected;           // without the sort part
  } cases[] = {
      {"one file", {text},
       "2 Open with Recorder\n3 Edit with Recorder\n5 Open the folder\n-\n167 Copy the file\n"
       "168 Copy the text of the file\n169 Copy the path\n170 Delete the file\n> Send to\n-\n"
       "134 Recorder\n135 Other Reader\n-\n"},
      // A type without applications: no program items and no separator for
      // them.
      {"one file no program knows", {unknown},
       "5 Open the folder\n-\n167 Copy the file\n168 Copy the text of the file\n169 Copy the path\n"
       "170 Delete the file\n> Send to\n-\n"},
      {"one folder", {docs_ + "/folder/\t0 0"},
       "2 Explore folder\n5 Open the folder\n-\n167 Copy the file\n168 Copy the text of the file\n"
       "169 Copy the path\n170 Delete the file\n> Send to\n-\n"},
      {"several", {text, other, docs_ + "/folder/\t0 0"},
       "167 Copy the 3 files\n168 Copy the text of the 3 files\n169 Copy the 3 paths\n170 Delete the 3 files\n> Send to\n-\n"},
      {"one missing medium", {gone0, text}, "1 Insert the medium \"Stick A\"\n-\n167 Copy the 2 files\n169 Copy the 2 paths\n-\n"},
      {"two missing media", {gone0, gone1}, ""},
  };
  for (const Case& c : cases) {
    grid().ClearSelection();
    std::vector<int> also;
    for (std::size_t i = 1; i < c.rows.size(); ++i) also.push_back(rowOf(c.rows[i]));
    // The stored descriptions of the medium rows come from their index.
    EXPECT_EQ(rightClick(rowOf(c.rows[0]), 0, also), c.expected + kSortPart) << c.what;
  }
  // Below the rows: sorting only, and the selection stays.
  grid().ClearSelection();
  grid().SelectRow(rowOf(text));
  EXPECT_EQ(rightClick(-1), kSortPart);
  EXPECT_TRUE(grid().IsInSelection(rowOf(text), 0));
  // A click on a row outside the selection chooses that row alone.
  grid().SelectRow(rowOf(other), true);
  rightClick(rowOf(docs_ + "/folder/\t0 0"));
  EXPECT_EQ(grid().GetSelectedRows().size(), 1u);
  EXPECT_TRUE(grid().IsInSelection(rowOf(docs_ + "/folder/\t0 0"), 0));
}

TEST_F(ResultActionsTest, TheMouseOpensTheMenuOnARowAndBelowTheRows) {
  const std::string a = put("a.txt", "words");
  const std::string b = put("b.txt", "words");
  showResults({a, b});
  std::vector<std::string> shown;
  CBrisvaneDlg::setResultsMenuChooser([&](wxMenu& menu) {
    shown.push_back(listing(menu));
    return 0;
  });
  wxWindow* cells = grid().GetGridWindow();
  auto rightClickAt = [&](const wxPoint& point) {
    wxUIActionSimulator input;
    input.MouseMove(cells->ClientToScreen(point));
    settleEvents(5);
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    settleEvents();
  };
  const wxRect second = grid().CellToRect(1, 0);
  rightClickAt(grid().CalcScrolledPosition(second.GetPosition() + wxPoint(40, second.height / 2)));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("167 Copy the file"), std::string::npos) << shown[0];
  EXPECT_TRUE(grid().IsInSelection(1, 0));
  rightClickAt(grid().CalcScrolledPosition(second.GetBottomLeft() + wxPoint(40, 30)));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], kSortPart);
}

TEST_F(ResultActionsTest, OpenAndOpenWithHandThePathOverWhole) {
  const std::string odd = put("a b'c\"d %1 %s $HOME.txt", "words");
  // A print command of our own on the path records what it is given.
  fs::create_directories(desktop_ + "/bin");
  std::ofstream(desktop_ + "/bin/lp") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << desktop_ << "/lp.tmp\" && mv \""
                                       << desktop_ << "/lp.tmp\" \"" << desktop_ << "/lp.out\"\n";
  fs::permissions(desktop_ + "/bin/lp", fs::perms::owner_all);
  volumes_.set("PATH", desktop_ + "/bin:" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
  CBrisvaneDlg& window = showResults({odd});
  EXPECT_NE(rightClick(0).find("4 Print with lp\n"), std::string::npos);
  rightClick(0, resultsmenu::Print);
  EXPECT_EQ(launched("lp"), "--\n" + odd + "\n");
  ASSERT_TRUE(openedShows(0));
  window.resultsTable()->row(0)->opened = false;
  rightClick(0, resultsmenu::Open);
  EXPECT_EQ(launched("bvrecorder"), odd + "\n");
  EXPECT_TRUE(openedShows(0));
  // The second program of the list.
  window.resultsTable()->row(0)->opened = false;
  rightClick(0, resultsmenu::FirstOpenWith + 1);
  EXPECT_EQ(launched("bvother"), odd + "\n");
  EXPECT_TRUE(openedShows(0));
}

TEST_F(ResultActionsTest, SendToHandsThePathsOverWholeAndADriveGetsNumberedCopies) {
  const std::string odd = put("a b'c\"d %1 %s $HOME.txt", "words");
  const std::string report = put("report.txt", "new");
  fs::create_directories(getDataFolder() + "/SendTo");
  std::ofstream(getDataFolder() + "/SendTo/recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << desktop_ << "/bvsendto.sh %F\n";
  putLauncher("bvsendto", "Recorder");
  CBrisvaneDlg& window = showResults({odd, report});
  std::string submenu;
  CBrisvaneDlg::setResultsMenuChooser([&](wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems())
      if (item->IsSubMenu()) submenu = listing(*item->GetSubMenu());
    return resultsmenu::FirstSendTo;
  });
  grid().SelectRow(0);
  grid().SelectRow(1, true);
  window.OnResultsRClick(0, wxPoint(10, 10));
  EXPECT_EQ(submenu, "6 Recorder\n107 STICK (" + stick_ + ")\n");
  std::string expected;
  for (int r : {0, 1}) expected += window.resultsTable()->row(r)->item->fullPathText() + "\n";
  EXPECT_EQ(launched("bvsendto"), expected);

  std::ofstream(stick_ + "/report.txt") << "old";
  std::ofstream(stick_ + "/report [1].txt") << "older";
  rightClick(rowOf(report), resultsmenu::FirstDrive);
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_EQ(testsupport::readBytes(stick_ + "/report [2].txt"), "new");
  EXPECT_EQ(testsupport::readBytes(stick_ + "/report.txt"), "old");
  EXPECT_TRUE(answers_.texts.empty());
}

TEST_F(ResultActionsTest, CopiesToADriveNeverOverwriteAndAFailureIsTold) {
  const std::string report = put("report.txt", "new");
  const std::string bare = put("report", "bare");
  CBrisvaneDlg& window = showResults({report, bare});
  testsupport::TempFolder stick;
  std::ofstream(stick / "report.txt") << "old";
  std::ofstream(stick / "report [1].txt") << "older";
  std::ofstream(stick / "report") << "old";
  window.copyResultsToFolder({0, 1}, stick.path());
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_TRUE(answers_.texts.empty());
  EXPECT_EQ(testsupport::readBytes(stick / "report [2].txt"), "new");
  EXPECT_EQ(testsupport::readBytes(stick / "report [1]"), "bare");
  EXPECT_EQ(testsupport::readBytes(stick / "report.txt"), "old");

  // A full stick: told, and nothing is left under any name.
  testsupport::TempFolder full;
  {
    testsupport::NoRoomForFiles noRoom;
    window.copyResultsToFolder({rowOf(report)}, full.path());
    ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  }
  ASSERT_EQ(answers_.texts.size(), 1u);
  EXPECT_NE(answers_.texts[0].find("could not be copied"), std::string::npos) << answers_.texts[0];
  EXPECT_NE(answers_.texts[0].find(report), std::string::npos) << answers_.texts[0];
  EXPECT_TRUE(fs::is_empty(full.path()));
}

// Holds a worker of the window's result files until let go or stopped.
struct WorkerHold {
  std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> state = std::make_shared<std::atomic<int>>(0);  // 1 held, 2 let go, 3 stopped
  explicit WorkerHold(ResultFileJobs& jobs) {
    jobs.add([go = go, state = state](const std::atomic<bool>& stop) {
      *state = 1;
      while (!*go && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      *state = stop ? 3 : 2;
      return std::function<void()>();
    });
    EXPECT_TRUE(pumpUntilTrue([&] { return *state == 1; }));
  }
};

// A copy to a stick runs on the worker: the window handles its events
// meanwhile, a second copy waits its turn, and both arrive.
TEST_F(ResultActionsTest, TheWindowStaysLiveWhileACopyRuns) {
  const std::string report = put("report.txt", "new");
  CBrisvaneDlg& window = showResults({report});
  WorkerHold hold(window.resultFileJobs(false));
  rightClick(0, resultsmenu::FirstDrive);
  window.copyResultsToFolder({0}, stick_);
  bool handled = false;
  window.CallAfter([&] { handled = true; });
  ASSERT_TRUE(pumpUntilTrue([&] { return handled; }));
  EXPECT_TRUE(window.isWorkingOnResultFiles());
  EXPECT_FALSE(fs::exists(stick_ + "/report.txt"));
  *hold.go = true;
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_EQ(testsupport::readBytes(stick_ + "/report.txt"), "new");
  EXPECT_EQ(testsupport::readBytes(stick_ + "/report [1].txt"), "new");
  EXPECT_TRUE(answers_.texts.empty());
}

// A stick taken out while the menu was open leaves its empty mount point:
// the copy is told as failed and puts nothing there.
TEST_F(ResultActionsTest, ACopyToADriveThatWentPutsNothingInItsPlace) {
  const std::string report = put("report.txt", "new");
  CBrisvaneDlg& window = showResults({report});
  CBrisvaneDlg::setResultsMenuChooser([&](wxMenu&) {
    fs::rename(stick_, stick_ + ".gone");
    fs::create_directories(stick_);
    return resultsmenu::FirstDrive;
  });
  window.OnResultsRClick(0, wxPoint(10, 10));
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_TRUE(fs::is_empty(stick_));
  EXPECT_TRUE(fs::is_empty(stick_ + ".gone"));
  ASSERT_EQ(answers_.texts.size(), 1u);
  EXPECT_NE(answers_.texts[0].find(report), std::string::npos) << answers_.texts[0];
}

// Closing the window during a copy and a reading of texts stops both: the
// workers end with the window and nothing arrives under a final name.
TEST_F(ResultActionsTest, ClosingTheWindowStopsItsCopiesAndReadings) {
  const std::string report = put("report.txt", "new");
  CBrisvaneDlg& window = showResults({report});
  WorkerHold copying(window.resultFileJobs(false));
  WorkerHold reading(window.resultFileJobs(true));
  window.copyResultsToFolder({0}, stick_);
  rightClick(0, resultsmenu::CopyText);
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();
  }
  closeWindow();
  EXPECT_EQ(*copying.state, 3);
  EXPECT_EQ(*reading.state, 3);
  settleEvents();
  EXPECT_TRUE(fs::is_empty(stick_));
  EXPECT_EQ(clipboardText(), "before");
}

// The rows of trashed files go even when the grid was sorted while the
// trash worked.
TEST_F(ResultActionsTest, TheTrashedRowsGoAfterASortMeanwhile) {
  const std::string a = put("a.txt", "a"), b = put("b.txt", "b"), c = put("c.txt", "c");
  CBrisvaneDlg& window = showResults({a, b, c});
  window.sortResults(resultsmenu::kSortName, 1);
  WorkerHold hold(window.resultFileJobs(false));
  rightClick(rowOf(a), resultsmenu::Delete);
  ASSERT_TRUE(pumpUntilTrue([&] { return !answers_.texts.empty(); }));
  window.sortResults(resultsmenu::kSortName, 0);
  ASSERT_EQ(rowPaths(), (std::vector<std::string>{c, b, a}));
  *hold.go = true;
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(rowPaths(), (std::vector<std::string>{c, b}));
}

// The delete question is a modal box: what the window's loop runs while it
// shows (a results menu that answers late, an earlier delete that ends) may
// sort the grid or take rows out. The file asked about is the one trashed,
// never the one at its row number by then.
TEST_F(ResultActionsTest, TheFileAskedAboutIsTrashedAfterTheGridChangedUnderTheQuestion) {
  const std::string a = put("a.txt", "a"), b = put("b.txt", "b"), c = put("c.txt", "c");
  CBrisvaneDlg& window = showResults({a, b, c});
  window.sortResults(resultsmenu::kSortName, 1);
  ASSERT_EQ(rowPaths(), (std::vector<std::string>{a, b, c}));
  answers_.Stop();
  // Sorts the other way while the question shows, then says Yes.
  struct SortThenYes : wxTimer {
    CBrisvaneDlg* window = nullptr;
    bool asked = false;
    void Notify() override {
      for (wxWindow* top : wxTopLevelWindows) {
        auto* box = dynamic_cast<CWarningDlg*>(top);
        if (!box || !box->IsShown() || !box->IsModal() || box->kind() != 5) continue;
        window->sortResults(resultsmenu::kSortName, 0);
        asked = true;
        box->EndDialog(IDYES);
        return;
      }
    }
  } answer;
  answer.window = &window;
  answer.Start(20);
  rightClick(rowOf(a), resultsmenu::Delete);
  ASSERT_TRUE(pumpUntilTrue([&] { return answer.asked && !window.isWorkingOnResultFiles(); }));
  answer.Stop();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(c));
  EXPECT_EQ(rowPaths(), (std::vector<std::string>{c, b}));
}

TEST_F(ResultActionsTest, TheClipboardHoldsFilesTextsAndPaths) {
  const std::string a = put("a.txt", "a kettle \t\t of   tea");
  const std::string b = put("b.nothing", std::string("\x01\x02", 2));
  CBrisvaneDlg& window = showResults({a, b});
  const int rowA = rowOf(a), rowB = rowOf(b);

  rightClick(rowA, resultsmenu::CopyPaths);
  EXPECT_EQ(clipboardText(), a);
  rightClick(rowA, resultsmenu::CopyPaths, {rowB});
  EXPECT_EQ(clipboardText(), a + "\r\n" + b + "\r\n");

  rightClick(rowA, resultsmenu::CopyText, {rowB});
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isReadingClipboardText(); }));
  const std::string stars = "\r\n********************************\r\n";
  std::string expected;
  for (int r : {0, 1}) {
    const std::string path = window.resultsTable()->row(r)->item->fullPathText();
    expected += path + "\r\n\r\n" + (path == a ? "a kettle of tea" : "[This file has no text that can be read]") + stars;
  }
  EXPECT_EQ(clipboardText(), expected);

  rightClick(rowA, resultsmenu::CopyFiles, {rowB});
  ASSERT_TRUE(wxTheClipboard->Open());
  wxFileDataObject files;
  ASSERT_TRUE(wxTheClipboard->GetData(files));
  std::set<std::string> names;
  for (const wxString& name : files.GetFilenames()) names.insert(name.utf8_string());
  EXPECT_EQ(names, (std::set<std::string>{a, b}));
  wxCustomDataObject copied(wxDataFormat("x-special/gnome-copied-files"));
  ASSERT_TRUE(wxTheClipboard->GetData(copied));
  const std::string copiedText(static_cast<const char*>(copied.GetData()), copied.GetSize());
  EXPECT_EQ(copiedText.substr(0, 12), "copy\nfile://") << copiedText;
  wxTheClipboard->Close();
  // Pasted as text, copied files give their paths, as Ctrl+C and "copy
  // the paths" do.
  const std::string first = window.resultsTable()->row(0)->item->fullPathText();
  const std::string second = window.resultsTable()->row(1)->item->fullPathText();
  EXPECT_EQ(clipboardText(), first + "\r\n" + second + "\r\n");

  // A drag of a row outside the selection takes that row alone, and the
  // clipboard holds its file and path as after 167.
  grid().ClearSelection();
  grid().SelectRow(rowA);
  window.OnResultsBeginDrag(rowB);
  settleEvents();
  EXPECT_EQ(grid().GetSelectedRows().size(), 1u);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxFileDataObject dragged;
  ASSERT_TRUE(wxTheClipboard->GetData(dragged));
  ASSERT_EQ(dragged.GetFilenames().size(), 1u);
  EXPECT_EQ(dragged.GetFilenames()[0].utf8_string(), b);
  wxTheClipboard->Close();
  EXPECT_EQ(clipboardText(), b);
}

// The keyboard of the results: Ctrl+A selects every row, Ctrl+C copies
// the selected files, with their paths as the text.
TEST_F(ResultActionsTest, CtrlASelectsEveryRowAndCtrlCCopiesTheFilesAndPaths) {
  const std::string a = put("a.txt", "a");
  const std::string b = put("b.txt", "b");
  const std::string c = put("c.txt", "c");
  showResults({a, b, c});
  grid().SetFocus();
  grid().GetGridWindow()->SetFocus();
  ASSERT_TRUE(pumpUntilTrue([&] { return grid().GetGridWindow()->HasFocus(); }));
  wxUIActionSimulator keys;
  keys.Char('a', wxMOD_CONTROL);
  ASSERT_TRUE(pumpUntilTrue([&] { return grid().GetSelectedRows().size() == 3u; }))
      << grid().GetSelectedRows().size() << " rows selected";
  keys.Char('c', wxMOD_CONTROL);
  std::string text;
  ASSERT_TRUE(pumpUntilTrue([&] { return !(text = clipboardText()).empty(); }));
  std::vector<std::string> paths = rowPaths();
  EXPECT_EQ(text, paths[0] + "\r\n" + paths[1] + "\r\n" + paths[2] + "\r\n");
  ASSERT_TRUE(wxTheClipboard->Open());
  wxFileDataObject files;
  ASSERT_TRUE(wxTheClipboard->GetData(files));
  EXPECT_EQ(files.GetFilenames().size(), 3u);
  wxTheClipboard->Close();
}

// A name that is not UTF-8 loses neither itself nor the other paths: the
// texts show its odd byte as a character, the URI list keeps every byte.
TEST_F(ResultActionsTest, ANameThatIsNotUtf8ReachesTheClipboard) {
  const std::string a = put("a.txt", "tea");
  const std::string odd = put("odd\xff name.txt", "cup");
  CBrisvaneDlg& window = showResults({a, odd});
  const std::string oddShown = docs_ + "/odd\xc3\xbf name.txt";
  rightClick(rowOf(a), resultsmenu::CopyPaths, {rowOf(odd)});
  const std::string paths = clipboardText();
  EXPECT_NE(paths.find(a), std::string::npos) << paths;
  EXPECT_NE(paths.find(oddShown), std::string::npos) << paths;
  rightClick(rowOf(a), resultsmenu::CopyText, {rowOf(odd)});
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isReadingClipboardText(); }));
  const std::string text = clipboardText();
  EXPECT_NE(text.find(oddShown + "\r\n\r\ncup"), std::string::npos) << text;
  EXPECT_NE(text.find("tea"), std::string::npos) << text;
  rightClick(rowOf(a), resultsmenu::CopyFiles, {rowOf(odd)});
  ASSERT_TRUE(wxTheClipboard->Open());
  wxCustomDataObject uris{wxDataFormat(wxDF_FILENAME)};
  ASSERT_TRUE(wxTheClipboard->GetData(uris));
  wxTheClipboard->Close();
  const std::string list(static_cast<const char*>(uris.GetData()), uris.GetSize());
  EXPECT_NE(list.find("file://" + a + "\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("/odd%FF%20name.txt\r\n"), std::string::npos) << list;
}

TEST_F(ResultActionsTest, DeletedFilesGoToTheTrashAndARefusedOneKeepsItsRow) {
  const std::string kept = put("kept.txt", "stays");
  const std::string doomed = put("doomed.txt", "goes");
  // The trash refuses files on the system's memory file system.
  char pattern[] = "/dev/shm/bvtrashXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string refused = std::string(pattern) + "/refused.txt";
  std::ofstream(refused) << "refused";
  CBrisvaneDlg& window = showResults({kept, doomed, refused});
  rightClick(rowOf(doomed), resultsmenu::Delete, {rowOf(refused)});
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_FALSE(fs::exists(doomed));
  EXPECT_TRUE(fs::exists(desktop_ + "/data/Trash/files/doomed.txt"));
  EXPECT_TRUE(fs::exists(refused));
  EXPECT_EQ(rowOf(doomed), -1);
  EXPECT_NE(rowOf(refused), -1);
  EXPECT_NE(rowOf(kept), -1);
  EXPECT_EQ(window.resultsTable()->rowCount(), 2);
  ASSERT_EQ(answers_.texts.size(), 2u);
  EXPECT_NE(answers_.texts[0].find("Move the 2 selected files to the trash?"), std::string::npos) << answers_.texts[0];
  EXPECT_NE(answers_.texts[1].find(refused), std::string::npos) << answers_.texts[1];
  // One file is asked for by its name.
  rightClick(rowOf(kept), resultsmenu::Delete);
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  ASSERT_EQ(answers_.texts.size(), 3u);
  EXPECT_NE(answers_.texts[2].find("Move \"kept.txt\" to the trash?"), std::string::npos) << answers_.texts[2];
  fs::remove_all(pattern);
}

// After a found file is deleted the status lines say what is so: line 0
// counts the rows that are left, line 1 tells of no stopped search (the
// search had ended), and once the index has dropped the file neither the
// file nor the changes are named any more.
TEST_F(ResultActionsTest, AfterADeleteTheStatusLinesMatchTheGrid) {
  const std::string doomed = put("a.txt", "a kettle");
  put("b.txt", "b kettle");
  put("c.txt", "c kettle");
  indexFolder(docs_, ".*");
  ASSERT_FALSE(HasFatalFailure());
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(true);
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  window.control<WEdit>(AllWords)->SetText("kettle");
  const LangString texts;
  ASSERT_TRUE(pumpUntilTrue([&] {
    return window.isSearchStopped(false) && window.resultsTable()->rowCount() == 3 &&
           window.statusLineText(0) == fillTextArgument(texts.Get(36), "3");
  })) << window.statusLineText(0);

  rightClick(rowOf(doomed), resultsmenu::Delete);
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  ASSERT_FALSE(fs::exists(doomed));
  EXPECT_EQ(window.resultsTable()->rowCount(), 2);
  EXPECT_EQ(window.statusLineText(0), fillTextArgument(texts.Get(36), "2"));
  EXPECT_NE(window.statusLineText(1), texts.Get(34));

  // The folder watcher tells the index, whose update names the file while
  // it applies the change.
  ASSERT_TRUE(pumpUntilTrue([&] {
    const std::shared_ptr<IndexDatabase> index = theApp.theMainIndex.get();
    if (!index || isIndexWorkRunning()) return false;
    auto lock = index->readLock();
    return index->findFile(doomed.c_str()) == -1;
  })) << "the index kept the deleted file";
  settleEvents();
  EXPECT_EQ(window.statusLineText(2), " ");
  EXPECT_EQ(window.statusLineText(3), " ");
}

TEST_F(ResultActionsTest, TheRowsAreSortedByTheChosenKeyAndTheMenuTicksIt) {
  const std::string b = put("b.txt", std::string(30, 'b'));
  const std::string a = put("A.txt", std::string(10, 'a'));
  const std::string c = put("c.txt", std::string(20, 'c'));
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(b, now - std::chrono::hours(3));
  fs::last_write_time(a, now - std::chrono::hours(1));
  fs::last_write_time(c, now - std::chrono::hours(2));
  CBrisvaneDlg& window = showResults({a, b, c});
  EXPECT_EQ(window.sortKey(), 0);
  EXPECT_EQ(window.sortOrder(), 0);
  struct Case {
    int command;
    std::vector<std::string> order;
    const char* ticks;
  } cases[] = {
      {resultsmenu::SortByName, {c, b, a}, "163*,166*"},
      {resultsmenu::SortAscending, {a, b, c}, "163*,165*"},
      {resultsmenu::SortBySize, {a, c, b}, "162*,165*"},
      {resultsmenu::SortByDate, {b, c, a}, "161*,165*"},
      {resultsmenu::SortDescending, {a, c, b}, "161*,166*"},
      {resultsmenu::SortByPath, {c, b, a}, "164*,166*"},
  };
  for (const Case& c : cases) {
    rightClick(-1, c.command);
    EXPECT_EQ(rowPaths(), c.order) << c.command;
    std::string ticks;
    std::istringstream menu(rightClick(-1));
    for (std::string line; std::getline(menu, line);) {
      const size_t tick = line.find('*');
      if (tick == std::string::npos) continue;
      if (!ticks.empty()) ticks += ',';
      ticks.append(line, 0, tick + 1);
    }
    EXPECT_EQ(ticks, c.ticks) << c.command;
  }
}

TEST_F(ResultActionsTest, ADeleteWhileRowsAreFedAddsNoRowTwice) {
  std::vector<std::string> paths;
  for (int i = 0; i < 25; ++i) paths.push_back(put('f' + std::to_string(100 + i) + ".txt", "x"));
  CBrisvaneDlg& window = open();
  ASSERT_TRUE(window.AddToResultsGrid(nullptr));
  for (const std::string& path : paths) window.AddToResultsGrid(path.c_str());
  int row = 0;
  for (ListNode* node = window.results().GetHead(); node; node = node->GetNext()) {
    auto* item = static_cast<ResultItem*>(node);
    item->row = row++;
    item->context.setReady();
  }
  // The first batch is in; the user deletes a row before the next comes.
  const std::uint32_t generation = window.results().generation();
  window.OnUpdateResults(packResultRow(generation, 0), 10);
  ASSERT_EQ(window.resultsTable()->rowCount(), 10);
  const std::string doomed = window.resultsTable()->row(3)->item->fullPathText();
  rightClick(3, resultsmenu::Delete);
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.isWorkingOnResultFiles(); }));
  EXPECT_FALSE(fs::exists(doomed));
  window.OnUpdateResults(packResultRow(generation, 10), 10);
  settleEvents();
  const std::vector<std::string> shown = rowPaths();
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size());
  EXPECT_EQ(rowOf(doomed), -1);
  EXPECT_EQ(shown.size(), 9u);
}

}  // namespace

namespace {

// The CD viewer: the rows of the index it shows lie under that index's
// folder (the disc's root), whatever medium identity the index carries (the
// one of the folder it was made in): a double click opens the file there,
// its path is copied from there, and no medium is asked for.
TEST_F(ResultActionsTest, TheViewersRowsOpenAndCopyFromTheDisc) {
  const std::string disc = dir_ + "/media/MYDISC";
  fs::create_directories(disc + "/letters");
  std::ofstream(disc + "/letters/found.txt") << "a note about wombats\n";
  CBrisvaneDlg& window = showViewerRows(disc, {"/letters/found.txt"});
  ASSERT_TRUE(isCDViewerMode());
  ASSERT_EQ(window.resultsTable()->rowCount(), 1);

  // A double click on the row's name, by the pointer.
  const wxRect cell = grid().CellToRect(0, 0);
  const wxRect icon = window.resultsTable()->row(0)->icon;
  const wxPoint name = cell.GetTopLeft() + wxPoint(icon.GetRight() + 40, icon.GetTop() + icon.height / 2);
  wxUIActionSimulator input;
  movePointer(input, grid().GetGridWindow()->ClientToScreen(grid().CalcScrolledPosition(name)));
  input.MouseDblClick();
  EXPECT_EQ(launched("bvrecorder"), disc + "/letters/found.txt\n");
  EXPECT_TRUE(openedShows(0));

  rightClick(0, resultsmenu::CopyPaths);
  EXPECT_EQ(clipboardText(), disc + "/letters/found.txt");
  EXPECT_TRUE(answers_.texts.empty()) << answers_.texts.front();
}

// A viewer's row whose stored path leads out of the disc (by "..", or a
// link on the disc) is no file of the disc, and says so: its snippet tells
// it, its menu offers no medium to insert, and "Copy the file" tells why
// nothing was copied.
TEST_F(ResultActionsTest, AViewersRowThatLeadsOutOfTheDiscSaysItIsNotOnIt) {
  const std::string disc = dir_ + "/media/MYDISC";
  fs::create_directories(disc + "/letters");
  fs::create_directories(dir_ + "/home/Documents");
  std::ofstream(dir_ + "/home/Documents/taxes.txt") << "the user's own\n";
  fs::create_directory_symlink(dir_ + "/home/Documents", disc + "/linked");
  CBrisvaneDlg& window = showViewerRows(disc, {"/../../home/Documents/taxes.txt", "/linked/taxes.txt"});
  ASSERT_TRUE(isCDViewerMode());
  ASSERT_EQ(window.resultsTable()->rowCount(), 2);

  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(window.resultsTable()->row(row)->item->fullPathText());
    grid().ClearSelection();
    EXPECT_EQ(rightClick(row), std::string("167 Copy the file\n169 Copy the path\n-\n") + kSortPart);
    ResultItem* item = window.resultsTable()->row(row)->item;
    EXPECT_TRUE(pumpUntilTrue([&] {
      const auto shown = item->context.shown();
      return shown && shown->message && shown->snippet.find("not on this disc") != std::string::npos;
    })) << (item->context.shown() ? item->context.shown()->snippet : std::string("no snippet"));
    answers_.texts.clear();
    rightClick(row, resultsmenu::CopyFiles);
    ASSERT_TRUE(pumpUntilTrue([&] { return !answers_.texts.empty(); }));
    EXPECT_NE(answers_.texts.front().find("Nothing was copied"), std::string::npos) << answers_.texts.front();
  }
}

// A file deleted or moved since it was found: once its entry leaves the
// index (told from the index's thread) or once an open finds it gone, its
// row says so, and a double click names it in a box instead of doing
// nothing. A file made again opens as before.
TEST_F(ResultActionsTest, ARowOfAFileThatIsGoneSaysSoAndADoubleClickTellsIt) {
  const std::string told = put("told.txt", "words");
  const std::string unseen = put("unseen.txt", "words");
  const std::string kept = put("kept.txt", "words");
  showResults({told, unseen, kept});
  settleEvents();
  auto gone = [&](const std::string& path) { return isGone(path); };
  auto doubleClick = [&](const std::string& path) { doubleClickRow(path); };

  // The index drops the entry of a deleted file.
  fs::remove(told);
  std::thread([&] { indexWindowHooks().fileGone(told); }).join();
  ASSERT_TRUE(pumpUntilTrue([&] { return gone(told); }));
  EXPECT_FALSE(gone(unseen));
  EXPECT_FALSE(gone(kept));

  // Gone before the index heard of it, or already marked: the double click
  // tells it, by the file's path, and opens nothing.
  fs::remove(unseen);
  for (const std::string& path : {unseen, told}) {
    answers_.texts.clear();
    doubleClick(path);
    ASSERT_TRUE(pumpUntilTrue([&] { return !answers_.texts.empty(); })) << path;
    EXPECT_NE(answers_.texts.front().find(path + " is gone"), std::string::npos) << answers_.texts.front();
    EXPECT_TRUE(gone(path));
  }
  EXPECT_FALSE(gone(kept));
  EXPECT_FALSE(fs::exists(desktop_ + "/bvrecorder.out"));

  // Made again: it opens, and its row is no longer marked.
  answers_.texts.clear();
  put("unseen.txt", "words again");
  doubleClick(unseen);
  EXPECT_EQ(launched("bvrecorder"), unseen + "\n");
  ASSERT_TRUE(openedShows(rowOf(unseen)));
  EXPECT_FALSE(gone(unseen));
  EXPECT_TRUE(answers_.texts.empty()) << answers_.texts.front();
}

// A file of a type that no application of the desktop opens (text files
// open with the recorder): a double click tells so, and opens nothing.
TEST_F(ResultActionsTest, OpeningAFileThatNoApplicationOpensTellsIt) {
  const std::string data = put("plan.bvdata", std::string("\x00\x01\x02\xff", 4));
  CBrisvaneDlg& window = showResults({data});
  settleEvents();
  doubleClickRow(data);
  ASSERT_TRUE(pumpUntilTrue([&] { return !answers_.texts.empty(); })) << "nothing was said";
  EXPECT_NE(answers_.texts.front().find("No application is set to open this kind of file"), std::string::npos)
      << answers_.texts.front();
  EXPECT_FALSE(window.resultsTable()->row(0)->opened);
}

// A file that goes while the search still feeds its rows in: a row fed
// after the index dropped the file shows it as gone. A file on a removable
// medium, whose index follows no change: an open that finds it gone on the
// medium marks its row and tells it, as for a file of this computer; a row
// of the same path on another medium stays.
TEST_F(ResultActionsTest, RowsFedInLaterAndRowsOnAMediumShowThatTheFileIsGone) {
  const std::string shown = put("shown.txt", "words");
  const std::string later = put("later.txt", "words");
  const std::string onStick = "/gone/file0.txt", onOther = "/gone/file1.txt";
  CBrisvaneDlg& window =
      showResults({shown}, {{"1a2b3c4d-0000000000000000", "Stick"}, {"9f9f9f9f-0000000000000000", "Other"}});
  // Found, not yet fed in.
  window.AddToResultsGrid(later.c_str());
  ResultItem* item = static_cast<ResultItem*>(window.results().GetTail());
  ASSERT_EQ(item->fullPathText(), later);
  item->row = window.resultsTable()->rowCount();

  fs::remove(later);
  fs::remove(shown);
  // Told in this order: once the second shows, the first has been taken.
  std::thread([&] {
    indexWindowHooks().fileGone(later);
    indexWindowHooks().fileGone(shown);
  }).join();
  ASSERT_TRUE(pumpUntilTrue([&] { return isGone(shown); }));
  // Its snippet is ready and its batch comes, as the context thread sends it.
  item->context.setReady();
  window.OnUpdateResults(packResultRow(window.results().generation(), item->row), 1);
  ASSERT_TRUE(pumpUntilTrue([&] { return rowOf(later) >= 0; }));
  EXPECT_TRUE(isGone(later));
  EXPECT_FALSE(isGone(onStick));

  // The stick is in, the file is not on it.
  doubleClickRow(onStick);
  ASSERT_TRUE(pumpUntilTrue([&] { return !answers_.texts.empty(); }));
  EXPECT_NE(answers_.texts.front().find(stick_ + onStick + " is gone"), std::string::npos) << answers_.texts.front();
  EXPECT_TRUE(isGone(onStick));
  EXPECT_FALSE(isGone(onOther));
  EXPECT_FALSE(fs::exists(desktop_ + "/bvrecorder.out"));

  // Made again and indexed (told from the index's thread): its row is no
  // longer gone; the other file's stays.
  put("later.txt", "words again");
  std::thread([&] { indexWindowHooks().fileBack(later); }).join();
  ASSERT_TRUE(pumpUntilTrue([&] { return !isGone(later); }));
  EXPECT_TRUE(isGone(shown));
}

// Looks at a file again and again on a thread of its own, until a look
// waits on its medium's stopped driver (the thread sleeps in the call): the
// kernel then no longer answers for the file from what it kept, and each
// look at it asks the driver too. The driver goes on when this goes.
class LookUntilHeld {
 public:
  LookUntilHeld(std::string path, realvolumes::DriverResumer& driver)
      : path_(std::move(path)), driver_(driver), thread_([this] { run(); }) {}
  ~LookUntilHeld() {
    looking_ = false;
    driver_.resume();
    thread_.join();
  }
  bool isHeld() const {
    std::string text;
    if (id_ == 0) return false;
    platform::readWholeFile("/proc/self/task/" + std::to_string(id_) + "/syscall", &text);
    return !text.empty() && !text.starts_with("running");
  }

 private:
  void run() {
    id_ = static_cast<pid_t>(::gettid());
    struct stat info {};
    while (looking_) ::stat(path_.c_str(), &info);
  }
  std::string path_;
  realvolumes::DriverResumer& driver_;
  std::atomic<bool> looking_{true};
  std::atomic<pid_t> id_{0};
  std::thread thread_;
};

// Lets a stopped driver go on after two minutes, should the window wait on
// its stick: the fault then fails the test rather than holding it.
class StickWatchdog {
 public:
  explicit StickWatchdog(pid_t driver)
      : thread_([this, driver, done = answered_.get_future()] {
          if (done.wait_for(std::chrono::minutes(2)) == std::future_status::ready) return;
          rescued_ = true;
          ::kill(driver, SIGCONT);
        }) {}
  ~StickWatchdog() { end(); }
  StickWatchdog(const StickWatchdog&) = delete;
  StickWatchdog& operator=(const StickWatchdog&) = delete;
  void end() {
    if (!thread_.joinable()) return;
    answered_.set_value();
    thread_.join();
  }
  bool rescued() const { return rescued_; }

 private:
  std::promise<void> answered_;
  std::atomic<bool> rescued_{false};
  std::thread thread_;
};

// A stick that stops answering (its driver stopped: each call on it waits
// for ever) holds the window no more than a stick that answers: the open of
// its row waits on a worker while the window opens another row, and the
// file opens once the stick answers again. A watchdog lets the stick answer
// should the window wait on it, so that the fault fails the test rather
// than holding it.
TEST_F(ResultActionsTest, OpeningARowOnAStickThatHangsLeavesTheWindowLive) {
  realvolumes::ExfatStick stick(dir_, "HUNG");
  if (const std::string why = mountStickWith(stick, kFileOnStick); !why.empty()) GTEST_SKIP() << why;
  const std::string local = put("local.txt", "words");
  showResults({local}, {{"1a2b3c4d-0000000000000000", "Stick"}});
  settleEvents();

  realvolumes::DriverResumer resumer;
  {
    resumer.stop(stick.driverPid());
    LookUntilHeld look(stick_ + kFileOnStick, resumer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return look.isHeld(); })) << "the stick still answers";
    StickWatchdog watchdog(stick.driverPid());

    doubleClickRow(kFileOnStick);
    settleEvents();
    doubleClickRow(local);
    EXPECT_EQ(launched("bvrecorder"), local + "\n");
    EXPECT_FALSE(watchdog.rescued()) << "the window waited on the stick";
    EXPECT_TRUE(realvolumes::isStopped(stick.driverPid()));
    EXPECT_FALSE(window_->resultsTable()->row(rowOf(kFileOnStick))->opened);

    fs::remove(desktop_ + "/bvrecorder.out");
    watchdog.end();
    resumer.resume();
  }
  EXPECT_EQ(launched("bvrecorder"), stick_ + kFileOnStick + "\n");
  EXPECT_TRUE(pumpUntilTrue([&] { return window_->resultsTable()->row(rowOf(kFileOnStick))->opened; }));
  EXPECT_FALSE(isGone(kFileOnStick));
  EXPECT_TRUE(answers_.texts.empty()) << answers_.texts.front();
}

// Each action of a row on a stick that stops answering waits for the stick
// off the window's thread: the window opens another row meanwhile, and the
// action ends once the stick answers again.
TEST_F(ResultActionsTest, TheActionsOfARowOnAStickThatHangsLeaveTheWindowLive) {
  realvolumes::ExfatStick stick(dir_, "HUNG");
  if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
  if (const std::string why = stick.mount(stick_); !why.empty()) GTEST_SKIP() << why;
  const std::string copies = dir_ + "/copies";
  fs::create_directories(copies);
  std::string menuShown;
  struct Case {
    const char* action;
    std::function<void(int row)> run;
    std::function<bool(const std::string& onStick)> ended;
  };
  const std::vector<Case> cases{
      {"the results menu",
       [&](int row) {
         CBrisvaneDlg::setResultsMenuChooser([&](wxMenu& menu) {
           menuShown = listing(menu);
           return 0;
         });
         window_->OnResultsRClick(row, wxPoint(10, 10));
       },
       // The user went on to other rows meanwhile: the menu that answers
       // late is not shown.
       [&](const std::string&) { return !window_->isLookingUpRowFiles() && menuShown.empty(); }},
      {"Ctrl+C",
       [&](int row) {
         // Handled before the next case selects its own row.
         pressOnRow(row, 'C', true);
       },
       [&](const std::string& onStick) { return clipboardText() == stick_ + onStick; }},
      {"a copy to a drive",
       [&](int row) { window_->copyResultsToFolder({row}, copies); },
       [&](const std::string& onStick) { return fs::exists(copies + onStick.substr(onStick.rfind('/'))); }},
      {"the Delete key",
       [&](int row) {
         grid().ClearSelection();
         grid().SelectRow(row);
         grid().SetGridCursor(row, 0);
         window_->deleteSelectedResults();
       },
       [&](const std::string& onStick) {
         const std::string name = onStick.substr(onStick.rfind('/') + 1);
         return std::any_of(answers_.texts.begin(), answers_.texts.end(),
                            [&](const std::string& text) { return text.find(name) != std::string::npos; });
       }},
      {"the play button", [&](int row) { window_->onMediaButton(row, false); }, nullptr},
  };
  fs::create_directories(stick_ + "/gone");
  std::vector<std::pair<std::string, std::string>> media;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::ofstream(stick_ + "/gone/file" + std::to_string(i) + ".txt") << "words on the stick";
    media.push_back({"1a2b3c4d-0000000000000000", "Stick"});
  }
  const std::string local = put("local.txt", "words");
  showResults({local}, media);
  settleEvents();
  const auto onStick = [](std::size_t i) { return "/gone/file" + std::to_string(i) + ".txt"; };

  realvolumes::DriverResumer resumer;
  {
    resumer.stop(stick.driverPid());
    LookUntilHeld look(stick_ + onStick(0), resumer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return look.isHeld(); })) << "the stick still answers";
    StickWatchdog watchdog(stick.driverPid());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      cases[i].run(rowOf(onStick(i)));
      settleEvents();
      EXPECT_FALSE(watchdog.rescued()) << cases[i].action << ": the window waited on the stick";
    }
    doubleClickRow(local);
    EXPECT_EQ(launched("bvrecorder"), local + "\n");
    EXPECT_FALSE(watchdog.rescued()) << "the window waited on the stick";
    EXPECT_TRUE(realvolumes::isStopped(stick.driverPid()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!cases[i].ended) continue;
      EXPECT_FALSE(cases[i].ended(onStick(i))) << cases[i].action << " ended on a stopped stick";
    }

    watchdog.end();
    resumer.resume();
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].ended) continue;
    EXPECT_TRUE(pumpUntilTrue([&] { return cases[i].ended(onStick(i)); })) << cases[i].action;
  }
}

// How many threads of this process wait in a call that names a file (a
// look, an open, a listing): on a machine at rest, only those a medium that
// does not answer holds.
int callsHeldOnFiles() {
  static const std::set<long> kFileCalls{
      SYS_newfstatat, SYS_statx, SYS_openat, SYS_statfs, SYS_faccessat, SYS_readlinkat, SYS_getdents64,
#ifdef SYS_stat
      SYS_stat,       SYS_lstat, SYS_open,   SYS_access, SYS_readlink,
#endif
  };
  int held = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string text;
    platform::readWholeFile(task.path().string() + "/syscall", &text);
    if (text.empty() || text.starts_with("running")) continue;
    if (kFileCalls.count(std::strtol(text.c_str(), nullptr, 10))) ++held;
  }
  return held;
}

// Closing the window while its work on a row waits on a stick that stopped
// answering leaves that work behind: the window goes at once, and the work
// touches nothing of it when the stick answers again. A watchdog lets the
// stick answer should the close wait on it, so that the fault fails the
// test rather than holding it.
TEST_F(ResultActionsTest, ClosingTheWindowLeavesBehindWorkThatWaitsOnAStickThatHangs) {
  realvolumes::ExfatStick stick(dir_, "HUNG");
  if (const std::string why = mountStickWith(stick, kFileOnStick); !why.empty()) GTEST_SKIP() << why;
  const std::string local = put("local.txt", "words");
  const std::string copies = dir_ + "/copies";
  fs::create_directories(copies);
  // The stick stops answering once the action's row was looked at: a
  // command of the menu is chosen then (the menu shows once the row's file
  // was found).
  struct Case {
    const char* action;
    int command;                     // of the results menu; 0: `run`
    std::function<void(int row)> run;
  };
  const std::vector<Case> cases{
      {"a snippet", 0,
       [&](int row) {
         window_->contextThread().requestContext(window_->resultsTable()->row(row)->item, std::nullopt);
         if (!window_->contextThread().control().isBusy()) window_->contextThread().control().resume(true);
       }},
      {"a copy to a drive", 0, [&](int row) { window_->copyResultsToFolder({row}, copies); }},
      {"a copy of the text", resultsmenu::CopyText, nullptr},
      {"a delete", resultsmenu::Delete, nullptr},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.action);
    showResults({local}, {{"1a2b3c4d-0000000000000000", "Stick"}});
    settleEvents();
    realvolumes::DriverResumer resumer;
    {
      LookUntilHeld look(stick_ + kFileOnStick, resumer);
      const auto stopTheStick = [&] {
        resumer.stop(stick.driverPid());
        return testsupport::waitUntil([&] { return look.isHeld(); });
      };
      const int row = rowOf(kFileOnStick);
      if (one.command) {
        bool chosen = false;
        CBrisvaneDlg::setResultsMenuChooser([&](wxMenu&) {
          chosen = stopTheStick();
          return one.command;
        });
        window_->OnResultsRClick(row, wxPoint(10, 10));
        ASSERT_TRUE(pumpUntilTrue([&] { return chosen; })) << "the stick still answers";
      } else {
        ASSERT_TRUE(stopTheStick()) << "the stick still answers";
        one.run(row);
      }
      // The look, and the action's own call.
      ASSERT_TRUE(pumpUntilTrue([&] { return callsHeldOnFiles() >= 2; })) << "nothing waits on the stick";
      StickWatchdog watchdog(stick.driverPid());
      closeWindow();
      EXPECT_FALSE(watchdog.rescued()) << "the close waited on the stick";
      EXPECT_TRUE(realvolumes::isStopped(stick.driverPid()));
      watchdog.end();
    }
    // The stick answers again: the work left behind ends without a trace.
    ASSERT_TRUE(testsupport::waitUntil([&] { return callsHeldOnFiles() == 0; }));
    settleEvents();
    for (const auto& left : fs::directory_iterator(copies)) ADD_FAILURE() << "left in the copies: " << left.path();
    EXPECT_TRUE(fs::exists(stick_ + kFileOnStick));
  }
}

// While a row's medium has not answered, a second action on the row is
// refused with a word on the status line rather than in silence; and the
// menu asked for is dropped when the answer comes after the user has moved
// on (another menu, a key) or after longer than a menu may wait.
TEST_F(ResultActionsTest, WhatIsAskedOfARowOnAStickThatHangsIsToldOrDroppedOnceTheUserMovedOn) {
  realvolumes::ExfatStick stick(dir_, "HUNG");
  if (const std::string why = mountStickWith(stick, kFileOnStick); !why.empty()) GTEST_SKIP() << why;
  showResults({put("local.txt", "words")}, {{"1a2b3c4d-0000000000000000", "Stick"}});
  settleEvents();
  int menus = 0;
  CBrisvaneDlg::setResultsMenuChooser([&](wxMenu&) {
    ++menus;
    return 0;
  });
  const auto rightClickRow = [&](int row) { window_->OnResultsRClick(row, wxPoint(10, 10)); };
  const auto openRow = [&](int row) { pressOnRow(row, WXK_RETURN, false); };
  struct Case {
    const char* what;
    std::function<void(int row)> first, then;
    bool told;  // the status line says the medium has not answered
  };
  const std::vector<Case> cases{
      {"the menu, then the menu again", rightClickRow, rightClickRow, true},
      {"the menu, then Ctrl+C", rightClickRow, [&](int row) { pressOnRow(row, 'C', true); }, true},
      {"the menu, then a key", rightClickRow, [&](int row) { pressOnRow(row, WXK_SHIFT, false); }, false},
      {"the menu, then a wait longer than a menu waits", rightClickRow,
       [&](int) {
         const auto past = std::chrono::steady_clock::now() + ResultsMenuAsk::kLongestWait;
         EXPECT_TRUE(pumpUntilTrue([&] { return std::chrono::steady_clock::now() > past; }));
       },
       false},
      {"an open, then an open again", openRow, openRow, true},
  };
  const std::string told = LangString().Get(1243);
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    menus = 0;
    setStatusLine(" ", 1);
    ASSERT_TRUE(pumpUntilTrue([&] { return window_->statusLineText(1) == " "; }));
    realvolumes::DriverResumer resumer;
    {
      LookUntilHeld look(stick_ + kFileOnStick, resumer);
      resumer.stop(stick.driverPid());
      ASSERT_TRUE(testsupport::waitUntil([&] { return look.isHeld(); })) << "the stick still answers";
      const int row = rowOf(kFileOnStick);
      one.first(row);
      ASSERT_TRUE(pumpUntilTrue([&] { return callsHeldOnFiles() >= 2; })) << "nothing waits on the stick";
      one.then(row);
      if (one.told) {
        EXPECT_TRUE(pumpUntilTrue([&] { return window_->statusLineText(1) == told; }));
      } else {
        settleEvents();
        EXPECT_NE(window_->statusLineText(1), told);
      }
    }
    // The stick answers: the look ends, and no menu opens.
    ASSERT_TRUE(pumpUntilTrue([&] { return !window_->isLookingUpRowFiles(); }));
    settleEvents();
    EXPECT_EQ(menus, 0);
  }
  // A menu whose files are found at once still opens.
  rightClickRow(rowOf(kFileOnStick));
  EXPECT_TRUE(pumpUntilTrue([&] { return menus == 1; }));
}

// The real menu on the window in each language, photographed, then driven by
// the keyboard: the first item below the rows sorts by date, Up from the top
// reaches "Descending".
TEST_F(ResultActionsTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  const std::string text = put("report.txt", "words");
  const std::string other = put("notes.txt", "more");
  CBrisvaneDlg& window = showResults({text, other});
  window.SetSize(wxRect(0, 0, 1000, 700));
  ASSERT_TRUE(installHeaderSkinColours());
  CBrisvaneDlg::setResultsMenuChooser({});
  for (const char* language : {"en", "es", "fr"}) {
    if (std::string(language) == "es") window.OnLanguageES();
    if (std::string(language) == "fr") window.OnLanguageFR();
    settleEvents();
    MenuKeys shooter(window, {{WXK_ESCAPE}}, [&](int) {
      settleEvents(30);
      EXPECT_TRUE(photographScreen(std::string(folder) + "/results-menu-" + language + ".png"));
    });
    window.OnResultsRClick(rowOf(text), wxPoint(200, 40));
    settleEvents();
  }
  // Below the rows, by the keyboard: Down to the first item, Enter.
  window.OnLanguageEN();
  window.sortResults(2, 1);
  MenuKeys keys(window, {{WXK_DOWN, WXK_RETURN}});
  window.OnResultsRClick(-1, wxPoint(200, 300));
  settleEvents();
  EXPECT_EQ(window.sortKey(), 0);
  installSkinColours({});
}

// The word that a row's medium has not answered yet shows whole on its
// status line in each language, at the window's least size: on two lines
// at most, neither cut.
TEST_F(ResultActionsTest, TheWordThatAMediumHasNotAnsweredShowsWholeAtTheLeastWindowSize) {
  CBrisvaneDlg& window = showResults({put("local.txt", "words")});
  const std::vector<std::pair<const char*, void (CBrisvaneDlg::*)()>> languages{
      {"en", &CBrisvaneDlg::OnLanguageEN}, {"es", &CBrisvaneDlg::OnLanguageES}, {"fr", &CBrisvaneDlg::OnLanguageFR}};
  for (const auto& [language, choose] : languages) {
    SCOPED_TRACE(language);
    (window.*choose)();
    window.SetSize(wxSize(1, 1));  // held at the least size
    const std::string told = LangString().Get(1243);
    setStatusLine(told.c_str(), 1);
    ASSERT_TRUE(pumpUntilTrue([&] { return window.statusLineText(1) == told; }));
    settleEvents();
    const auto* line = window.control<wxStaticText>(StatusLine0 + 1);
    const wxArrayString shown = wxSplit(line->GetLabelText(), '\n', '\0');
    EXPECT_LE(shown.size(), 2u);
    for (const wxString& part : shown) {
      int width = 0;
      line->GetTextExtent(part, &width, nullptr);
      EXPECT_LE(width, line->GetSize().x) << part << " (" << window.GetSize().x << " wide)";
    }
  }
  window.OnLanguageEN();
}

}  // namespace
