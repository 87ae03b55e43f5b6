/*
 * Ejects the medium of a drive given its root. Simulated volumes are refused, a present medium is
 * unmounted and ejected through udisks2, and an empty CD drive has its tray moved. The device file
 * of each CD root seen while ejecting is remembered, so its tray can still be found after the disc
 * is gone. One shared ejector, made on first use, serves ejectMedia and can be replaced.
 */
#include "core/media_ejector.h"

#include <fstream>
#include <sstream>

#include "core/drive_list.h"
#include "platform/cd_tray.h"
#include "platform/volumes.h"

namespace {

// The block device mounted at `mountPoint`, from the system's mount table.
std::string deviceMountedAt(const std::string& mountPoint) {
  // The whole mount table is read; an unreadable file gives empty text and so no device.
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  for (const platform::MountEntry& entry : platform::parseMountInfo(text.str()))
    if (entry.mountPoint == mountPoint && entry.device.starts_with("/dev/")) return entry.device;
  return {};
}

bool isSimulated(const std::string& mountPoint) {
  const auto volume = platform::volumeOfPath(mountPoint);
  // The volume must be mounted exactly at this point, not merely contain it.
  return volume && volume->simulated && volume->mountPoint == mountPoint;
}

bool isCdDevice(const std::string& device) { return device.starts_with("/dev/sr"); }

std::mutex ejectorMutex;
std::shared_ptr<MediaEjector> installedEjector;

}  // namespace

SystemMediaEjector::SystemMediaEjector(platform::UdisksOptions options, TrayMover trayMover, OnlyCdDrive onlyCdDrive)
    : options_(std::move(options)), trayMover_(std::move(trayMover)), onlyCdDrive_(std::move(onlyCdDrive)) {
  // Empty functions fall back to the real tray and drive list, so a test can replace either one
  // alone.
  if (!trayMover_) trayMover_ = [](const std::string& device) { return platform::toggleCdTray(device); };
  if (!onlyCdDrive_) onlyCdDrive_ = [] { return platform::onlyCdDrive(); };
}

EjectResult SystemMediaEjector::eject(bool mediaPresent, const std::string& root) {
  if (root.empty()) return {EjectOutcome::notFound, {}};
  const std::string mountPoint = mountPointOfDriveRoot(root);
  if (isSimulated(mountPoint)) return {EjectOutcome::simulated, {}};
  if (!mediaPresent) {
    const std::string device = cdDeviceOf(root);
    if (device.empty()) return {EjectOutcome::notFound, {}};
    return trayMover_(device);
  }
  std::string device;
  // udisks reports through `device` the device it acted on; that device is remembered only when it
  // is a CD device (/dev/sr...).
  EjectResult result = platform::udisksUnmountAndEject(mountPoint, options_, &device);
  if (isCdDevice(device)) {
    std::lock_guard lock(mutex_);
    cdDevices_[root] = device;
  }
  return result;
}

std::string SystemMediaEjector::cdDeviceOf(const std::string& root) {
  {
    std::lock_guard lock(mutex_);
    const auto known = cdDevices_.find(root);
    // The lock is released before the mount table is read.
    if (known != cdDevices_.end()) return known->second;
  }
  const std::string mounted = deviceMountedAt(mountPointOfDriveRoot(root));
  if (isCdDevice(mounted)) return mounted;
  // A stick or hard disk mounted there: the tray of some CD drive elsewhere
  // is not its to move.
  if (!mounted.empty()) return {};
  // Nothing is mounted there: the result is the machine's only CD drive, or "" when it has none or
  // several, which the caller returns as not found.
  return onlyCdDrive_();
}

std::shared_ptr<MediaEjector> mediaEjector() {
  std::lock_guard lock(ejectorMutex);
  if (!installedEjector) installedEjector = std::make_shared<SystemMediaEjector>();
  // After setMediaEjector(null), this makes a fresh system ejector.
  return installedEjector;
}

void setMediaEjector(std::shared_ptr<MediaEjector> ejector) {
  std::lock_guard lock(ejectorMutex);
  installedEjector = std::move(ejector);
}

EjectResult ejectMedia(bool mediaPresent, const char* root) {
  if (!root || !*root) return {EjectOutcome::notFound, {}};
  return mediaEjector()->eject(mediaPresent, root);
}
