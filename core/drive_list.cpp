/*
 * Lists mounted volumes by drive type and builds DriveList records from them. mountedVolumesOf
 * filters the system's volume list by mask and keeps one entry per mount point; refresh turns the
 * removable and CD-ROM ones into records and swaps the whole sorted set in. Readers take the
 * shared set under the mutex and walk it without holding the lock.
 */
#include "core/drive_list.h"

#include <algorithm>

#include "core/volume_id.h"

DriveList theDriveList;

namespace {

bool maskTakes(int typeMask, uint32_t driveType) {
  // kRemovableOrCdRom is 36, the 4 and 32 bits, so only volumes with one of those bits pass.
  return typeMask == 0 || (static_cast<uint32_t>(typeMask) & driveType) != 0;
}

}  // namespace

// The root "/" stays as it is rather than becoming "//".
std::string driveRootOf(const std::string& mountPoint) { return mountPoint == "/" ? "/" : mountPoint + "/"; }

std::string mountPointOfDriveRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::vector<platform::VolumeInfo> mountedVolumesOf(int typeMask) {
  std::vector<platform::VolumeInfo> taken;
  for (platform::VolumeInfo& volume : platform::listVolumes()) {
    if (!maskTakes(typeMask, volume.driveType)) continue;
    // The first volume listed at a mount point wins; later ones there are skipped.
    const bool seen = std::any_of(taken.begin(), taken.end(),
                                  [&](const platform::VolumeInfo& v) { return v.mountPoint == volume.mountPoint; });
    if (!seen) taken.push_back(std::move(volume));
  }
  return taken;
}

int getDriveTypeMask(const char* root) {
  if (!root || !*root) return static_cast<int>(platform::kDriveNoRoot);
  const std::string mountPoint = mountPointOfDriveRoot(root);
  for (const platform::VolumeInfo& volume : platform::listVolumes())
    if (volume.mountPoint == mountPoint) return static_cast<int>(volume.driveType);
  return static_cast<int>(platform::kDriveNoRoot);
}

void DriveList::refresh(bool describe) {
  auto fresh = std::make_shared<Drives>();
  for (const platform::VolumeInfo& volume : mountedVolumesOf(kRemovableOrCdRom)) {
    DriveInfo drive;
    drive.root = driveRootOf(volume.mountPoint);
    VolumeDescriptionDetails details;
    // The description is read in both modes, since its details supply the media flag.
    drive.text = getVolumeDescription(drive.root, &details);
    drive.mediaPresent = details.readable;
    if (!describe) drive.text = getVolumeId(drive.root);
    drive.typeMask = static_cast<int>(volume.driveType);
    fresh->push_back(std::move(drive));
  }
  // Records are built and sorted outside the lock; only the pointer swap below holds it.
  std::sort(fresh->begin(), fresh->end(), [](const DriveInfo& a, const DriveInfo& b) { return a.root < b.root; });
  std::lock_guard lock(mutex_);
  drives_ = std::move(fresh);
}

void DriveList::RemoveAll() {
  std::lock_guard lock(mutex_);
  drives_ = std::make_shared<Drives>();
}

std::shared_ptr<const DriveList::Drives> DriveList::drives() const {
  std::lock_guard lock(mutex_);
  return drives_;
}

bool DriveList::isMediaPresent(const char* root) const {
  if (!root) return false;
  const auto taken = drives();  // kept alive for the walk
  for (const DriveInfo& drive : *taken)
    if (drive.root == root) return drive.mediaPresent;
  return false;
}

void DriveList::replace(Drives drives) {
  auto fresh = std::make_shared<Drives>(std::move(drives));
  std::lock_guard lock(mutex_);
  drives_ = std::move(fresh);
}
