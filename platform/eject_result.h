// What an eject did, or why it could not: the outcome for the program to
// act on and word in the user's language, and the system's own words when it
// gave some.
#pragma once

#include <string>

namespace platform {

enum class EjectOutcome {
  ejected,      // unmounted and out of the drive
  unmounted,    // unmounted; the device has no drive to eject (it can be pulled)
  trayOpened,   // a CD drive without a disc: its tray is open now
  trayClosed,   // a CD drive: its tray is closed, with a disc in it
  simulated,    // a simulated volume has no device
  noService,    // the disk service (udisks2) can't be reached
  notFound,     // no device is known for the root
  busy,         // the medium is in use: nothing was unmounted or ejected
  refused,      // the service or the drive refused (see the reason)
  timedOut,     // the service or the drive gave no answer in time
};

struct EjectResult {
  EjectOutcome outcome = EjectOutcome::notFound;
  std::string reason;  // the system's message, may be empty

  bool done() const {
    return outcome == EjectOutcome::ejected || outcome == EjectOutcome::unmounted ||
           outcome == EjectOutcome::trayOpened || outcome == EjectOutcome::trayClosed;
  }
};

}  // namespace platform
