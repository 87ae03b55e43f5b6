#include "platform/medium_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/real_volumes.h"
#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;
using platform::probeMedium;

// Long enough for a look that answers on a busy machine.
constexpr auto kAnswering = 60s;

// Waits until `done` holds, without a fixed time: the bound only ends a
// test that would otherwise wait for ever.
template <class Done>
bool waitUntil(Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

// A medium whose driver hangs until the test lets it go: each look at it
// waits at the gate. Let go at the latest when the test ends, and waited for
// until its medium answers again, so no look outlives the test.
class HangingMedium {
 public:
  explicit HangingMedium(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}
  ~HangingMedium() {
    answerAgain();
    waitUntil([&] { return platform::mediumAnswers(mountPoint_); });
  }
  // A look that hangs until the medium answers again, then gives `value`.
  auto look(int value) {
    return [gate = gate_, looks = looks_, value] {
      ++*looks;
      gate->holdHere(std::chrono::hours(1));
      return value;
    };
  }
  void answerAgain() { gate_->release(); }
  int looks() const { return *looks_; }
  const std::string& mountPoint() const { return mountPoint_; }

 private:
  std::string mountPoint_;
  std::shared_ptr<testsupport::WorkerGate> gate_ = std::make_shared<testsupport::WorkerGate>();
  std::shared_ptr<std::atomic<int>> looks_ = std::make_shared<std::atomic<int>>(0);
};

TEST(MediumProbe, AnAnsweringMediumGivesTheLooksAnswer) {
  EXPECT_EQ(probeMedium("/media/u/ANSWERS", [] { return std::string("label"); }, kAnswering), "label");
  EXPECT_TRUE(platform::mediumAnswers("/media/u/ANSWERS"));
}

// Past the limit the medium counts as not answering: later looks give
// nothing at once and start no worker, until the look that hung comes back.
TEST(MediumProbe, AHangingMediumCountsAsNotAnsweringUntilItAnswers) {
  HangingMedium stick("/media/u/HANGS");
  EXPECT_EQ(probeMedium(stick.mountPoint(), stick.look(1), 10ms), std::nullopt);
  EXPECT_FALSE(platform::mediumAnswers(stick.mountPoint()));
  ASSERT_TRUE(waitUntil([&] { return stick.looks() == 1; }));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(probeMedium(stick.mountPoint(), stick.look(2), kAnswering), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kAnswering / 2) << "waited on a hung medium";
  EXPECT_EQ(stick.looks(), 1) << "a second worker was sent to the hung medium";

  // Another medium goes on meanwhile.
  EXPECT_EQ(probeMedium("/media/u/OTHER", [] { return 7; }, kAnswering), 7);

  stick.answerAgain();
  ASSERT_TRUE(waitUntil([&] { return platform::mediumAnswers(stick.mountPoint()); }));
  EXPECT_EQ(probeMedium(stick.mountPoint(), stick.look(3), kAnswering), 3);
}

// A look that ends after its caller gave up writes into nothing of the
// caller's (it owns its answer); the medium answers again.
TEST(MediumProbe, ALateAnswerIsDroppedSafely) {
  HangingMedium stick("/media/u/LATE");
  {
    const auto answer = probeMedium(stick.mountPoint(), [look = stick.look(0)] { return std::string(4096, 'x') + std::to_string(look()); }, 10ms);
    EXPECT_FALSE(answer);
  }
  stick.answerAgain();
  EXPECT_TRUE(waitUntil([&] { return platform::mediumAnswers(stick.mountPoint()); }));
}

TEST(MediumProbe, OnlyVolumesThatCanHangAreLookedAtThroughAWorker) {
  struct Case {
    uint32_t driveType;
    const char* fsType;
    bool mayHang;
  };
  const Case cases[] = {
      {platform::kDriveFixed, "ext4", false},        {platform::kDriveRamDisk, "tmpfs", false},
      {platform::kDriveRemovable, "vfat", true},     {platform::kDriveRemovable, "fuseblk", true},
      {platform::kDriveCdRom, "iso9660", true},      {platform::kDriveRemote, "nfs4", true},
      {platform::kDriveFixed, "fuse.sshfs", true},   {platform::kDriveFixed, "fuse.bindfs", true},
      {platform::kDriveUnknown, "", true},
  };
  for (const Case& c : cases) {
    platform::VolumeInfo volume;
    volume.driveType = c.driveType;
    volume.fsType = c.fsType;
    EXPECT_EQ(platform::mayHang(volume), c.mayHang) << c.fsType;
  }
}

// A path on a simulated stick goes through the worker and its limit; a
// path on no removable volume is looked at directly.
TEST(MediumProbe, APathIsLookedAtByItsVolume) {
  testsupport::TempFolder dir;
  std::ofstream(dir / "volumes") << dir.path() << "/STICK\tremovable\tSTICK\t1A2B3C4D\tvfat\n"
                                 << dir.path() << "/DISK\tfixed\tDISK\t0\text4\n";
  testsupport::EnvironmentOverride env;
  env.set("BRISVANE_VOLUMES", dir / "volumes");
  HangingMedium stick(dir / "STICK");
  EXPECT_EQ(platform::probePath(dir / "STICK/docs/a.txt", stick.look(1), 10ms), std::nullopt);
  EXPECT_FALSE(platform::mediumAnswers(dir / "STICK"));
  const std::thread::id caller = std::this_thread::get_id();
  EXPECT_EQ(platform::probePath(dir / "DISK/a.txt", [caller] { return std::this_thread::get_id() == caller; }), true)
      << "a fixed disk was looked at through a worker";
}

TEST(MediumProbe, AStickWhoseDriverStoppedDoesNotAnswerThoughItsFolderWasJustLookedAt) {
  testsupport::TempFolder dir;
  const std::string root = dir / "stick";
  std::filesystem::create_directories(root);
  realvolumes::FuseVolume stick(realvolumes::FuseVolume::Kind::Fat, dir.path(), root);
  if (!stick.whyNot().empty()) GTEST_SKIP() << stick.whyNot();
  const auto exists = [root] {
    struct stat info {};
    return ::stat(root.c_str(), &info) == 0;
  };
  // A file manager has just shown the stick: the kernel keeps its root's
  // attributes for a while and gives them without asking the driver.
  ASSERT_TRUE(exists());
  realvolumes::DriverResumer resumer;
  resumer.stop(stick.driverPid());
  ASSERT_TRUE(waitUntil([&] { return realvolumes::isStopped(stick.driverPid()); }));
  EXPECT_EQ(platform::probePath(root, exists), std::nullopt);
  EXPECT_FALSE(platform::mediumAnswers(root));
  resumer.resume();
  EXPECT_TRUE(waitUntil([&] { return platform::mediumAnswers(root); }));
  EXPECT_EQ(platform::probePath(root, exists, kAnswering), true);
}

}  // namespace
