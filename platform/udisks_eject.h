// Unmount and eject of a mounted medium through the disk service udisks2
// (D-Bus, system bus): the file system mounted at the mount point is
// unmounted (org.freedesktop.UDisks2.Filesystem.Unmount on its block
// object), then its drive is ejected (org.freedesktop.UDisks2.Drive.Eject).
// Nothing is ejected when the unmount fails. Every call is limited in time.
#pragma once

#include <chrono>
#include <string>

#include "platform/eject_result.h"

namespace platform {

struct UdisksOptions {
  // The bus udisks2 is on: empty for the system bus, else a D-Bus address
  // (a private bus in tests).
  std::string busAddress;
  // Limit of each call: the look-up of the mount point, the unmount (which
  // writes out what the medium still owes) and the eject.
  std::chrono::milliseconds lookupTimeout{5000};
  std::chrono::milliseconds actionTimeout{30000};
};

// `device` (may be null) receives the block device file ("/dev/sr0") of the
// file system when it was found, whatever happened next.
EjectResult udisksUnmountAndEject(const std::string& mountPoint, const UdisksOptions& options,
                                  std::string* device = nullptr);

}  // namespace platform
