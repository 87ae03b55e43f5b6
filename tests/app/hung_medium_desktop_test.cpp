// A stick whose driver stops answering (a failing stick, a stuck USB hub)
// freezes nothing: with it plugged in, the program starts, finds a word of
// its local index, opens the results menu on it, and "-stop" ends it; a
// fixed selection on the stick holds nothing either. The stick is exFAT through
// exfat-fuse on a loop device marked removable, as a desktop mounts one;
// its driver is stopped with SIGSTOP, so each call on it waits for ever.
// A FUSE folder (a network share) that is one of the local sources and stops
// answering holds the start no more than a stick does.
#include <filesystem>
#include <fstream>

#include "tests/app/desktop_fixture.h"
#include "tests/real_volumes.h"

namespace {

namespace fs = std::filesystem;

using realvolumes::DriverResumer;
using realvolumes::isStopped;

// The program beside a volume whose FUSE driver is stopped.
class HungVolumeDesktopTest : public DesktopProgramTest {
 protected:
  void TearDown() override {
    resumer_.resume();
    DesktopProgramTest::TearDown();
  }
  // Stops the driver and waits until it is stopped.
  void stopDriver(pid_t driver) {
    ASSERT_GT(driver, 0);
    resumer_.stop(driver);
    ASSERT_TRUE(testdesktop::waitFor([&] { return isStopped(driver); }, 60s)) << "the driver goes on";
  }
  // Searches `word` in the main window: whether a row's highlight shows.
  bool searchFindsRows(const std::string& word) {
    const ScreenRect grid{main_->rect.x + 330, main_->rect.y + 70, main_->rect.width - 350, 200};
    view_.click(main_->rect.x + 140, main_->rect.y + 130);
    view_.type(word);
    view_.pressKey("Return");
    return testdesktop::waitFor([&] { return view_.countPixels(grid, 255, 255, 136, 8) >= 20; }, 60s);
  }
  // "-stop" ends the program.
  void expectStopEnds() {
    const platform::ChildRunResult stop = run({"-stop"});
    EXPECT_TRUE(stop.succeeded()) << stop.output;
    EXPECT_TRUE(program_->waitForEnd(60s)) << "-stop did not end the program";
  }

  const std::string docs_ = dir_ + "/docs";
  // Lets the drivers go on in TearDown, before the volumes are unmounted.
  DriverResumer resumer_;
};

class HungMediumDesktopTest : public HungVolumeDesktopTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    leaveLeaksUncheckedAtTheEnd();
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
  // A local index of `docs_`, as a full build leaves it.
  void putIndexOfDocuments() {
    fs::create_directories(docs_);
    std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
    buildLocalIndexOf(docs_);
  }
  void stopTheDriver() { stopDriver(stick_.driverPid()); }

  realvolumes::ExfatStick stick_{dir_, "HUNG"};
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
  EXPECT_TRUE(searchFindsRows("festival")) << "the local word was not found";

  // The results menu opens on the row: its Send To part, which lists the
  // sticks, passes over the one that hangs.
  view_.click(main_->rect.x + 430, main_->rect.y + 85, 3);
  EXPECT_TRUE(testdesktop::waitFor([&] { return view_.openMenu().has_value(); }, 60s))
      << "the results menu did not open";
  view_.pressKey("Escape");
  ASSERT_TRUE(testdesktop::waitFor([&] { return !view_.openMenu().has_value(); }, 60s));

  // "-stop" ends the program, the stick still hanging.
  expectStopEnds();
  EXPECT_TRUE(isStopped(stick_.driverPid()));
}

// A share as a FUSE folder (fusefat), one of the two local sources beside
// `docs_`, indexed while it answered.
class HungShareDesktopTest : public HungVolumeDesktopTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    leaveLeaksUncheckedAtTheEnd();
    fs::create_directories(share_);
    share_volume_.emplace(realvolumes::FuseVolume::Kind::Fat, dir_, share_);
    if (!share_volume_->whyNot().empty()) GTEST_SKIP() << share_volume_->whyNot();
    std::ofstream(share_ + "/report.txt") << "the quokka report\n";
    fs::create_directories(docs_);
    std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
    buildLocalIndexOf(std::vector<std::string>{docs_, share_});
  }

  const std::string share_ = dir_ + "/share";
  std::optional<realvolumes::FuseVolume> share_volume_;
};

TEST_F(HungShareDesktopTest, AShareThatStopsAnsweringHoldsNotTheStart) {
  stopDriver(share_volume_->driverPid());
  startProgram();
  ASSERT_TRUE(main_);
  ASSERT_TRUE(waitForKeys(*main_));
  EXPECT_TRUE(searchFindsRows("festival")) << "the word of the other folder was not found";
  expectStopEnds();
  EXPECT_TRUE(isStopped(share_volume_->driverPid()));
}

}  // namespace
