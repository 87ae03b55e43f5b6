// A stick whose driver stops answering (a failing stick, a stuck USB hub)
// freezes nothing: with it plugged in, the program starts, finds a word of
// its local index, opens the results menu on it, and "-stop" ends it; a
// fixed selection on the stick holds nothing either. The stick is exFAT through
// exfat-fuse on a loop device marked removable, as a desktop mounts one;
// its driver is stopped with SIGSTOP, so each call on it waits for ever.
#include <filesystem>
#include <fstream>

#include "tests/app/desktop_fixture.h"
#include "tests/real_volumes.h"

namespace {

namespace fs = std::filesystem;

using realvolumes::DriverResumer;
using realvolumes::isStopped;

class HungMediumDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    if (!stick_.whyNot().empty()) GTEST_SKIP() << stick_.whyNot();
    const std::string why = stick_.mount(dir_ + "/media/ann/HUNG");
    if (!why.empty()) GTEST_SKIP() << why;
    std::ofstream(stick_.mountPoint() + "/photo.txt") << "a wombat on the stick\n";
    putIndexOfDocuments();
    // A fixed selection of a file on the stick: the window's tree of them is
    // filled at the start, the stick hanging.
    std::ofstream(dataFolder() + "/FixedSel.xml")
        << "<?xml version=\"1.0\"?>\n<FixedSelection Mod=\"-\" Ver=\"-\">\n<Folder Name=\"Fixed selections\">\n"
           "<File Name=\"photo.txt\">\n<Path>"
        << stick_.mountPoint() << "/photo.txt</Path>\n<External>N</External>\n</File>\n</Folder>\n</FixedSelection>\n";
  }
  void TearDown() override {
    resumer_.resume();
    DesktopProgramTest::TearDown();
  }

  // A local index of `docs_`, as a full build leaves it.
  void putIndexOfDocuments() {
    fs::create_directories(docs_);
    std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
    buildLocalIndexOf(docs_);
  }
  void stopTheDriver() {
    ASSERT_GT(stick_.driverPid(), 0);
    resumer_.stop(stick_.driverPid());
    ASSERT_TRUE(testdesktop::waitFor([&] { return isStopped(stick_.driverPid()); }, 60s)) << "the driver goes on";
  }

  const std::string docs_ = dir_ + "/docs";
  realvolumes::ExfatStick stick_{dir_, "HUNG"};
  // After the stick: it lets the driver go on before the stick is pulled.
  DriverResumer resumer_;
};

TEST_F(HungMediumDesktopTest, AStickThatStopsAnsweringFreezesNothing) {
  stopTheDriver();
  const auto started = std::chrono::steady_clock::now();
  // The window shows while the stick still hangs.
  startProgram();
  ASSERT_TRUE(main_);
  std::cerr << "The main window showed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms after the start, the stick hanging\n";
  ASSERT_TRUE(isStopped(stick_.driverPid()));
  ASSERT_TRUE(waitForKeys(*main_));

  // A word of the local index is found: the row's highlight shows.
  const ScreenRect grid{main_->rect.x + 330, main_->rect.y + 70, main_->rect.width - 350, 200};
  view_.click(main_->rect.x + 140, main_->rect.y + 130);
  view_.type("festival");
  view_.pressKey("Return");
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s))
      << "the local word was not found";

  // The results menu opens on the row: its Send To part, which lists the
  // sticks, passes over the one that hangs.
  view_.click(grid.x + 100, grid.y + 15, 3);
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 60s))
      << "the results menu did not open";
  view_.pressKey("Escape");
  ASSERT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));

  // "-stop" ends the program, the stick still hanging.
  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
  const std::optional<int> status = program_->waitForEnd(60s);
  ASSERT_TRUE(status) << "-stop did not end the program";
  EXPECT_TRUE(isStopped(stick_.driverPid()));
}

}  // namespace
