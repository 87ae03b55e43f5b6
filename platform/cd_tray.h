// The tray of a CD or DVD drive that holds no mounted disc: the drive keeps
// its device file when its disc goes, so its tray can be moved through it.
#pragma once

#include <chrono>
#include <string>

#include "platform/eject_result.h"

namespace platform {

// What a CD drive says of itself.
enum class TrayStatus { noDisc, trayOpen, notReady, discOk, unknown };

// The three things the tray toggle does with a drive; the system's drive is
// its device file, tests give their own.
class CdTrayDrive {
 public:
  virtual ~CdTrayDrive() = default;
  virtual TrayStatus status() = 0;
  // Each returns 0, or the errno of the refusal.
  virtual int closeTray() = 0;
  virtual int openTray() = 0;
};

// Toggles the tray: an open tray is closed, and opened again unless the
// drive then reports a disc (its status is read once its "not ready" spell
// after the close has ended, waiting at most `settle`, looking every
// `poll`); a closed tray without a disc is opened; a closed tray with a
// disc stays closed.
EjectResult toggleCdTray(CdTrayDrive& drive, std::chrono::milliseconds settle,
                         std::chrono::milliseconds poll = std::chrono::milliseconds(200));

// The same on the drive whose device file is `device` ("/dev/sr0"), opened
// with O_NONBLOCK, so the opening itself never closes an open tray.
EjectResult toggleCdTray(const std::string& device, std::chrono::milliseconds settle = std::chrono::seconds(15));

// The device file of the only CD or DVD drive of the machine; empty when
// there is none or more than one.
std::string onlyCdDrive();

}  // namespace platform
