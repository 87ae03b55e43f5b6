/*
 * Derives from an item's path its shown name, whether it lies on external media or on the
 * program's own device, its tree pictures, and whether an item read from the file is kept. The
 * tests for existence and folders go through platform probes, and both read false when the medium
 * does not answer, so an unreachable disk counts as missing.
 */
#include "core/fixed_selection_item.h"

#include <filesystem>

#include "core/run_mode.h"
#include "platform/medium_probe.h"
#include "platform/volumes.h"

namespace {

// Both read as false while the path's medium does not answer.
bool exists(const std::string& path) { return !path.empty() && platform::pathExists(path); }

bool isDirectory(const std::string& path) {
  // The probe gives no value when the medium does not answer, and that reads as false.
  return !path.empty() && platform::probePath(path, [path] {
                            std::error_code ignored;
                            return std::filesystem::is_directory(path, ignored);
                          }).value_or(false);
}

}  // namespace

// "/home/u/a.txt" gives "a.txt". A trailing slash, as in "/home/u/", leaves nothing after it, so
// the whole path is returned.
std::string fixedSelectionName(const std::string& path) {
  size_t start = path.rfind('/');
  if (start == std::string::npos) start = path.find(':');
  if (start == std::string::npos || start + 1 >= path.size()) return path;
  return path.substr(start + 1);
}

bool isExternalPath(const std::string& path) {
  const auto volume = platform::volumeOfPath(path);
  return volume && (volume->driveType & (platform::kDriveRemovable | platform::kDriveRemote | platform::kDriveCdRom));
}

bool isOnProgramDevice(const std::string& path) {
  std::string stored = path;
  replaceDeviceDrive(stored, false);
  // Both tests are needed: a path that already begins with "3:" is unchanged by the replacement
  // and does not count.
  return stored.rfind("3:", 0) == 0 && stored != path;
}

TreeItemImages fixedSelectionImages(const FixedSelectionItem& item) {
  const std::string path = item.getPath();
  // The order decides the picture: a program-device path wins even when it is external or a
  // folder.
  if (isOnProgramDevice(path)) return {21, 20};
  if (item.isExternal()) return {13, 12};
  if (isDirectory(path)) return {15, 14};
  return {11, 10};
}

bool keepsFixedSelection(const FixedSelectionItem& item) {
  const std::string path = item.getPath();
  if (item.isExternal() || exists(path)) return true;
  if (path.empty()) return false;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return false;
  // A folder that is missing, or whose medium does not answer, keeps the item.
  if (!isDirectory(folder.string())) return true;
  // An empty folder is what a mount point shows while its disk is not
  // mounted: it says nothing of the files on that disk.
  std::error_code error;
  const bool empty = std::filesystem::is_empty(folder, error);
  // An error while reading the folder also keeps the item.
  return error || empty;
}
