// The eject of a medium: the program's one ejector, which the wizard's
// after-build eject and the tray's eject go through, replaceable by tests.
//
// The system's ejector unmounts the file system mounted at the drive's root
// and ejects its drive through udisks2; for a CD or DVD drive that has lost
// its disc (no medium) it moves the tray through the drive's device file.
// A simulated volume (BRISVANE_VOLUMES) has no device and is never ejected.
// The calls can take seconds (an unmount writes out what the medium still
// owes): run them off the main thread (sources/eject_run.h does).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/eject_result.h"
#include "platform/udisks_eject.h"

using platform::EjectOutcome;
using platform::EjectResult;

class MediaEjector {
 public:
  virtual ~MediaEjector() = default;
  // Ejects the medium of the drive whose root is `root` (a mount point
  // ending in '/'); `mediaPresent` false asks for the tray of an empty CD
  // drive to be opened or closed.
  virtual EjectResult eject(bool mediaPresent, const std::string& root) = 0;
};

class SystemMediaEjector : public MediaEjector {
 public:
  // Moves the tray of the CD drive with that device file.
  using TrayMover = std::function<EjectResult(const std::string& device)>;
  // The device file of the machine's only CD drive, "" when not just one.
  using OnlyCdDrive = std::function<std::string()>;

  // `options` say where udisks2 is; `trayMover` and `onlyCdDrive` (tests)
  // replace the drive's own tray and the machine's drives.
  explicit SystemMediaEjector(platform::UdisksOptions options = {}, TrayMover trayMover = {},
                              OnlyCdDrive onlyCdDrive = {});
  EjectResult eject(bool mediaPresent, const std::string& root) override;

 private:
  // The device file of the CD drive at `root`: the one seen there with its
  // disc, else the one mounted there now, else the machine's only CD drive;
  // none when another kind of disk is mounted there (it has no tray).
  std::string cdDeviceOf(const std::string& root);

  platform::UdisksOptions options_;
  TrayMover trayMover_;
  OnlyCdDrive onlyCdDrive_;
  std::mutex mutex_;
  std::map<std::string, std::string> cdDevices_;  // root -> device file, kept when its disc goes
};

// The ejector in use; the system's unless a test put its own in place.
std::shared_ptr<MediaEjector> mediaEjector();
// Puts `ejector` in place; null brings the system's back.
void setMediaEjector(std::shared_ptr<MediaEjector> ejector);

// Ejects through the ejector in use; a null or empty root is not found.
EjectResult ejectMedia(bool mediaPresent, const char* root);
