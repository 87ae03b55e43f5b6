/*
 * Drives the CD tray toggle against a scripted drive that answers statuses in turn and logs each
 * open and close, checking the outcome and the actions for each kind of drive. The device-path
 * overload is then checked for paths that are missing, empty, or not a CD drive.
 */
#include "platform/cd_tray.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::EjectOutcome;
using platform::TrayStatus;

// A drive that answers the statuses it is given in turn (the last one for
// ever) and records what was done to it.
class ScriptedDrive : public platform::CdTrayDrive {
 public:
  ScriptedDrive(std::deque<TrayStatus> statuses, int closeError, int openError)
      : statuses_(std::move(statuses)), closeError_(closeError), openError_(openError) {}
  TrayStatus status() override {
    // The front status is popped only while more remain, so the last one repeats for every later
    // poll.
    const TrayStatus now = statuses_.front();
    if (statuses_.size() > 1) statuses_.pop_front();
    return now;
  }
  // Both tray calls log their name before returning the scripted error number, where 0 stands for
  // success.
  int closeTray() override {
    done.push_back("close");
    return closeError_;
  }
  int openTray() override {
    done.push_back("open");
    return openError_;
  }
  std::vector<std::string> done;

 private:
  std::deque<TrayStatus> statuses_;
  int closeError_, openError_;
};

TEST(CdTray, TheButtonOpensOrClosesTheTrayByWhatTheDriveSays) {
  const struct {
    const char* what;
    std::deque<TrayStatus> statuses;
    int closeError, openError;
    EjectOutcome outcome;
    std::vector<std::string> done;
  } cases[] = {
      {"closed with a disc", {TrayStatus::discOk}, 0, 0, EjectOutcome::trayClosed, {}},
      {"closed and empty", {TrayStatus::noDisc}, 0, 0, EjectOutcome::trayOpened, {"open"}},
      {"open, a disc found once ready",
       {TrayStatus::trayOpen, TrayStatus::notReady, TrayStatus::notReady, TrayStatus::discOk}, 0, 0,
       EjectOutcome::trayClosed, {"close"}},
      {"open and empty: opens again", {TrayStatus::trayOpen, TrayStatus::notReady, TrayStatus::noDisc}, 0, 0,
       EjectOutcome::trayOpened, {"close", "open"}},
      {"never ready", {TrayStatus::trayOpen, TrayStatus::notReady}, 0, 0, EjectOutcome::timedOut, {"close"}},
      {"close refused", {TrayStatus::trayOpen}, EIO, 0, EjectOutcome::refused, {"close"}},
      {"open refused", {TrayStatus::noDisc}, 0, EBUSY, EjectOutcome::refused, {"open"}},
  };
  for (const auto& c : cases) {
    ScriptedDrive drive(c.statuses, c.closeError, c.openError);
    const platform::EjectResult result = platform::toggleCdTray(drive, 50ms, 1ms);
    EXPECT_EQ(result.outcome, c.outcome) << c.what;
    EXPECT_EQ(drive.done, c.done) << c.what;
    // At most one error is set per case; when one is, the result's reason must be its strerror
    // text.
    const int error = c.closeError ? c.closeError : c.openError;
    if (error) {
      EXPECT_EQ(result.reason, std::strerror(error)) << c.what;
    }
  }
}

TEST(CdTray, ADeviceThatCannotBeOpenedIsNotFound) {
  EXPECT_EQ(platform::toggleCdTray("/dev/no-such-drive").outcome, EjectOutcome::notFound);
  EXPECT_EQ(platform::toggleCdTray("").outcome, EjectOutcome::notFound);
  // /dev/null opens but answers no tray request, so it counts as refused rather than not found.
  EXPECT_EQ(platform::toggleCdTray("/dev/null").outcome, EjectOutcome::refused);  // no CD drive
}

}  // namespace
