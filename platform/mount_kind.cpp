/*
 * Reads mountinfo text into MountEntry values, decoding its octal escapes. It then sorts each
 * mount into a drive-type bit from its file-system type, its source and its block device's folder
 * under /sys/dev/block. fileSystemMayHang and mountMayHang combine that bit with the FUSE test to
 * decide whether calls on a mount can hang.
 */
#include "platform/mount_kind.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/split_text.h"

namespace platform {
namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes blanks, tabs, newlines and backslashes as octal escapes.
std::string decodeOctalEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs three octal digits after the backslash, so "\040" becomes 4*8 = 32, a blank. A
    // backslash without them is kept as it is.
    if (text[i] == '\\' && i + 3 < text.size() && isOctalDigit(text[i + 1]) && isOctalDigit(text[i + 2]) &&
        isOctalDigit(text[i + 3])) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool isRemoteFileSystem(std::string_view type) {
  static constexpr std::array<std::string_view, 14> kRemote = {
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs", "davfs", "fuse.sshfs",
      "fuse.davfs", "fuse.rclone"};
  return std::find(kRemote.begin(), kRemote.end(), type) != kRemote.end();
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  for (std::string_view line : splitOn(text, '\n')) {
    std::vector<std::string_view> fields;
    for (std::string_view field : splitOn(line, ' '))
      if (!field.empty()) fields.push_back(field);
    // The optional fields before "-" vary in number, so the type, source and super options are
    // found relative to the separator.
    const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    // Six fields make fields[5] (the mount options) exist; three from the dash make dash[1] and
    // dash[2] exist.
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3) continue;
    MountEntry entry;
    entry.id = std::string(fields[0]);
    entry.majorMinor = std::string(fields[2]);
    entry.root = decodeOctalEscapes(fields[3]);
    entry.mountPoint = decodeOctalEscapes(fields[4]);
    entry.fsType = decodeOctalEscapes(dash[1]);
    entry.device = decodeOctalEscapes(dash[2]);
    const auto hasReadOnly = [](std::string_view options) {
      for (std::string_view option : splitOn(options, ','))
        if (option == "ro") return true;
      return false;
    };
    // dash[3], the super options, is read only when present.
    entry.readOnly = hasReadOnly(fields[5]) || (fields.end() - dash > 3 && hasReadOnly(dash[3]));
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

uint32_t driveTypeOf(std::string_view fsType, const std::string& device, const std::string& majorMinor) {
  if (fsType == "iso9660" || fsType == "udf") return kDriveCdRom;
  // A source starting with "//", as "//server/share", counts as remote whatever the type.
  if (isRemoteFileSystem(fsType) || device.rfind("//", 0) == 0) return kDriveRemote;
  if (fsType == "tmpfs" || fsType == "ramfs") return kDriveRamDisk;
  // A major number of 0 has no block device to look up.
  if (!majorMinor.empty() && majorMinor.rfind("0:", 0) != 0) {
    std::error_code ec;
    // Resolving the link gives the device's real folder, whose parent is the disk when it is a
    // partition.
    auto sysPath = std::filesystem::canonical("/sys/dev/block/" + majorMinor, ec);
    if (!ec) {
      // A partition's disk is the folder above it.
      if (std::filesystem::exists(sysPath / "partition", ec)) sysPath = sysPath.parent_path();
      const std::string disk = sysPath.filename().string();
      // A disk named "sr..." or whose device type file reads "5" counts as a disc.
      if (disk.rfind("sr", 0) == 0 || readFirstLine(sysPath / "device" / "type") == "5") return kDriveCdRom;
      // A sysfs path through "/usb" marks a device on a USB bus, even when it is not flagged
      // removable.
      if (readFirstLine(sysPath / "removable") == "1" || sysPath.string().find("/usb") != std::string::npos)
        return kDriveRemovable;
    }
  }
  // Everything else, including a device whose folder could not be resolved, counts as fixed.
  return kDriveFixed;
}

bool isFuseFileSystem(std::string_view type) {
  return type == "fuse" || type == "fuseblk" || type.rfind("fuse.", 0) == 0;
}

bool fileSystemMayHang(uint32_t driveType, std::string_view fsType) {
  // Any one of these bits is enough; a fixed drive still may hang if it is FUSE.
  if (driveType & (kDriveRemovable | kDriveCdRom | kDriveRemote | kDriveUnknown)) return true;
  return isFuseFileSystem(fsType);
}

bool mountMayHang(const MountEntry& mount) {
  return fileSystemMayHang(driveTypeOf(mount.fsType, mount.device, mount.majorMinor), mount.fsType);
}

}  // namespace platform
