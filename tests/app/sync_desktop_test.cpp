// The sync windows that live beside the pairs dialog take the user's mouse
// while that dialog runs modally: the progress window's Cancel stops a run
// and the mail of its log, and the report window's filters, Save a copy and
// close box work. A run onto a stick whose driver stops answering holds
// only that run: Cancel gives it up and tells what was copied, and "-stop"
// ends the program, the stick still hanging.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/sync_temporary_name.h"
#include "tests/app/desktop_fixture.h"
#include "tests/real_volumes.h"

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
  // One selected pair from source_ to `target`.
  void writePair(const std::string& target) { writePairs({{source_, target}}); }
  // A selected pair from each first folder to its second.
  void writePairs(const std::vector<std::pair<std::string, std::string>>& folders) {
    std::ofstream file(dataFolder() + "/syncFiles.xml");
    file << "<?xml version=\"1.0\"?>\n<SyncFilesList Mod=\"2026.01.01 00:00:00.0 GMT\" Ver=\"1\">\n";
    for (const auto& [from, to] : folders)
      file << "<SyncFile lastSync=\"\" Selected=\"Y\" syncType=\"S1-S2\" AskUser=\"N\" PermitDelete=\"N\" "
              "Freshen=\"N\" MoveFiles=\"N\" Subdirs=\"Y\">\n<Sync1>"
           << from << "</Sync1>\n<Sync2>" << to << "</Sync2>\n<FileTypes></FileTypes>\n</SyncFile>\n";
    file << "</SyncFilesList>\n";
  }
  // The pairs dialog, opened from the main window.
  std::optional<ShownWindow> openPairsDialog() {
    if (!clickPicture(*main_, picture::SyncPairs)) return std::nullopt;
    return waitForNewWindow(pid(), {*main_});
  }
  // The report of a preview from the pairs dialog, its copies filter
  // turned on (the filters, top to bottom: summary, copies, deletions,
  // files left alone, errors, rules; three are on at first): a click on
  // copies at its place in the window's 451 x 301 layout.
  std::optional<ShownWindow> openPreviewReportWithCopies(const ShownWindow& pairs) {
    if (!clickPicture(pairs, kPreviewPicture)) return std::nullopt;
    auto report = waitForWindowShowing(picture::SaveCopy, {*main_, pairs});
    if (!report || waitForPicture(*report, picture::CheckOn, 3).size() != 3u) return std::nullopt;
    view_.click(report->rect.x + (384 + 31) * report->rect.width / 451,
                report->rect.y + (62 + 6) * report->rect.height / 301);
    if (waitForPicture(*report, picture::CheckOn, 4).size() != 4u) return std::nullopt;
    return report;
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
  writePair(target_);
  startProgram();
  const auto pairs = openPairsDialog();
  ASSERT_TRUE(pairs) << "no pairs dialog";

  const auto report = openPreviewReportWithCopies(*pairs);
  ASSERT_TRUE(report) << "no report window after the preview, or its copies filter did not turn on";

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

// A report line longer than the list is read to its end by the keys as by
// the scroll bar: Right takes the lines sideways, Left brings them back.
TEST_F(SyncDesktopTest, TheReportsLongLinesScrollSidewaysByTheKeys) {
  std::ofstream(source_ + "/" + std::string(200, 'w') + ".txt") << "a long name\n";
  writePair(target_);
  startProgram();
  const auto pairs = openPairsDialog();
  ASSERT_TRUE(pairs) << "no pairs dialog";
  // The copies filter on: the copy's line names the file.
  const auto report = openPreviewReportWithCopies(*pairs);
  ASSERT_TRUE(report) << "no report window after the preview, or its copies filter did not turn on";

  // The list's lines (at their place in the window's 451 x 301 layout),
  // the keys in it by a click on its first line.
  const ScreenRect lines{report->rect.x + 14 * report->rect.width / 451, report->rect.y + 10 * report->rect.height / 301,
                         360 * report->rect.width / 451, 200 * report->rect.height / 301};
  view_.click(lines.x + 20, lines.y + 8);
  view_.moveTo(0, view_.screen().height - 1);  // no tip, no lit bar
  const auto still = [&] {
    std::vector<std::uint32_t> last = view_.pixels(lines);
    int same = 0;
    testdesktop::waitFor(
        [&] {
          std::vector<std::uint32_t> now = view_.pixels(lines);
          same = now == last ? same + 1 : 0;
          last = std::move(now);
          return same >= 5;
        },
        60s);
    return last;
  };
  const std::vector<std::uint32_t> start = still();
  view_.pressKey("Right");
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.pixels(lines) != start; }, 30s))
      << "Right left the lines where they were";
  still();
  view_.pressKey("Left");
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.pixels(lines) == start; }, 30s))
      << "Left did not bring the lines back";
}

// The pairs dialog opens with the keys in its grid, and the row they are on
// shows it: a frame across the whole row, not only round its small first
// cell. Down moves it to the next row; Tab, which takes the keys on to the
// buttons, takes it away.
TEST_F(SyncDesktopTest, ThePairsGridFramesTheRowTheKeysAreOn) {
  writePairs({{source_, target_}, {dir_ + "/pc/Music", dir_ + "/stick/Music"}, {dir_ + "/pc/Photos", target_}});
  startProgram();
  const auto pairs = openPairsDialog();
  ASSERT_TRUE(pairs) << "no pairs dialog";
  ASSERT_TRUE(waitForKeys(*pairs));
  view_.moveTo(0, view_.screen().height - 1);  // no tip over the grid
  // The top of the framed row: two black lines across most of the dialog,
  // each two pixels thick, a row's height apart.
  const auto framedRowTop = [&]() -> std::optional<int> {
    const ScreenRect r = pairs->rect;
    const std::vector<std::uint32_t> shown = view_.pixels(r);
    if (shown.size() != static_cast<std::size_t>(r.width * r.height)) return std::nullopt;
    std::vector<bool> line(static_cast<std::size_t>(r.height));
    for (int y = 0; y < r.height; ++y) {
      int black = 0;
      for (int x = 0; x < r.width; ++x) {
        const std::uint32_t v = shown[static_cast<std::size_t>(y * r.width + x)];
        black += (v >> 16 & 0xFF) <= 40 && (v >> 8 & 0xFF) <= 40 && (v & 0xFF) <= 40;
      }
      line[static_cast<std::size_t>(y)] = black > r.width * 3 / 5;
    }
    const auto thick = [&](int y) { return y + 1 < r.height && line[static_cast<std::size_t>(y)] && line[static_cast<std::size_t>(y + 1)]; };
    for (int top = 0; top < r.height; ++top)
      for (int bottom = top + 12; thick(top) && bottom < std::min(r.height, top + 80); ++bottom)
        if (thick(bottom)) return r.y + top;
    return std::nullopt;
  };
  std::optional<int> first, second;
  ASSERT_TRUE(testdesktop::waitFor([&] { return (first = framedRowTop()).has_value(); }, 60s))
      << "no frame across the row the keys are on";
  view_.pressKey("Down");
  EXPECT_TRUE(testdesktop::waitFor([&] { return (second = framedRowTop()) && *second > *first; }, 60s))
      << "Down did not move the frame to the next row";
  view_.pressKey("Tab");
  EXPECT_TRUE(testdesktop::waitFor([&] { return !framedRowTop(); }, 60s)) << "the frame stayed after Tab";
}

TEST_F(SyncDesktopTest, TheProgressWindowsCancelStopsASyncRun) {
  // Enough files that the run lasts well beyond the click.
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i) std::ofstream(source_ + "/f" + std::to_string(i) + ".txt") << i << '\n';
  writePair(target_);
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

// The log's mail goes to a server that takes the connection and never
// says a word: meanwhile its progress window shows, and its Cancel ends the
// mail at once (not after the minute each step may take); the log then
// counts the mail that was not sent and says why.
TEST_F(SyncDesktopTest, TheProgressWindowsCancelEndsAMailTheServerNeverAnswers) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  std::ofstream(dataFolder() + "/UserPars.xml")
      << "<?xml version=\"1.0\"?>\n<Settings>\n<Section name=\"Config\">\n"
         "<Entry name=\"IsUpdatedAutomatically\" value=\"false\" default=\"true\"/>\n</Section>\n"
         "<Section name=\"IndexConfig\">\n<Entry name=\"IsIndexBuiltAuto\" value=\"false\" default=\"true\"/>\n"
         "</Section>\n<Section name=\"SyncConfig\">\n"
         "<Entry name=\"IsAutoSMTPEmailSyncLogs\" value=\"true\" default=\"false\"/>\n"
         "<Entry name=\"SMTPEmailSyncLogRecipients\" value=\"you@there\" default=\"\"/>\n"
         "<Entry name=\"SMTPEmailSyncServer\" value=\"127.0.0.1\" default=\"\"/>\n"
         "<Entry name=\"SMTPEmailSyncPort\" value=\""
      << ntohs(address.sin_port)
      << "\" default=\"25\"/>\n<Entry name=\"SMTPFrom\" value=\"me@here\" default=\"\"/>\n</Section>\n</Settings>\n";
  std::ofstream(source_ + "/report.txt") << "a report\n";
  writePair(target_);
  startProgram();
  const auto pairs = openPairsDialog();
  ASSERT_TRUE(pairs) << "no pairs dialog";

  ASSERT_TRUE(clickPicture(*pairs, kSyncNowPicture));
  // The mail has connected: its connection waits to be taken.
  pollfd connection{server, POLLIN, 0};
  ASSERT_TRUE(testdesktop::waitFor([&] { return ::poll(&connection, 1, 0) == 1; }, 60s)) << "the mail never came";
  const auto progress = waitForWindowShowing(picture::ProgressCancel, {*main_, *pairs});
  ASSERT_TRUE(progress) << "no progress window while the mail waits";
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(clickPicture(*progress, picture::ProgressCancel));

  EXPECT_TRUE(testdesktop::waitFor(
      [&] { return contentOf(runtimeFile("syncLog.txt")).find("cancelled by the user") != std::string::npos; }, 60s))
      << "the mail was not cancelled:\n" << contentOf(runtimeFile("syncLog.txt"));
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, 45s) << "the mail waited for its time-out";
  const std::string log = contentOf(runtimeFile("syncLog.txt"));
  EXPECT_NE(log.find("ERR:The sync log was not mailed to you@there through 127.0.0.1: cancelled by the user"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("SUM:Errors: 1"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(target_ + "/report.txt")) << "the run did not copy";
  const auto still = view_.window(pid(), pairs->id);
  EXPECT_TRUE(still && still->viewable) << "the pairs dialog went";
  ::close(server);
}

}  // namespace

namespace {

// The pair's destination is a folder on an exFAT stick (exfat-fuse on a
// loop device marked removable, as a desktop mounts one); its driver is
// stopped with SIGSTOP in the middle of the run, so each call on it waits
// for ever, as on a failing stick or a stuck hub.
class SyncOntoAHungStickTest : public SyncDesktopTest {
 protected:
  void SetUp() override {
    SyncDesktopTest::SetUp();
    leaveLeaksUncheckedAtTheEnd();
    if (!stick_.whyNot().empty()) GTEST_SKIP() << stick_.whyNot();
    const std::string why = stick_.mount(dir_ + "/media/ann/STICK");
    if (!why.empty()) GTEST_SKIP() << why;
    fs::create_directories(onStick_);
    // Enough files that the run is still copying when the driver stops.
    for (int i = 0; i < kFiles; ++i) std::ofstream(source_ + "/f" + std::to_string(i) + ".txt") << fileText(i);
    writePair(onStick_);
  }
  void TearDown() override {
    resumer_.resume();
    SyncDesktopTest::TearDown();
  }

  static std::string fileText(int i) { return std::string(4000, static_cast<char>('a' + i % 26)) + "\n"; }
  std::size_t filesOnTheStick() const {
    std::error_code error;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(onStick_, error), fs::directory_iterator()));
  }
  // Sync Now in the pairs dialog, and the driver stopped once the run has
  // copied a few files.
  void runUntilTheStickHangs() {
    startProgram();
    pairs_ = openPairsDialog();
    ASSERT_TRUE(pairs_) << "no pairs dialog";
    ASSERT_TRUE(clickPicture(*pairs_, kSyncNowPicture));
    progress_ = waitForWindowShowing(picture::ProgressCancel, {*main_, *pairs_});
    ASSERT_TRUE(progress_) << "no progress window";
    ASSERT_TRUE(testdesktop::waitFor([&] { return filesOnTheStick() >= 3; }, 60s)) << "the run copied nothing";
    resumer_.stop(stick_.driverPid());
    ASSERT_TRUE(testdesktop::waitFor([&] { return realvolumes::isStopped(stick_.driverPid()); }, 60s));
  }
  // "-stop", the stick hanging: the program ends well within the grace
  // period after which "-stop" would kill it.
  void stopTheProgram() {
    const auto asked = std::chrono::steady_clock::now();
    RunningProgram stop({"-stop"}, dir_);
    ASSERT_TRUE(stop.started());
    const bool ended = testdesktop::waitFor([&] { return programHasEnded(); }, 60s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::cerr << "The program ended " << took.count() << " ms after -stop, the stick hanging\n";
    EXPECT_TRUE(ended) << "-stop did not end the program";
    EXPECT_LT(took, kStopGracePeriod / 2) << "the program waited for the stick";
    // "-stop" itself returns once the process is gone or killed.
    EXPECT_TRUE(stop.waitForEnd(3 * kStopGracePeriod));
  }
  // Once the driver goes on: every file on the stick under a user's name
  // is whole; a copy cut by the program's end is at most a temporary, of a
  // name the next run removes.
  void expectNoHalfWrittenFile() {
    resumer_.resume();
    for (const auto& entry : fs::directory_iterator(onStick_)) {
      const std::string name = entry.path().filename().string();
      if (isSyncTemporaryName(name)) continue;
      ASSERT_TRUE(name.starts_with("f")) << name;
      EXPECT_EQ(contentOf(entry.path().string()), fileText(std::stoi(name.substr(1)))) << name;
    }
  }

  static constexpr int kFiles = 3000;
  realvolumes::ExfatStick stick_{dir_, "STICK"};
  // After the stick: it lets the driver go on before the stick is pulled.
  realvolumes::DriverResumer resumer_;
  const std::string onStick_ = dir_ + "/media/ann/STICK/Docs";
  std::optional<ShownWindow> pairs_, progress_;
};

}  // namespace

TEST_F(SyncOntoAHungStickTest, CancelGivesTheRunUpAndTellsWhatWasCopied) {
  runUntilTheStickHangs();
  ASSERT_TRUE(clickPicture(*progress_, picture::ProgressCancel));
  // The run is given up: its log, with the files copied until the hang,
  // shows; the pairs dialog ends, the main window stays.
  const auto report = waitForWindowShowing(picture::SaveCopy, {*main_, *pairs_, *progress_});
  ASSERT_TRUE(report) << "no report of the run";
  EXPECT_TRUE(waitUntilNotShown(pid(), pairs_->id)) << "the pairs dialog stayed";
  const std::string log = contentOf(runtimeFile("syncLog.txt"));
  EXPECT_NE(log.find("ERR:A medium of the run stopped answering: the run was given up"), std::string::npos) << log;
  EXPECT_NE(log.find("COPY FILE"), std::string::npos) << log;
  EXPECT_NE(log.find("END SYNC LOG"), std::string::npos) << log;
  EXPECT_TRUE(realvolumes::isStopped(stick_.driverPid()));


  // "-stop" ends the program, whose worker is still held by the stick.
  stopTheProgram();
  expectNoHalfWrittenFile();
  EXPECT_TRUE(program_->waitForEnd(60s)) << "the program did not end once the stick answered";
}

TEST_F(SyncOntoAHungStickTest, StopEndsTheProgramWhileTheRunHangs) {
  runUntilTheStickHangs();
  stopTheProgram();
  EXPECT_TRUE(realvolumes::isStopped(stick_.driverPid()));
  expectNoHalfWrittenFile();
  EXPECT_TRUE(program_->waitForEnd(60s)) << "the program did not end once the stick answered";
}
