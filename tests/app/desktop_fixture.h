// The real program on a desktop with a window manager and, when a test
// asks, a tray host: the test finds its windows, its tray icon and its
// controls (by their pictures) as a user does, and drives them with the
// pointer and keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_source_list.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "index/store/index_database.h"
#include "platform/files.h"
#include "tests/app/program_fixture.h"
#include "tests/desktop/test_desktop.h"
// After gtest: the X headers define names that it uses.
#include "tests/desktop/desktop_view.h"

namespace {

using namespace std::chrono_literals;
using testdesktop::ScreenRect;
using testdesktop::ShownWindow;

// The main window is far wider than the splash and the dialogs.
constexpr int kMainWindowMinWidth = 700;

// Pictures of the skin that the tests look for.
namespace picture {
constexpr int TrayButton = 131, CloseBox = 130, SourcesMenu = 373, SyncPairs = 439, Options = 385,
              BuildIndex = 397, BoxOk = 596, CheckOn = 218, SaveCopy = 711,
              ProgressCancel = 375, NewSearch = 387;
}

// The whole screen into `file` (PNG).
inline bool photographRoot(const std::string& file) {
  const std::string command = "import -display \"$DISPLAY\" -window root \"" + file + "\" 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// Photographs the screen at a test's first failure, as the failing step
// left it (at the test's end the screen shows only what came after).
class PhotographAtFirstFailure : public ::testing::EmptyTestEventListener {
 public:
  static std::string shotOf(const std::string& test) {
    return std::filesystem::temp_directory_path() / ("brisvane-" + test + ".png");
  }
  // The running test, told by its fixture's SetUp (a failure is reported
  // while GoogleTest holds the lock that current_test_info() takes).
  void startTest(const std::string& test) {
    taken_ = false;
    test_ = test;
  }
  void OnTestEnd(const ::testing::TestInfo&) override { test_.clear(); }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (taken_ || !result.failed() || test_.empty()) return;
    taken_ = true;
    const std::string shot = shotOf(test_);
    if (photographRoot(shot))
      std::cerr << "The screen at the failure (" << result.file_name() << ":" << result.line_number() << "): " << shot
                << '\n';
  }

 private:
  bool taken_ = false;
  std::string test_;
};

class DesktopProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    static PhotographAtFirstFailure* const photographer = [] {
      auto* listener = new PhotographAtFirstFailure;
      ::testing::UnitTest::GetInstance()->listeners().Append(listener);
      return listener;
    }();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    photographer->startTest(std::string(info->test_suite_name()) + "." + info->name());
    ProgramTest::SetUp();
    // The tests tell an orderly end from the force quit's watchdog by what
    // the program writes; on a busy machine a step of the close may take
    // longer than the watchdog's one second, which is not a hang.
    ::setenv("BRISVANE_FORCE_QUIT_DELAY_MS", "30000", 1);
    ASSERT_TRUE(view_.isOpen()) << "no display";
    writeQuietSettings();
    std::string why;
    ASSERT_TRUE(desktop_.startWindowManager(&why)) << why;
  }
  void TearDown() override {
    // A file call of the window's thread on a test's medium fails the test
    // even where its steps went on (tests/guard/medium_guard.cpp).
    if (program_) {
      const std::string errors = programErrors();
      const std::size_t tripped = errors.find("MEDIUM GUARD:");
      if (tripped != std::string::npos)
        ADD_FAILURE() << "the window's thread called on a medium:" << withCodeLines(errors.substr(tripped));
    }
    // A failed test leaves a picture of the screen (taken at the failure)
    // and what the program said behind for its reader.
    if (!HasFailure()) return;
    if (program_) std::cerr << "The program's standard error:\n" << programErrors();
  }

  // The guard's report with each frame "module(+0xOFFSET)" of the
  // backtrace followed by its function and line, as addr2line finds them.
  static std::string withCodeLines(const std::string& report) {
    std::istringstream lines(report);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      out += line + '\n';
      const std::size_t open = line.find("(+0x");
      const std::size_t close = line.find(')', open);
      if (open == std::string::npos || close == std::string::npos) continue;
      const std::string command = "addr2line -Cfpi -e '" + line.substr(0, open) + "' " +
                                  line.substr(open + 2, close - open - 2) + " 2>/dev/null";
      if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += std::string("    ") + buffer;
        ::pclose(pipe);
      }
    }
    return out;
  }

  void startTrayHost() {
    std::string why;
    ASSERT_TRUE(desktop_.startTrayHost(&why)) << why;
  }

  // An empty local index, as a first build of an empty folder leaves it.
  void putLocalIndex() {
    std::string error;
    ASSERT_TRUE(IndexDatabase::create(localIndexPath(), IndexOrigin{}, Int64Value(10), Int64Value(100), 10, 1000,
                                      1000, &error))
        << error;
  }
  std::string localIndexPath() const { return dataFolder() + "/local.bvt"; }
  // The source list: the local source alone, over `folder`.
  void writeLocalSource(const std::string& folder) { writeLocalSources({folder}); }
  // The source list: the local source over each of `folders`.
  void writeLocalSources(const std::vector<std::string>& folders) {
    std::ofstream list(dataFolder() + "/sourcelist.xml");
    list << "<?xml version=\"1.0\"?>\n<DataSourceList Mod=\"2026.01.01 00:00:00.0 GMT\" Ver=\"1034218\">\n";
    for (const std::string& folder : folders)
      list << "<DataSource Type=\"L\" Selected=\"Y\" Deletable=\"N\" ReadOnly=\"N\" Indexed=\"Y\">\n<SourceKey>"
           << dataFolder() << "/local</SourceKey>\n<Name>Local</Name>\n<ID></ID>\n<FileTypes>.*</FileTypes>\n<Path>"
           << folder << "</Path>\n<IndexPath/>\n</DataSource>\n";
    list << "</DataSourceList>\n";
  }
  // The local source over `folder` and its index, as a full build leaves it.
  void buildLocalIndexOf(const std::string& folder) { buildLocalIndexOf(std::vector<std::string>{folder}); }
  void buildLocalIndexOf(const std::vector<std::string>& folders) {
    writeLocalSources(folders);
    const std::string base = dataFolder() + "/local";
    DataSourceList sources;
    ASSERT_TRUE(sources.load(dataFolder() + "/sourcelist.xml", base));
    IndexBuilder builder(base, &sources);
    ASSERT_TRUE(buildIndexFile(builder, indexBuildFiles(base)).built());
  }
  // "Build the index now" on the welcome page, its question answered with
  // OK: the window waits in the tray (a tray host runs) while the first
  // index is built, until the index is in place (within `bound`).
  void buildFirstIndexInTheTray(std::chrono::milliseconds bound) {
    ASSERT_TRUE(clickPicture(*main_, picture::BuildIndex));
    const auto question = waitForNewWindow(pid(), {*main_});
    ASSERT_TRUE(question) << "no question before the build";
    ASSERT_TRUE(clickPicture(*question, picture::BoxOk));
    ASSERT_TRUE(waitUntilGoneToTheTrayForTheBuild()) << "the window did not go to the tray";
    ASSERT_TRUE(testdesktop::waitFor([&] { return std::filesystem::exists(localIndexPath()); }, bound))
        << "the build did not end";
  }
  // The index is whole and no build set it aside.
  void expectLocalIndexSound() {
    IndexDatabase index;
    ASSERT_TRUE(index.open(localIndexPath(), true, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
    EXPECT_EQ(index.checkIntegrity(nullptr, 3), 0);
    EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/index.old"));
  }

  // Starts the program and waits for its main window (program_, main_).
  // The program runs with the medium guard: a file call of its window's
  // thread on a volume below the test's folder that can hang (a stick, a
  // share, any FUSE volume a test mounts) ends it with a message naming the
  // call. The machine's own mounts are never judged.
  void startProgram(const std::vector<std::string>& arguments = {}) {
    {
      testsupport::EnvironmentOverride guarded;
#ifdef BRISVANE_MEDIUM_GUARD_LIBRARY  // not in the benchmarks, which time the program as it is
      guarded.set("LD_PRELOAD", BRISVANE_MEDIUM_GUARD_LIBRARY);
#endif
      guarded.set("BRISVANE_MEDIUM_GUARD", guardedFolders_);
      // The sanitizers' runtime wants to come first; the guard leaves it
      // the calls it watches.
      const char* sanitizer = std::getenv("ASAN_OPTIONS");
      guarded.set("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + (sanitizer && *sanitizer ? ":" : "") +
                                      "verify_asan_link_order=0");
      program_ = std::make_unique<RunningProgram>(arguments, dir_, errorFile());
    }
    ASSERT_TRUE(program_->started());
    // An end before the window shows (the guard's) is told at once.
    testdesktop::waitFor([&] { return (main_ = shownMainWindow(pid())).has_value() || program_->waitForEnd(0ms); },
                         60s);
    ASSERT_TRUE(main_) << "the main window did not show; the program wrote:\n" << programErrors();
  }
  pid_t pid() const { return program_->pid(); }
  // What the program started by startProgram wrote to its standard error.
  std::string programErrors() const {
    std::ifstream file(errorFile());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::string errorFile() const { return dir_ + "/program-errors.txt"; }

  // The program's main window once it shows.
  std::optional<ShownWindow> waitForMainWindow(pid_t pid) {
    std::optional<ShownWindow> found;
    testdesktop::waitFor([&] { return (found = shownMainWindow(pid)).has_value(); }, 60s);
    return found;
  }
  // The program's main window if it shows now.
  std::optional<ShownWindow> shownMainWindow(pid_t pid) {
    for (const ShownWindow& window : view_.shownWindowsOf(pid))
      if (window.name == "Brisvane" && window.rect.width >= kMainWindowMinWidth) return window;
    return std::nullopt;
  }
  // Its window `id` no longer shows (hidden, iconified or gone).
  // The window went to the tray for the first build: seen gone, or the
  // build already over (a small build can end, and bring the window back,
  // between two looks on a busy machine).
  bool waitUntilGoneToTheTrayForTheBuild(std::chrono::milliseconds bound = 60s) {
    return testdesktop::waitFor(
        [&] {
          const auto window = view_.window(pid(), main_->id);
          return !window || !window->viewable || window->state != 1 || std::filesystem::exists(localIndexPath());
        },
        bound);
  }
  bool waitUntilNotShown(pid_t pid, Window id, std::chrono::milliseconds bound = 60s) {
    return testdesktop::waitFor(
        [&] {
          const auto window = view_.window(pid, id);
          return !window || !window->viewable || window->state != 1;
        },
        bound);
  }
  // A window of the program that was not among `before` once it shows.
  std::optional<ShownWindow> waitForNewWindow(pid_t pid, const std::vector<ShownWindow>& before) {
    std::optional<ShownWindow> found;
    testdesktop::waitFor(
        [&] {
          for (const ShownWindow& window : view_.shownWindowsOf(pid)) {
            const bool known = std::any_of(before.begin(), before.end(),
                                           [&](const ShownWindow& old) { return old.id == window.id; });
            if (!known && window.rect.width > 100) found = window;
          }
          return found.has_value();
        },
        60s);
    return found;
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
  // Waits until the window that was opened last has the keys.
  bool waitForKeys(const ShownWindow& window) {
    if (testdesktop::waitFor([&] { return view_.hasFocus(window.id); }, 10s)) return true;
    // The window manager may leave a window it placed above another
    // without the keys: the user clicks it, here through the manager.
    view_.activate(window.id);
    return testdesktop::waitFor([&] { return view_.hasFocus(window.id); }, 60s);
  }
  std::optional<ShownWindow> waitForDockedIcon(pid_t pid) {
    std::optional<ShownWindow> icon;
    testdesktop::waitFor([&] { return (icon = view_.dockedIcon(pid)).has_value(); }, 60s);
    return icon;
  }

  // Where picture `id` of the skin shows inside `window`, top to bottom;
  // waits until it shows at least `count` times.
  std::vector<ScreenRect> waitForPicture(const ShownWindow& window, int id, std::size_t count = 1) {
    const testdesktop::Picture wanted = testdesktop::loadPicture(skinPicture(id));
    EXPECT_TRUE(wanted.ok()) << "picture " << id;
    std::vector<ScreenRect> found;
    testdesktop::waitFor([&] { return (found = view_.findPicture(wanted, window.rect)).size() >= count; }, 60s);
    return found;
  }
  // Clicks picture `id` inside `window` (the first, top left); false when
  // it does not show.
  bool clickPicture(const ShownWindow& window, int id, std::size_t index = 0) {
    const std::vector<ScreenRect> found = waitForPicture(window, id, index + 1);
    if (found.size() <= index) return false;
    view_.click(found[index]);
    return true;
  }

  // Clicks the docked icon with `button`, held as a user holds it (a menu
  // that opens must outlast the release of the click that opened it),
  // until `answered` holds. A click that brings no answer is made again
  // where the icon shows then, as a user would: a fresh icon may still move
  // while the tray host lays itself out, and the toolkit opens no menu
  // while another client holds the keyboard.
  template <class Answered>
  ::testing::AssertionResult clickTrayIconUntil(pid_t pid, unsigned button, Answered answered) {
    std::string clicks;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    do {
      const auto icon = waitForDockedIcon(pid);
      if (!icon) return ::testing::AssertionFailure() << "no icon in the tray" << clicks;
      // The answer to the last click may have come while the icon was
      // looked for: a click now would take it back (a menu closes).
      if (answered()) return ::testing::AssertionSuccess();
      view_.heldClick(icon->rect, button);
      clicks += " (clicked the icon at " + std::to_string(icon->rect.x) + "," + std::to_string(icon->rect.y) + ", " +
                std::to_string(icon->rect.width) + "x" + std::to_string(icon->rect.height) + ")";
      if (testdesktop::waitFor(answered, 20s)) return ::testing::AssertionSuccess();
    } while (std::chrono::steady_clock::now() < deadline);
    return ::testing::AssertionFailure() << "no answer" << clicks;
  }
  // Opens the tray menu with a right click on the docked icon.
  ::testing::AssertionResult openTrayMenu(pid_t pid) {
    return clickTrayIconUntil(pid, 3, [&] { return view_.openMenu().has_value(); }) << ": no tray menu";
  }
  // Opens the tray menu and chooses with `keys`.
  ::testing::AssertionResult chooseFromTrayMenu(pid_t pid, const std::vector<std::string>& keys) {
    if (::testing::AssertionResult opened = openTrayMenu(pid); !opened) return opened;
    if (chooseFromOpenMenu(keys)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the tray menu took no keys, or stayed open";
  }
  // Waits for the popup menu, then presses `keys` in it.
  bool chooseFromOpenMenu(const std::vector<std::string>& keys) {
    if (!testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 60s)) return false;
    for (const std::string& key : keys) view_.pressKey(key);
    return testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s);
  }

  // The program's main thread has ended: the process is gone, or only a
  // thread held in a stopped medium's driver keeps it (its leader a
  // zombie), and none of its windows shows.
  // For a program that ends with a thread held in a medium's driver: the
  // sanitizer build's leak check at the end stops every thread first, and
  // one in an uninterruptible wait never stops, so the process would never
  // end. The program started after this call ends without that check.
  static void leaveLeaksUncheckedAtTheEnd() {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = options ? options : "";
    if (!value.empty()) value += ':';
    ::setenv("ASAN_OPTIONS", (value + "detect_leaks=0").c_str(), 1);
  }

  bool programHasEnded() {
    if (program_->waitForEnd(0ms)) return true;
    std::string stat;
    platform::readWholeFile("/proc/" + std::to_string(pid()) + "/stat", &stat);
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z' &&
           view_.shownWindowsOf(pid()).empty();
  }

  // The program's end: its wait status, within `bound`.
  static std::optional<int> waitForCleanEnd(RunningProgram& program, std::chrono::milliseconds bound = 60s) {
    const std::optional<int> status = program.waitForEnd(bound);
    if (status && WIFEXITED(*status)) return WEXITSTATUS(*status);
    return std::nullopt;
  }

  static std::string skinPicture(int id) { return std::string(BRISVANE_SKIN_DIR) + "/" + std::to_string(id) + ".png"; }
  static bool photographScreen(const std::string& file) { return photographRoot(file); }

  // The folders whose volumes the medium guard judges, separated by ':'.
  std::string guardedFolders_ = dir_;
  testdesktop::TestDesktop desktop_{dir_};
  testdesktop::DesktopView view_;
  std::unique_ptr<RunningProgram> program_;
  std::optional<ShownWindow> main_;
};

}  // namespace
