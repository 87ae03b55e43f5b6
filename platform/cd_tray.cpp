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

EjectResult failure(EjectOutcome outcome, int error) { return {outcome, std::strerror(error)}; }

int driveStatus(int fd) { return ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT); }

EjectResult openTray(int fd) {
  if (::ioctl(fd, CDROMEJECT, 0) != 0) return failure(EjectOutcome::refused, errno);
  return {EjectOutcome::trayOpened, {}};
}

}  // namespace

EjectResult toggleCdTray(const std::string& device, std::chrono::milliseconds settle) {
  if (device.empty()) return {EjectOutcome::notFound, {}};
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(errno == ENOENT ? EjectOutcome::notFound : EjectOutcome::refused, errno);
  EjectResult result;
  int status = driveStatus(fd);
  if (status < 0) {
    result = failure(EjectOutcome::refused, errno);  // not a CD drive
  } else if (status == CDS_TRAY_OPEN) {
    if (::ioctl(fd, CDROMCLOSETRAY, 0) != 0) {
      result = failure(EjectOutcome::refused, errno);
    } else {
      // The drive is "not ready" while it pulls the tray in and looks at
      // the disc; only then does its status tell whether a disc is there.
      const auto until = std::chrono::steady_clock::now() + settle;
      while ((status = driveStatus(fd)) == CDS_DRIVE_NOT_READY && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (status == CDS_DRIVE_NOT_READY) result = {EjectOutcome::timedOut, {}};
      else result = status == CDS_DISC_OK ? EjectResult{EjectOutcome::trayClosed, {}} : openTray(fd);
    }
  } else if (status == CDS_DISC_OK) {
    result = {EjectOutcome::trayClosed, {}};
  } else {
    result = openTray(fd);
  }
  ::close(fd);
  return result;
}

std::string onlyCdDrive() {
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
    if (entry.path().filename().string().rfind("sr", 0) != 0) continue;
    if (!found.empty()) return {};
    found = "/dev/" + entry.path().filename().string();
  }
  return found;
}

}  // namespace platform
