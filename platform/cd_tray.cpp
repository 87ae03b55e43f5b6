/*
 * Toggles a CD drive's tray through the Linux cdrom ioctls. toggleCdTray decides on a CdTrayDrive,
 * so it can run against any drive; DeviceTray adapts an open device file and closes it when it
 * ends. A drive holding a disc is reported closed with no action, an open tray is closed and
 * waited for, and any other status opens the tray. onlyCdDrive names the sr device under
 * /sys/block when there is exactly one.
 */
#include "platform/cd_tray.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace platform {
namespace {

EjectResult refusal(int error) { return {EjectOutcome::refused, std::strerror(error)}; }

EjectResult openTray(CdTrayDrive& drive) {
  if (const int error = drive.openTray()) return refusal(error);
  return {EjectOutcome::trayOpened, {}};
}

// A drive reached through its device file.
class DeviceTray : public CdTrayDrive {
 public:
  explicit DeviceTray(int fd) : fd_(fd) {}
  ~DeviceTray() override { ::close(fd_); }
  DeviceTray(const DeviceTray&) = delete;
  DeviceTray& operator=(const DeviceTray&) = delete;

  TrayStatus status() override {
    // A failing ioctl returns -1 and falls to unknown, which leads toggleCdTray to open the tray.
    switch (::ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
      case CDS_NO_DISC: return TrayStatus::noDisc;
      case CDS_TRAY_OPEN: return TrayStatus::trayOpen;
      case CDS_DRIVE_NOT_READY: return TrayStatus::notReady;
      case CDS_DISC_OK: return TrayStatus::discOk;
      default: return TrayStatus::unknown;
    }
  }
  int closeTray() override { return ::ioctl(fd_, CDROMCLOSETRAY, 0) == 0 ? 0 : errno; }
  int openTray() override { return ::ioctl(fd_, CDROMEJECT, 0) == 0 ? 0 : errno; }

 private:
  int fd_;
};

}  // namespace

EjectResult toggleCdTray(CdTrayDrive& drive, std::chrono::milliseconds settle, std::chrono::milliseconds poll) {
  switch (drive.status()) {
    case TrayStatus::discOk:
      return {EjectOutcome::trayClosed, {}};
    case TrayStatus::trayOpen: {
      if (const int error = drive.closeTray()) return refusal(error);
      // The drive is "not ready" while it pulls the tray in and looks at
      // the disc; only then does its status tell whether a disc is there.
      const auto until = std::chrono::steady_clock::now() + settle;
      TrayStatus status;
      while ((status = drive.status()) == TrayStatus::notReady && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(poll);
      if (status == TrayStatus::notReady) return {EjectOutcome::timedOut, {}};
      // A tray that closed on no disc is opened again.
      return status == TrayStatus::discOk ? EjectResult{EjectOutcome::trayClosed, {}} : openTray(drive);
    }
    default:
      return openTray(drive);
  }
}

EjectResult toggleCdTray(const std::string& device, std::chrono::milliseconds settle) {
  if (device.empty()) return {EjectOutcome::notFound, {}};
  // O_NONBLOCK lets the device open with no disc or with the tray open.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? EjectOutcome::notFound : EjectOutcome::refused, std::strerror(errno)};
  // From here, drive closes the file on every return.
  DeviceTray drive(fd);
  // A device that is no CD drive answers no status: leave it alone.
  if (::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) < 0) return refusal(errno);
  return toggleCdTray(drive, settle);
}

std::string onlyCdDrive() {
  std::string found;
  std::error_code error;
  // An unreadable /sys/block ends the loop at once and leaves the result empty.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
    if (entry.path().filename().string().rfind("sr", 0) != 0) continue;
    // A second drive makes the choice ambiguous, so none is named.
    if (!found.empty()) return {};
    found = "/dev/" + entry.path().filename().string();
  }
  return found;
}

}  // namespace platform
