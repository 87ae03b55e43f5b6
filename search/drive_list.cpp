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

namespace {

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

std::vector<std::string> listDriveRoots(int typeMask) {
  std::vector<std::string> roots;
  for (const platform::VolumeInfo& volume : mountedVolumesOf(typeMask)) roots.push_back(driveRootOf(volume.mountPoint));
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
  const std::string device = deviceMountedAt(mountPointOfDriveRoot(root));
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
