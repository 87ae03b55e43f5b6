// The real program with its windows: the main window comes after the splash,
// a second start brings it forward, and "-stop" and the end signals end it
// cleanly (a damaged local index: damaged_index_desktop_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "index/store/index_database.h"
#include "tests/app/program_fixture.h"
#include "tests/app/x_windows.h"

namespace {

using namespace std::chrono_literals;

// The main window is far wider than the splash (the version on a box).
constexpr int kMainWindowMinWidth = 700;

class ProgramWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(windows_.isOpen()) << "no display";
    writeQuietSettings();
  }

  // The one mapped main window, once the splash has gone; 0 when it did not
  // come within the time.
  Window waitForMainWindow() {
    Window found = 0;
    testsupport::waitUntil(
        [&] {
          const std::vector<Window> shown = windows_.mapped("Brisvane");
          found = shown.size() == 1 && windows_.width(shown[0]) >= kMainWindowMinWidth ? shown[0] : 0;
          return found != 0;
        },
        60s);
    return found;
  }
  std::string localIndexPath() const { return dataFolder() + "/local.bvt"; }

  XWindows windows_;
};

TEST_F(ProgramWindowTest, ASecondStartRaisesTheFirstWindowAndEnds) {
  RunningProgram first({}, dir_);
  ASSERT_TRUE(first.started());
  const Window window = waitForMainWindow();
  ASSERT_NE(window, 0u) << "the main window did not come, or the splash stayed";

  windows_.openCover();
  windows_.lower(window);
  ASSERT_FALSE(windows_.isTopmost(window));
  const platform::ChildRunResult second = run({});
  EXPECT_TRUE(second.succeeded()) << second.output;
  EXPECT_TRUE(testsupport::waitUntil([&] { return windows_.isTopmost(window); }, 20s));
  EXPECT_EQ(windows_.mapped("Brisvane").size(), 1u);
  EXPECT_FALSE(first.waitForEnd(0ms)) << "the first one ended";
}

TEST_F(ProgramWindowTest, StopEndsTheRunningOneWithItsLocalIndexSound) {
  std::string error;
  ASSERT_TRUE(IndexDatabase::create(localIndexPath(), IndexOrigin{}, Int64Value(10), Int64Value(100), 10, 1000, 1000,
                                    &error))
      << error;
  RunningProgram running({}, dir_);
  ASSERT_TRUE(running.started());
  ASSERT_NE(waitForMainWindow(), 0u);

  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
  const std::optional<int> status = running.waitForEnd(10s);
  ASSERT_TRUE(status) << "-stop returned before the instance ended";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed instead of ending by itself";
  EXPECT_EQ(WEXITSTATUS(*status), 0);

  IndexDatabase index;
  ASSERT_TRUE(index.open(localIndexPath(), true, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
  EXPECT_EQ(index.checkIntegrity(nullptr, 3), 0);
  EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/index.old"));
}

// The session's end, Ctrl+C in the terminal and the terminal closed end it
// the way "-stop" does, never in the middle of writing its index.
TEST_F(ProgramWindowTest, AnEndSignalEndsTheRunningOneWithItsLocalIndexSound) {
  std::string error;
  ASSERT_TRUE(IndexDatabase::create(localIndexPath(), IndexOrigin{}, Int64Value(10), Int64Value(100), 10, 1000, 1000,
                                    &error))
      << error;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    RunningProgram running({}, dir_);
    ASSERT_TRUE(running.started());
    ASSERT_NE(waitForMainWindow(), 0u) << strsignal(signal);
    ::kill(running.pid(), signal);
    const std::optional<int> status = running.waitForEnd(60s);
    ASSERT_TRUE(status) << strsignal(signal) << ": the program did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << strsignal(signal) << ": ended by the signal, not by itself";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return windows_.mapped("Brisvane").empty(); }, 10s));
  }
  IndexDatabase index;
  ASSERT_TRUE(index.open(localIndexPath(), true, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
  EXPECT_EQ(index.checkIntegrity(nullptr, 3), 0);
  EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/index.old"));
}

TEST_F(ProgramWindowTest, ClosingTheWindowEndsTheProgramWithZero) {
  RunningProgram running({}, dir_);
  ASSERT_TRUE(running.started());
  const Window window = waitForMainWindow();
  ASSERT_NE(window, 0u);
  windows_.requestClose(window);
  const std::optional<int> status = running.waitForEnd(60s);
  ASSERT_TRUE(status) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// A FIFO, or a device, in the place of the files the program reads whole
// at start-up (its lists, its fixed settings, its registry store): nothing
// waits on them or reads them without end. The window comes, each is told
// of as a damaged file, and the end signal still ends the program.
TEST_F(ProgramWindowTest, SpecialFilesInPlaceOfItsFilesHoldNothingUp) {
  const std::vector<std::string> files = {dataFolder() + "/sourcelist.xml", dataFolder() + "/FixedPars.xml",
                                          dataFolder() + "/UserPars.xml",    dataFolder() + "/syncFiles.xml",
                                          dataFolder() + "/FixedSel.xml",    dataFolder() + "/ActiveFolders.xml",
                                          home_ + "/.config/brisvane/registry.xml"};
  std::filesystem::create_directories(home_ + "/.config/brisvane");
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "device");
    for (const std::string& file : files) {
      std::filesystem::remove(file);
      if (fifo) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
      else std::filesystem::create_symlink("/dev/zero", file);
    }
    RunningProgram running({}, dir_);
    ASSERT_TRUE(running.started());
    // The boxes that tell of the files are closed as they come.
    Window window = 0;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
          for (Window shown : windows_.mapped("Brisvane"))
            if (windows_.width(shown) < kMainWindowMinWidth) windows_.requestClose(shown);
            else window = shown;
          return window != 0;
        },
        60s))
        << "the program stayed at its start";
    ::kill(running.pid(), SIGTERM);
    const std::optional<int> status = running.waitForEnd(60s);
    ASSERT_TRUE(status) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(*status));
    // The special files were set aside, the list written anew.
    std::error_code ignored;
    EXPECT_TRUE(std::filesystem::is_regular_file(dataFolder() + "/sourcelist.xml", ignored));
  }
}

// An end signal while a box of the start waits for the user (a FIFO in the
// source list's place was set aside) ends the program: the box is closed
// and the window that comes after it ends as it would at any other time.
TEST_F(ProgramWindowTest, AnEndSignalWhileAStartBoxWaitsEndsTheProgram) {
  ASSERT_EQ(::mkfifo((dataFolder() + "/sourcelist.xml").c_str(), 0600), 0);
  RunningProgram running({}, dir_);
  ASSERT_TRUE(running.started());
  const auto setAside = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder()))
      if (entry.path().filename().string().rfind("sourcelist.xml.damaged-", 0) == 0) return true;
    return false;
  };
  // The box that tells of the FIFO comes with the set-aside file; the
  // signal may reach the program as it opens.
  ASSERT_TRUE(testsupport::waitUntil([&] { return setAside() && !windows_.mapped("Brisvane").empty(); }, 60s))
      << "the start did not come as far as the box";
  ::kill(running.pid(), SIGTERM);
  const std::optional<int> status = running.waitForEnd(60s);
  ASSERT_TRUE(status) << "SIGTERM did not end the program while its box waited";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal, not by itself";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(ProgramWindowTest, TheCdViewerRunsBesideTheInstalledProgram) {
  const std::string index = dir_ + "/cd/BVindex.bvt";
  std::filesystem::create_directories(dir_ + "/cd");
  std::string error;
  ASSERT_TRUE(IndexDatabase::create(index, IndexOrigin{}, Int64Value(10), Int64Value(100), 10, 1000, 1000, &error))
      << error;
  RunningProgram viewer({index}, dir_);
  ASSERT_TRUE(viewer.started());
  ASSERT_NE(waitForMainWindow(), 0u);

  // Another run mode, another instance: both windows show.
  RunningProgram installed({}, dir_);
  ASSERT_TRUE(installed.started());
  EXPECT_TRUE(testsupport::waitUntil(
      [&] {
        int mainWindows = 0;
        for (Window window : windows_.mapped("Brisvane")) mainWindows += windows_.width(window) >= kMainWindowMinWidth;
        return mainWindows == 2;
      },
      60s));
  EXPECT_FALSE(viewer.waitForEnd(0ms));
  EXPECT_FALSE(installed.waitForEnd(0ms));
}

}  // namespace
