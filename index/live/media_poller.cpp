#include "index/live/media_poller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "core/data_source_list.h"
#include "core/volume_id.h"
#include "platform/medium_probe.h"
#include "platform/volumes.h"

namespace {

constexpr std::chrono::milliseconds kIdleInterval{100};

// A medium is present when its root can be listed.
// A disc that does not answer counts as absent.
bool canOpenRoot(const std::string& root) {
  return platform::probePath(root, [root] {
           struct stat status;
           return ::stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                  ::access(root.c_str(), R_OK | X_OK) == 0;
         }).value_or(false);
}

// Reads the medium's description; the flag follows whether it could be read.
void describe(DriveInfo& drive) {
  VolumeDescriptionDetails details;
  drive.text = getVolumeDescription(drive.root, &details);
  drive.mediaPresent = details.readable;
}

bool holds(const std::vector<std::string>& roots, const std::string& root) {
  return std::find(roots.begin(), roots.end(), root) != roots.end();
}

}  // namespace

bool pollMedia(DriveList& list) {
  std::vector<std::string> mounted, sticks;
  for (const platform::VolumeInfo& volume : platform::listVolumes()) {
    if (volume.driveType == platform::kDriveCdRom) mounted.push_back(driveRootOf(volume.mountPoint));
    if (volume.driveType == platform::kDriveRemovable) sticks.push_back(driveRootOf(volume.mountPoint));
  }
  DriveList::Drives drives = *list.drives();
  bool changed = false;
  // A removable drive is there while its medium is mounted: a stick that
  // goes takes its drive with it.
  const auto gone = std::remove_if(drives.begin(), drives.end(), [&](const DriveInfo& drive) {
    return drive.typeMask == static_cast<int>(platform::kDriveRemovable) && !holds(sticks, drive.root);
  });
  if (gone != drives.end()) {
    drives.erase(gone, drives.end());
    changed = true;
  }
  for (DriveInfo& drive : drives) {
    // A stick that could not be read when it was listed (it did not answer)
    // is described again once it answers.
    if (drive.typeMask == static_cast<int>(platform::kDriveRemovable) && !drive.mediaPresent &&
        canOpenRoot(drive.root)) {
      describe(drive);
      changed |= drive.mediaPresent;
      continue;
    }
    if (drive.typeMask != static_cast<int>(platform::kDriveCdRom)) continue;
    const bool present = holds(mounted, drive.root) && canOpenRoot(drive.root);
    if (present == drive.mediaPresent) continue;
    drive.mediaPresent = present;
    if (present) describe(drive);
    changed = true;
  }
  // A disc or a stick mounted where no drive of the list is: a medium in a
  // new drive.
  const auto addNew = [&](const std::vector<std::string>& roots, uint32_t type) {
    for (const std::string& root : roots) {
      if (std::any_of(drives.begin(), drives.end(), [&](const DriveInfo& d) { return d.root == root; })) continue;
      if (!canOpenRoot(root)) continue;
      DriveInfo drive;
      drive.root = root;
      drive.typeMask = static_cast<int>(type);
      describe(drive);
      drives.push_back(std::move(drive));
      changed = true;
    }
  };
  addNew(mounted, platform::kDriveCdRom);
  addNew(sticks, platform::kDriveRemovable);
  if (changed) list.replace(std::move(drives));
  return changed;
}

void MediaPollThread(MediaPoller::Params* params) {
  ThreadControl& control = *params->control;
  while (!control.isStopRequested()) {
    while (control.isPauseRequested() && !control.isStopRequested()) {
      control.nap(kIdleInterval);
      std::this_thread::yield();
    }
    if (control.isStopRequested()) break;

    control.beginWorkPhase();
    params->mediaPresent = false;
    params->drives.refresh(true);
    std::string drivePath;
    // A drive changed by the owner is taken at the next poll, as a first pass.
    for (bool firstPass = true; !control.isPauseRequested(); firstPass = false) {
      {
        std::lock_guard lock(params->mutex);
        if (firstPass || params->driveChanged) {
          drivePath = params->drivePath;
          params->driveChanged = false;
          firstPass = true;
        }
      }
      const bool changed = pollMedia(params->drives);
      if (firstPass || changed) {
        // Also on a change: the chosen drive's medium may have come,
        // gone, or answered again.
        params->mediaPresent = params->drives.isMediaPresent(driveRootOf(mountPointOfDriveRoot(drivePath)).c_str());
        bool found = false;
        std::string key, id;
        if (params->mediaPresent) {
          const std::string volumeId = getVolumeId(drivePath);
          if (!volumeId.empty()) {
            DataSourceList sources;
            sources.load(std::nullopt, std::nullopt, true);
            if (const DataSourceBase* source = sources.findByMedium(volumeId)) {
              key = source->getSourceKey();
              id = source->getId();
              found = true;
            }
          }
        }
        platform::WindowHandle window;
        std::uint32_t message;
        {
          std::lock_guard lock(params->mutex);
          params->sourceFound = found;
          if (found) {
            params->sourceKey = key;
            params->sourceId = id;
          }
          window = params->window;
          message = params->message;
        }
        platform::postMessage(window, message, 0, 0);
      }
      // A pause ends the wait at once: the owner that pauses (or ends) the
      // poller never waits out a poll interval. A stop alone does not.
      control.napUntilPaused(params->pollInterval);
    }
    params->drives.RemoveAll();
    control.endWorkPhase();
  }
  std::lock_guard lock(params->mutex);
  params->sourceKey.clear();
  params->sourceId.clear();
  params->drivePath.clear();
}

MediaPoller::~MediaPoller() { end(); }

std::thread::id MediaPoller::start(platform::WindowHandle window, std::uint32_t message, const std::string& drivePath) {
  {
    std::lock_guard lock(params_.mutex);
    params_.window = window;
    params_.message = message;
    params_.drivePath = drivePath;
    params_.driveChanged = false;
    params_.sourceFound = false;
    params_.sourceKey.clear();
    params_.sourceId.clear();
  }
  params_.mediaPresent = false;
  return control_.start(MediaPollThread, &params_, kMediaPollerThreadId);
}

void MediaPoller::changeDrive(platform::WindowHandle window, std::uint32_t message, const std::string& drivePath) {
  // Never waits for the thread: the owner is a window.
  std::lock_guard lock(params_.mutex);
  params_.window = window;
  params_.message = message;
  params_.drivePath = drivePath;
  params_.driveChanged = true;
}

void MediaPoller::end() {
  control_.stop(false);
  control_.pause(true);
  control_.stop(true);
}

bool MediaPoller::isSourceFound() {
  std::lock_guard lock(params_.mutex);
  return params_.sourceFound;
}

std::string MediaPoller::getSourceKey() {
  std::lock_guard lock(params_.mutex);
  return params_.sourceKey;
}

std::string MediaPoller::getSourceId() {
  std::lock_guard lock(params_.mutex);
  return params_.sourceId;
}
