#include "search/drive_list.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/brisvane_app.h"
#include "core/volume_id.h"
#include "platform/volumes.h"

DriveList theDriveList;

namespace {

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string rootOf(const platform::VolumeInfo& volume) {
  return volume.mountPoint == "/" ? "/" : volume.mountPoint + "/";
}

bool maskTakes(int typeMask, uint32_t driveType) {
  return typeMask == 0 || (static_cast<uint32_t>(typeMask) & driveType) != 0;
}

// The mounted volumes whose mask is in `typeMask`, one per root.
std::vector<platform::VolumeInfo> volumesOf(int typeMask) {
  std::vector<platform::VolumeInfo> taken;
  for (platform::VolumeInfo& volume : platform::listVolumes()) {
    if (!maskTakes(typeMask, volume.driveType)) continue;
    const bool seen = std::any_of(taken.begin(), taken.end(),
                                  [&](const platform::VolumeInfo& v) { return v.mountPoint == volume.mountPoint; });
    if (!seen) taken.push_back(std::move(volume));
  }
  return taken;
}

// The block device mounted at `mountPoint`, from the system's mount table.
std::string deviceMountedAt(const std::string& mountPoint) {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  for (const platform::MountEntry& entry : platform::parseMountInfo(text.str()))
    if (entry.mountPoint == mountPoint && entry.device.starts_with("/dev/")) return entry.device;
  return {};
}

}  // namespace

int getDriveTypeMask(const char* root) {
  if (!root || !*root) return static_cast<int>(platform::kDriveNoRoot);
  const std::string mountPoint = withoutTrailingSlash(root);
  for (const platform::VolumeInfo& volume : platform::listVolumes())
    if (volume.mountPoint == mountPoint) return static_cast<int>(volume.driveType);
  return static_cast<int>(platform::kDriveNoRoot);
}

void DriveList::refresh(bool describe) {
  auto fresh = std::make_shared<Drives>();
  for (const platform::VolumeInfo& volume : volumesOf(kRemovableOrCdRom)) {
    DriveInfo drive;
    drive.root = rootOf(volume);
    VolumeDescriptionDetails details;
    drive.text = getVolumeDescription(drive.root, &details);
    drive.mediaPresent = details.readable;
    if (!describe) drive.text = getVolumeId(drive.root);
    drive.typeMask = static_cast<int>(volume.driveType);
    fresh->push_back(std::move(drive));
  }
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

bool DriveList::setMediaPresent(const std::string& root, bool present, const std::string* text) {
  std::lock_guard lock(mutex_);
  auto changed = std::make_shared<Drives>(*drives_);
  for (DriveInfo& drive : *changed) {
    if (drive.root != root) continue;
    drive.mediaPresent = present;
    if (text) drive.text = *text;
    drives_ = std::move(changed);
    return true;
  }
  return false;
}

std::vector<std::string> listDriveRoots(int typeMask) {
  std::vector<std::string> roots;
  for (const platform::VolumeInfo& volume : volumesOf(typeMask)) roots.push_back(rootOf(volume));
  return roots;
}

int countDrives(int typeMask) { return static_cast<int>(listDriveRoots(typeMask).size()); }

std::string getDriveRoot(int typeMask, int n) {
  const std::vector<std::string> roots = listDriveRoots(typeMask);
  if (n < 1 || static_cast<size_t>(n) > roots.size()) return {};
  return roots[static_cast<size_t>(n) - 1];
}

std::vector<std::pair<std::string, std::string>> listDriveChoices(int typeMask, int* firstWithMedium) {
  std::vector<std::pair<std::string, std::string>> choices;
  if (firstWithMedium) *firstWithMedium = -1;
  for (const std::string& root : listDriveRoots(typeMask)) {
    VolumeDescriptionDetails details;
    std::string text = getVolumeDescription(root, &details);
    if (firstWithMedium && *firstWithMedium < 0 && details.readable)
      *firstWithMedium = static_cast<int>(choices.size());
    choices.emplace_back(root, std::move(text));
  }
  return choices;
}

bool ejectMedia(bool mediaPresent, const char* root) {
  if (!root || !*root) return false;
  const std::string device = deviceMountedAt(withoutTrailingSlash(root));
  if (device.empty()) return false;
  // Without O_NONBLOCK the driver would close an open tray on every open.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool done;
  if (mediaPresent) {
    done = ::ioctl(fd, CDROMEJECT, 0) == 0;
  } else {
    done = ::ioctl(fd, CDROMCLOSETRAY, 0) == 0;
    if (::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) != CDS_DISC_OK) done = ::ioctl(fd, CDROMEJECT, 0) == 0;
  }
  ::close(fd);
  return done;
}

std::string nextSequenceNumber(const std::string& text) {
  const std::string s = text.empty() ? "0" : text;
  std::vector<size_t> positions;
  std::string digits;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      positions.push_back(i);
      digits += s[i];
    }
  }
  if (digits.empty()) return s + "0";
  // Decimal addition on the text itself: any number of digits, and the
  // carry out of the first digit makes the number one digit longer.
  bool carry = true;
  for (size_t i = digits.size(); i-- > 0 && carry;) {
    carry = digits[i] == '9';
    digits[i] = carry ? '0' : static_cast<char>(digits[i] + 1);
  }
  std::string result = s;
  for (size_t i = 0; i < positions.size(); ++i) result[positions[i]] = digits[i];
  if (carry) result.insert(positions.front(), 1, '1');
  return result;
}

void advanceNextSeqNum() { theApp.settings.setNextSeqNum(nextSequenceNumber(theApp.settings.getNextSeqNum())); }
