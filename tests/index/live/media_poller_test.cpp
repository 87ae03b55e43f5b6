#include "index/live/media_poller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/data_source_list.h"
#include "core/registered_messages.h"
#include "core/volume_id.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/message_recorder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr platform::WindowHandle kWizard = 0x4242;

class Poller : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    registerProgramMessages();
    ASSERT_TRUE(startInstalled());
    fs::create_directories(cd_);
    fs::create_directories(cd2_);
  }
  void TearDown() override {
    poller_.end();
    AppStart::TearDown();
  }

  // The simulated volumes: the USB stick always, and the given discs.
  void insert(const std::vector<std::string>& discs) {
    std::ofstream volumes(dir_ + "/volumes");
    volumes << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
    for (const std::string& disc : discs)
      volumes << disc << "\tcdrom\tDISC\t" << (disc == cd_ ? "0BAD-F00D" : "1234-5678") << "\tiso9660\n";
  }
  // Messages to the wizard so far.
  size_t posted() {
    size_t count = 0;
    for (const auto& message : messages_.of(UWM_MEDIA_CHANGED)) count += message.window == kWizard;
    return count;
  }
  bool waitForPosted(size_t count) { return messages_.waitFor(UWM_MEDIA_CHANGED, count, 30s); }
  // No further message within a few polls.
  bool staysQuiet(size_t count) {
    std::this_thread::sleep_for(700ms);
    return posted() == count;
  }

  const std::string cd_ = dir_ + "/cdrom";
  const std::string cd2_ = dir_ + "/cdrom2";
  MessageRecorder messages_;
  MediaPoller poller_;
};

TEST_F(Poller, ReportsADiscArrivingAndLeaving) {
  insert({cd_});
  poller_.start(kWizard, UWM_MEDIA_CHANGED, cd_);
  EXPECT_TRUE(staysQuiet(0));  // idle until resumed
  poller_.control().resume(true);
  ASSERT_TRUE(waitForPosted(1));
  EXPECT_TRUE(poller_.isMediaPresent());
  EXPECT_TRUE(staysQuiet(1));

  insert({});  // the disc leaves
  ASSERT_TRUE(waitForPosted(2));
  insert({cd_});  // and comes back
  ASSERT_TRUE(waitForPosted(3));
  insert({cd_, cd2_});  // a disc in another drive
  ASSERT_TRUE(waitForPosted(4));
  EXPECT_TRUE(staysQuiet(4));
  const auto message = messages_.of(UWM_MEDIA_CHANGED).back();
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(message.lParam, 0);
}

TEST_F(Poller, AStickComingAndGoingIsPostedAtOnce) {
  insert({});
  poller_.start(kWizard, UWM_MEDIA_CHANGED, stick_);
  poller_.control().resume(true);
  ASSERT_TRUE(waitForPosted(1));
  EXPECT_TRUE(poller_.isMediaPresent());
  EXPECT_TRUE(staysQuiet(1));
  // The stick removed, then mounted again: each a message, in the same work
  // phase.
  std::ofstream(dir_ + "/volumes") << "";
  ASSERT_TRUE(waitForPosted(2));
  insert({});
  ASSERT_TRUE(waitForPosted(3));
  EXPECT_TRUE(staysQuiet(3));
}

TEST_F(Poller, AStickThatCouldNotBeReadIsPostedOnceItCan) {
  insert({});
  fs::rename(stick_, stick_ + ".away");  // its root cannot be opened: as a stick that does not answer
  poller_.start(kWizard, UWM_MEDIA_CHANGED, stick_);
  poller_.control().resume(true);
  ASSERT_TRUE(waitForPosted(1));
  EXPECT_FALSE(poller_.isMediaPresent());
  fs::rename(stick_ + ".away", stick_);  // it answers again
  ASSERT_TRUE(waitForPosted(2));
  EXPECT_TRUE(poller_.isMediaPresent());
}

TEST_F(Poller, FindsTheExternalSourceOfTheDiscInTheChosenDrive) {
  insert({cd_, cd2_});
  const std::string key = getDataFolder() + "/ext{1}";
  std::ofstream(key + ".bvt") << "x";
  const std::string id = getVolumeId(cd_);
  ASSERT_FALSE(id.empty());
  {
    DataSourceList list;
    list.load(std::nullopt, std::nullopt, false);
    list.RemoveAll();
    list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, key, "Disc", id, ".*", "/", ""));
    ASSERT_TRUE(list.save());
  }
  poller_.start(kWizard, UWM_MEDIA_CHANGED, cd_);
  poller_.control().resume(true);
  ASSERT_TRUE(waitForPosted(1));
  EXPECT_TRUE(poller_.isSourceFound());
  EXPECT_EQ(poller_.getSourceKey(), key);
  EXPECT_EQ(poller_.getSourceId(), id);

  // Another disc, not in the list: a new work phase clears the finding.
  poller_.changeDrive(kWizard, UWM_MEDIA_CHANGED, cd2_);
  ASSERT_TRUE(waitForPosted(2));
  EXPECT_TRUE(poller_.isMediaPresent());
  EXPECT_FALSE(poller_.isSourceFound());
}

TEST_F(Poller, AStopEndsTheThreadOnlyWithAPause) {
  insert({cd_});
  poller_.start(kWizard, UWM_MEDIA_CHANGED, cd_);
  poller_.control().resume(true);
  ASSERT_TRUE(waitForPosted(1));
  poller_.control().stop(false);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(poller_.control().isRunning());
  EXPECT_TRUE(poller_.control().isBusy());
  poller_.control().pause(true);
  poller_.control().stop(true);
  EXPECT_FALSE(poller_.control().isRunning());
  EXPECT_TRUE(poller_.getSourceKey().empty());
}

TEST_F(Poller, ChangingTheDriveWhileItPollsIsSafe) {
  insert({cd_, cd2_});
  poller_.start(kWizard, UWM_MEDIA_CHANGED, cd_);
  poller_.control().resume(true);
  for (int i = 0; i < 10; ++i) {
    poller_.changeDrive(kWizard, UWM_MEDIA_CHANGED, i % 2 ? cd_ : cd2_ + std::string(100, '/'));
    (void)poller_.getSourceKey();
  }
  const size_t before = posted();
  poller_.changeDrive(kWizard, UWM_MEDIA_CHANGED, cd2_);
  EXPECT_TRUE(waitForPosted(before + 1));
  poller_.end();
  EXPECT_FALSE(poller_.control().isRunning());
}

TEST_F(Poller, ItsOwnerNeverWaitsOutAPollInterval) {
  insert({cd_, cd2_});
  // A long interval, so that waiting it out can never pass for a call that
  // took long on a busy machine.
  constexpr auto interval = 4s;
  MediaPoller poller(interval);
  poller.start(kWizard, UWM_MEDIA_CHANGED, cd_);
  poller.control().resume(true);
  ASSERT_TRUE(waitForPosted(1));
  // Each call comes just after a poll, when the thread has its whole
  // interval still to sleep.
  const auto timed = [](const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_LT(timed([&] { poller.changeDrive(kWizard, UWM_MEDIA_CHANGED, cd2_); }), interval / 2);
  ASSERT_TRUE(waitForPosted(2));
  EXPECT_TRUE(poller.isMediaPresent());
  EXPECT_FALSE(poller.isSourceFound());
  EXPECT_LT(timed([&] { poller.control().pause(true); }), interval / 2);
  EXPECT_FALSE(poller.control().isBusy());
}

}  // namespace
