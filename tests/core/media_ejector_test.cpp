/*
 * Tests SystemMediaEjector against FakeUdisks, a disk service on a private bus. A root is matched
 * to the block device mounted there, its file system is unmounted and then its drive ejected;
 * busy, silent, absent and simulated cases each end with their own EjectOutcome. Hooks passed to
 * the constructor take over the CD tray and name the only CD drive, so those paths run without
 * hardware. The last test covers ejectMedia, which goes through whatever ejector setMediaEjector
 * installed.
 */
#include "core/media_ejector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/volumes.h"
#include "tests/core/fake_udisks.h"
#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;

class EjectTest : public ::testing::Test {
 protected:
  // Unset so a volume list in the environment cannot mark the test roots as simulated; only
  // ASimulatedVolumeIsNeverEjected sets it.
  void SetUp() override { env_.set("BRISVANE_VOLUMES", std::nullopt); }

  // The stick to eject, and a second one that must be left alone.
  std::vector<FakeUdisks::Disk> twoSticks() const {
    // Each Disk is block object path, drive object path, device and mount point; the other stick
    // comes first, so matching must look past the first entry.
    return {{"/org/freedesktop/UDisks2/block_devices/sdc1", "/org/freedesktop/UDisks2/drives/Other", "/dev/sdc1",
             dir_ + "/media/OTHER"},
            {"/org/freedesktop/UDisks2/block_devices/sdb1", "/org/freedesktop/UDisks2/drives/Stick", "/dev/sdb1",
             dir_ + "/media/STICK"}};
  }
  // The default of 30 s leaves room on a slow machine; the test of a service that never answers
  // passes a short timeout.
  SystemMediaEjector ejectorOnFakeBus(std::chrono::milliseconds actionTimeout = 30s) {
    platform::UdisksOptions options;
    options.busAddress = udisks_.address();
    options.actionTimeout = actionTimeout;
    return SystemMediaEjector(options);
  }

  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  testsupport::EnvironmentOverride env_;
  FakeUdisks udisks_;
};

TEST_F(EjectTest, UnmountsTheFileSystemAtTheRootThenEjectsItsDrive) {
  udisks_.start(twoSticks());
  // The root ends with a slash and the mount point does not; they are still expected to match.
  EjectResult result = ejectorOnFakeBus().eject(true, dir_ + "/media/STICK/");
  EXPECT_EQ(result.outcome, EjectOutcome::ejected) << result.reason;
  EXPECT_TRUE(result.done());
  // Exactly two calls, the unmount of sdb1 before the eject of its drive, and none for the other
  // stick.
  EXPECT_EQ(udisks_.calls(), (std::vector<std::string>{"/org/freedesktop/UDisks2/block_devices/sdb1 Filesystem.Unmount",
                                                       "/org/freedesktop/UDisks2/drives/Stick Drive.Eject"}));
}

TEST_F(EjectTest, NothingIsDoneWithARootTheServiceDoesNotHold) {
  udisks_.start(twoSticks());
  // STI is only a prefix of the STICK mount point and matches nothing, so no call reaches the
  // service.
  EXPECT_EQ(ejectorOnFakeBus().eject(true, dir_ + "/media/STI/").outcome, EjectOutcome::notFound);
  EXPECT_TRUE(udisks_.calls().empty());
}

TEST_F(EjectTest, ABusyUnmountGivesItsReasonAndNoEject) {
  udisks_.busy = true;
  udisks_.start(twoSticks());
  const EjectResult result = ejectorOnFakeBus().eject(true, dir_ + "/media/STICK/");
  EXPECT_EQ(result.outcome, EjectOutcome::busy);
  EXPECT_FALSE(result.done());
  // The service's error text is passed on unchanged as the reason.
  EXPECT_EQ(result.reason, "Error unmounting /dev/sdb1: target is busy");
  EXPECT_EQ(udisks_.calls(),
            (std::vector<std::string>{"/org/freedesktop/UDisks2/block_devices/sdb1 Filesystem.Unmount"}));
}

TEST_F(EjectTest, AServiceThatDoesNotAnswerIsGivenUpInTime) {
  udisks_.unanswered = true;
  udisks_.start(twoSticks());
  const auto begin = std::chrono::steady_clock::now();
  // With 300 ms per action the run must end well under five seconds.
  const EjectResult result = ejectorOnFakeBus(300ms).eject(true, dir_ + "/media/STICK/");
  EXPECT_EQ(result.outcome, EjectOutcome::timedOut) << result.reason;
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_EQ(udisks_.calls().size(), 1u);  // no eject after an unmount that did not end
}

TEST_F(EjectTest, WithoutTheDiskServiceItSaysItCannot) {
  const EjectResult result = ejectorOnFakeBus().eject(true, dir_ + "/media/STICK/");  // nobody on the bus
  EXPECT_EQ(result.outcome, EjectOutcome::noService) << result.reason;
  platform::UdisksOptions nowhere;
  // An address whose socket does not exist gives the same outcome as a bus without the service.
  nowhere.busAddress = "unix:path=" + dir_ + "/no-bus";
  EXPECT_EQ(SystemMediaEjector(nowhere).eject(true, dir_ + "/media/STICK/").outcome, EjectOutcome::noService);
}

TEST_F(EjectTest, ASimulatedVolumeIsNeverEjected) {
  // The volume list names the stick's mount point, so the expected outcome is simulated with or
  // without a medium, and the service receives no call.
  std::ofstream(dir_ + "/volumes") << dir_ << "/media/STICK\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
  env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
  udisks_.start(twoSticks());
  for (bool mediaPresent : {true, false})
    EXPECT_EQ(ejectorOnFakeBus().eject(mediaPresent, dir_ + "/media/STICK/").outcome, EjectOutcome::simulated);
  EXPECT_TRUE(udisks_.calls().empty());
}

TEST_F(EjectTest, ACdDriveThatLostItsDiscKeepsItsDeviceForTheTray) {
  udisks_.start({{"/org/freedesktop/UDisks2/block_devices/sr0", "/org/freedesktop/UDisks2/drives/DVD", "/dev/sr0",
                  dir_ + "/media/DISC"}});
  std::vector<std::string> trays;
  platform::UdisksOptions options;
  options.busAddress = udisks_.address();
  // The tray hook records the device it receives and answers trayClosed.
  SystemMediaEjector ejector(options, [&](const std::string& device) {
    trays.push_back(device);
    return EjectResult{EjectOutcome::trayClosed, {}};
  });
  // With the disc present the service path is used and the hook is not called.
  EXPECT_EQ(ejector.eject(true, dir_ + "/media/DISC/").outcome, EjectOutcome::ejected);
  // Without a medium, the same root is expected to hand /dev/sr0 to the tray hook, exactly once.
  EXPECT_EQ(ejector.eject(false, dir_ + "/media/DISC/").outcome, EjectOutcome::trayClosed);
  EXPECT_EQ(trays, std::vector<std::string>{"/dev/sr0"});
}

// A folder of this machine mounted from a disk that is no CD drive; "" when
// none is.
std::string mountedFromADisk() {
  // This process's mount table, to find a real disk mount to use as a root.
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  for (const platform::MountEntry& entry : platform::parseMountInfo(text.str()))
    if (entry.device.starts_with("/dev/") && !entry.device.starts_with("/dev/sr")) return entry.mountPoint;
  return {};
}

TEST_F(EjectTest, OnlyARootWithoutADiskMovesTheTrayOfTheOnlyCdDrive) {
  const std::string disk = mountedFromADisk();
  if (disk.empty()) GTEST_SKIP() << "no folder here is mounted from a disk";
  std::vector<std::string> trays;
  // Empty options, a tray hook that records and answers trayOpened, and a hook that names /dev/sr0
  // as the only CD drive.
  SystemMediaEjector ejector(
      {},
      [&](const std::string& device) {
        trays.push_back(device);
        return EjectResult{EjectOutcome::trayOpened, {}};
      },
      [] { return std::string("/dev/sr0"); });
  // A stick without a readable medium: no tray of a CD drive elsewhere.
  EXPECT_EQ(ejector.eject(false, disk == "/" ? "/" : disk + "/").outcome, EjectOutcome::notFound);
  EXPECT_TRUE(trays.empty());
  // The root of a CD drive whose disc went: nothing is mounted there now.
  EXPECT_EQ(ejector.eject(false, dir_ + "/media/DISC/").outcome, EjectOutcome::trayOpened);
  EXPECT_EQ(trays, std::vector<std::string>{"/dev/sr0"});
}

// A stand-in ejector: what the dialogs' tests put in place.
struct RecordingEjector : MediaEjector {
  // Records each request as "medium" or "tray" followed by the root, and always reports ejected.
  EjectResult eject(bool mediaPresent, const std::string& root) override {
    asked.push_back((mediaPresent ? "medium " : "tray ") + root);
    return {EjectOutcome::ejected, {}};
  }
  std::vector<std::string> asked;
};

TEST_F(EjectTest, EjectMediaGoesThroughTheEjectorInPlace) {
  auto recording = std::make_shared<RecordingEjector>();
  setMediaEjector(recording);
  EXPECT_TRUE(ejectMedia(true, "/media/STICK/").done());
  // A null root is expected to give notFound without reaching the ejector: asked holds only the
  // first request.
  EXPECT_EQ(ejectMedia(false, nullptr).outcome, EjectOutcome::notFound);
  setMediaEjector(nullptr);
  EXPECT_EQ(recording->asked, std::vector<std::string>{"medium /media/STICK/"});
  // After setMediaEjector(nullptr) the current ejector is no longer the recording one.
  EXPECT_NE(mediaEjector(), recording);
}

}  // namespace
