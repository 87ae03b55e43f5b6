// The program's short sounds are opened on a worker: a sound on a medium
// that hangs never holds the window, and one whose medium has not answered
// in time is given up and told.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/warning_box.h"
#include "kit/media_file_opening.h"
#include "kit/media_preview_player.h"
#include "kit/sound_playback.h"
#include "kit/warning_dlg.h"
#include "platform/medium_probe.h"
#include "tests/kit/gui_test_support.h"
#include "tests/kit/test_wave.h"
#include "tests/worker_gate.h"

namespace {

using std::chrono::steady_clock;

class SoundPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "sound-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    sound_ = pattern + "/bell.wav";
    testwave::writeWav(sound_);
    installWarningBox([this](const WarningRequest& request, bool*) {
      told_ = request.firstLine.value_or("") + " " + request.secondLine.value_or("");
      return IDOK;
    });
    // The medium holds each open until the test lets it go.
    setMediaFileOpener([gate = gate_, returned = returned_, stopSeen = stopSeen_](
                           const std::string& path, const std::atomic<bool>* stop) {
      gate->holdHere(std::chrono::minutes(1));
      *stopSeen = stop && stop->load();
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      *returned = true;
      return fd;
    });
  }
  void TearDown() override {
    gate_->release();
    setMediaFileOpener({});
    installWarningDialogs();  // the kit's own boxes again
    stopSounds();
  }

  std::string sound_;
  std::optional<std::string> told_;
  std::shared_ptr<testsupport::WorkerGate> gate_ = std::make_shared<testsupport::WorkerGate>();
  std::shared_ptr<std::atomic<bool>> returned_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> stopSeen_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(SoundPlaybackTest, ASoundHeldByItsMediumHoldsNoWindowAndIsGivenUpAndTold) {
  const auto asked = steady_clock::now();
  playSound(sound_);
  // Back here while the open is held: the window goes on.
  ASSERT_TRUE(pumpUntil([&] { return gate_->reached(); })) << "the sound was not opened on a worker";
  EXPECT_FALSE(*returned_);
  ASSERT_TRUE(pumpUntil([&] { return told_.has_value(); }, 30000));
  EXPECT_GE(steady_clock::now() - asked, platform::kMediumAnswerLimit);
  EXPECT_NE(told_->find(sound_), std::string::npos) << *told_;
  EXPECT_NE(told_->find("does not answer"), std::string::npos) << *told_;
  EXPECT_EQ(soundPlayback(), nullptr);

  // The medium answers late: its file is closed, not played.
  gate_->release();
  ASSERT_TRUE(pumpUntil([&] { return returned_->load(); }));
  EXPECT_TRUE(*stopSeen_) << "the copy was not called off";
  EXPECT_EQ(soundPlayback(), nullptr);
}

TEST_F(SoundPlaybackTest, ASoundOpenedInTimePlays) {
  gate_->release();
  playSound(sound_);
  EXPECT_TRUE(pumpUntil([&] {
    const MediaPreviewPlayer* player = soundPlayback();
    return player && player->path() == sound_ && player->isReady() && player->isPlaying();
  }));
  EXPECT_FALSE(told_.has_value());
}

}  // namespace
