// The media poller: while the external-source wizard waits for a disc, a
// worker thread (id 9994) watches the CD-ROM and removable drives and posts the wizard's
// message whenever a medium comes or goes. When the wizard's chosen drive
// holds a medium, the poller also looks the medium's volume identity up in
// the source list, so the wizard knows whether it is an external source
// already and under which key.
//
// A drive is a removable or CD-ROM volume of the volume layer, known by its
// root (core/drive_list.h). A CD-ROM drive that loses its disc stays in the list without
// a medium; a disc mounted where no drive of the list is counts as a medium
// arriving in a new drive. A removable drive (a stick) is in the list while
// it is mounted: one mounted or removed is a change too.
//
// The poller starts idle; each resume begins a work phase that polls every
// 200 ms until the poller is paused. A stop request alone does not end a
// work phase: the owner stops and then pauses (end() does both).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/drive_list.h"
#include "core/thread_control.h"
#include "platform/message_bus.h"

// Probes the drives of the list; true when some drive changed.
bool pollMedia(DriveList& drives);

class MediaPoller {
 public:
  // The thread's parameter record.
  struct Params {
    ThreadControl* control = nullptr;
    DriveList drives;  // with volume descriptions
    // What the wizard and the thread share; guarded by `mutex`.
    std::mutex mutex;
    platform::WindowHandle window = 0;
    std::uint32_t message = 0;
    std::string drivePath;
    bool driveChanged = false;  // drivePath replaced since the thread took it
    bool sourceFound = false;
    std::string sourceKey;
    std::string sourceId;
    std::atomic<bool> mediaPresent{false};
    std::chrono::milliseconds pollInterval{200};
  };

  // `pollInterval` is the sleep between two polls of a work phase.
  explicit MediaPoller(std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200)) {
    params_.pollInterval = pollInterval;
  }
  // Ends the thread (stop, pause, then waiting for its end).
  ~MediaPoller();
  MediaPoller(const MediaPoller&) = delete;
  MediaPoller& operator=(const MediaPoller&) = delete;

  // Stores the window, message and drive, forgets a found source and
  // starts the thread (idle until resumed).
  std::thread::id start(platform::WindowHandle window, std::uint32_t message, const std::string& drivePath);
  // Replaces the three without waiting for the thread: at its next poll it
  // takes the new drive as at the start of a work phase (looks it up and
  // posts the message); a paused thread takes it when resumed.
  void changeDrive(platform::WindowHandle window, std::uint32_t message, const std::string& drivePath);
  // Stop followed by a pause with waiting, then waits for the thread's end.
  void end();

  ThreadControl& control() { return control_; }

  // What the last look-up found; read after the message arrived.
  bool isSourceFound();
  std::string getSourceKey();
  std::string getSourceId();
  bool isMediaPresent() const { return params_.mediaPresent; }

 private:
  ThreadControl control_;
  Params params_;
};

// The thread routine.
void MediaPollThread(MediaPoller::Params* params);
