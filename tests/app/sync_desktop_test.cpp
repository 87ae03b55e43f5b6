// The sync windows that live beside the pairs dialog take the user's mouse
// while that dialog runs modally: the progress window's Cancel stops a run,
// and the report window's filters, Save a copy and close box work.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;

// Pictures of the pairs dialog: Sync Now, and Sync preview left of Sync log.
constexpr int kSyncNowPicture = 669, kPreviewPicture = 672;

class SyncDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    fs::create_directories(source_);
    fs::create_directories(target_);
    putLocalIndex();
  }
  // One selected pair from source_ to target_.
  void writePair() {
    std::ofstream(dataFolder() + "/syncFiles.xml")
        << "<?xml version=\"1.0\"?>\n<SyncFilesList Mod=\"2026.01.01 00:00:00.0 GMT\" Ver=\"1\">\n"
        << "<SyncFile lastSync=\"\" Selected=\"Y\" syncType=\"S1-S2\" AskUser=\"N\" PermitDelete=\"N\" "
           "Freshen=\"N\" MoveFiles=\"N\" Subdirs=\"Y\">\n<Sync1>"
        << source_ << "</Sync1>\n<Sync2>" << target_ << "</Sync2>\n<FileTypes></FileTypes>\n</SyncFile>\n"
        << "</SyncFilesList>\n";
  }
  // The pairs dialog, opened from the main window.
  std::optional<ShownWindow> openPairsDialog() {
    if (!clickPicture(*main_, picture::SyncPairs)) return std::nullopt;
    return waitForNewWindow(pid(), {*main_});
  }
  // A window of the program, not among `known`, that shows picture `id`.
  std::optional<ShownWindow> waitForWindowShowing(int id, const std::vector<ShownWindow>& known) {
    const testdesktop::Picture wanted = testdesktop::loadPicture(skinPicture(id));
    std::optional<ShownWindow> found;
    testdesktop::waitFor(
        [&] {
          for (const ShownWindow& window : view_.shownWindowsOf(pid())) {
            const bool isKnown = std::any_of(known.begin(), known.end(),
                                             [&](const ShownWindow& old) { return old.id == window.id; });
            if (!isKnown && !view_.findPicture(wanted, window.rect).empty()) found = window;
          }
          return found.has_value();
        },
        60s);
    return found;
  }
  std::string runtimeFile(const std::string& name) const { return runtime_ + "/brisvane/" + name; }
  static std::string contentOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  const std::string source_ = dir_ + "/pc/Docs";
  const std::string target_ = dir_ + "/stick/Docs";
};

TEST_F(SyncDesktopTest, TheReportWindowsFiltersSaveACopyAndCloseBoxWorkWhileThePairsDialogRuns) {
  std::ofstream(source_ + "/report.txt") << "a report\n";
  writePair();
  startProgram();
  const auto pairs = openPairsDialog();
  ASSERT_TRUE(pairs) << "no pairs dialog";

  ASSERT_TRUE(clickPicture(*pairs, kPreviewPicture));
  const auto report = waitForWindowShowing(picture::SaveCopy, {*main_, *pairs});
  ASSERT_TRUE(report) << "no report window after the preview";

  // The filters, top to bottom: summary, copies, deletions, files left
  // alone, errors, rules; three are on (ticked) at first. A click on
  // copies (at its place in the window's 451 x 301 layout) turns it on.
  ASSERT_EQ(waitForPicture(*report, picture::CheckOn, 3).size(), 3u);
  view_.click(report->rect.x + (384 + 31) * report->rect.width / 451,
              report->rect.y + (62 + 6) * report->rect.height / 301);
  EXPECT_EQ(waitForPicture(*report, picture::CheckOn, 4).size(), 4u) << "the copies filter did not turn on";

  // Save a copy: the desktop's file dialog, a name typed, Enter.
  const std::string copy = dir_ + "/copy.txt";
  ASSERT_TRUE(clickPicture(*report, picture::SaveCopy));
  const auto fileDialog = waitForNewWindow(pid(), {*main_, *pairs, *report});
  ASSERT_TRUE(fileDialog) << "no file dialog";
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.hasFocus(fileDialog->id); }, 60s));
  // The proposed name is selected up to its extension: the user types
  // over it in the program's folder.
  view_.type("copy");
  view_.pressKey("Return");
  EXPECT_TRUE(testdesktop::waitFor([&] { return fs::exists(copy) && fs::file_size(copy) > 0; }, 60s))
      << "no copy saved";
  EXPECT_EQ(contentOf(copy), contentOf(runtimeFile("syncPreview.txt")));

  // The close box ends the report; the pairs dialog stays.
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.shownWindowsOf(pid()).size() == 3; }, 60s))
      << "the file dialog stayed";
  ASSERT_TRUE(clickPicture(*report, picture::CloseBox));
  EXPECT_TRUE(waitUntilNotShown(pid(), report->id)) << "the report window stayed";
  const auto still = view_.window(pid(), pairs->id);
  EXPECT_TRUE(still && still->viewable) << "the pairs dialog went";
}

TEST_F(SyncDesktopTest, TheProgressWindowsCancelStopsASyncRun) {
  // Enough files that the run lasts well beyond the click.
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i) std::ofstream(source_ + "/f" + std::to_string(i) + ".txt") << i << '\n';
  writePair();
  startProgram();
  const auto pairs = openPairsDialog();
  ASSERT_TRUE(pairs) << "no pairs dialog";

  ASSERT_TRUE(clickPicture(*pairs, kSyncNowPicture));
  const auto progress = waitForWindowShowing(picture::ProgressCancel, {*main_, *pairs});
  ASSERT_TRUE(progress) << "no progress window";
  ASSERT_TRUE(clickPicture(*progress, picture::ProgressCancel));

  EXPECT_TRUE(testdesktop::waitFor(
      [&] { return contentOf(runtimeFile("syncLog.txt")).find("Cancelled by user") != std::string::npos; }, 60s))
      << "the run was not cancelled";
  const auto copied = std::distance(fs::directory_iterator(target_), fs::directory_iterator());
  EXPECT_LT(copied, kFiles) << "every file was copied";
  const auto still = view_.window(pid(), pairs->id);
  EXPECT_TRUE(still && still->viewable) << "the pairs dialog went";
}

}  // namespace
