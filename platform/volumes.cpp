#include "platform/volumes.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/files.h"
#include "platform/fuse_driver_source.h"
#include "platform/split_text.h"

namespace platform {
namespace {

constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;

// udev writes unsafe characters of labels in /dev/disk/by-label as \xHH.
std::string decodeHexEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string trimTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True when `mountPoint` is `path` or a folder above it.
bool contains(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

struct BlkidTags {
  std::string uuid;
  std::string label;
};

// Label and UUID read from the device (or image file) itself, as the volume
// keeps them; nothing when it can't be read by this user or holds no file
// system blkid knows.
std::optional<BlkidTags> probeTags(const std::string& source) {
  blkid_probe probe = blkid_new_probe_from_filename(source.c_str());
  if (!probe) return std::nullopt;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
  std::optional<BlkidTags> tags;
  if (blkid_do_safeprobe(probe) == 0) {
    tags.emplace();
    const char* value = nullptr;
    if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value) tags->uuid = value;
    value = nullptr;
    if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value) tags->label = value;
  }
  blkid_free_probe(probe);
  return tags;
}

// Label and UUID of a block device: read from the device itself, else
// libblkid's cache (which answers when the device can't be read by this
// user), then udev's links.
BlkidTags deviceTags(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return {};
  if (std::optional<BlkidTags> read = probeTags(device)) return *read;
  BlkidTags tags;
  blkid_cache cache = nullptr;
  if (blkid_get_cache(&cache, nullptr) == 0) {
    if (char* value = blkid_get_tag_value(cache, "UUID", device.c_str())) {
      tags.uuid = value;
      std::free(value);
    }
    if (char* value = blkid_get_tag_value(cache, "LABEL", device.c_str())) {
      tags.label = value;
      std::free(value);
    }
    blkid_put_cache(cache);
  }
  std::error_code ec;
  const auto real = std::filesystem::canonical(device, ec);
  if (ec) return tags;
  auto fromLinks = [&](const char* folder, std::string* out) {
    if (!out->empty()) return;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(folder, listError)) {
      std::error_code linkError;
      if (std::filesystem::canonical(entry.path(), linkError) == real && !linkError) {
        *out = decodeHexEscapes(entry.path().filename().string());
        return;
      }
    }
  };
  fromLinks("/dev/disk/by-uuid", &tags.uuid);
  fromLinks("/dev/disk/by-label", &tags.label);
  return tags;
}

VolumeInfo describeMount(const MountEntry& mount) {
  VolumeInfo info;
  info.mountPoint = trimTrailingSlash(mount.mountPoint);
  info.fsType = mount.fsType;
  std::string majorMinor = mount.majorMinor;
  BlkidTags tags;
  struct stat source {};
  // A FUSE driver shows the device or image it serves as the mount's
  // source, or only its own name (fusefat): then what it serves is in its
  // command line.
  std::string served = mount.device;
  if (isFuseFileSystem(mount.fsType) && !served.empty() && served[0] != '/')
    served = fuseDriverSource(served, info.mountPoint);
  if (isFuseFileSystem(mount.fsType) && !served.empty() && served[0] == '/' &&
      ::stat(served.c_str(), &source) == 0 && (S_ISBLK(source.st_mode) || S_ISREG(source.st_mode))) {
    // The volume's own serial and label are read there, and a device's
    // place in /sys says whether it is removable.
    if (S_ISBLK(source.st_mode))
      majorMinor = std::to_string(major(source.st_rdev)) + ":" + std::to_string(minor(source.st_rdev));
    tags = S_ISBLK(source.st_mode) ? deviceTags(served) : probeTags(served).value_or(BlkidTags{});
  } else {
    tags = deviceTags(mount.device);
  }
  info.label = tags.label;
  info.serial = serialFromUuid(tags.uuid);
  info.driveType = driveTypeOf(mount.fsType, mount.device, majorMinor);
  info.readOnly = mount.readOnly;
  return info;
}

uint32_t parseTypeMask(std::string_view text) {
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
    return static_cast<uint32_t>(std::strtoul(std::string(text).c_str(), nullptr, 0));
  uint32_t mask = 0;
  for (std::string_view word : splitOn(text, '|')) {
    if (word == "removable") mask |= kDriveRemovable;
    else if (word == "fixed") mask |= kDriveFixed;
    else if (word == "remote") mask |= kDriveRemote;
    else if (word == "cdrom") mask |= kDriveCdRom;
    else if (word == "ramdisk") mask |= kDriveRamDisk;
  }
  return mask ? mask : kDriveUnknown;
}

// The volumes of the simulation file, or nothing when none is named.
std::optional<std::vector<VolumeInfo>> simulatedVolumes() {
  const char* file = std::getenv("BRISVANE_VOLUMES");
  if (!file || !*file) return std::nullopt;
  std::vector<VolumeInfo> volumes;
  std::string text;
  if (!readWholeFile(file, &text)) return volumes;
  for (std::string_view line : splitOn(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const auto fields = splitOn(line, '\t');
    if (fields.size() < 5 || fields[0].empty() || fields[0][0] != '/') continue;
    VolumeInfo info;
    info.mountPoint = trimTrailingSlash(std::string(fields[0]));
    info.driveType = parseTypeMask(fields[1]);
    info.label = std::string(fields[2]);
    info.serial = serialFromUuid(fields[3]);
    info.fsType = std::string(fields[4]);
    info.simulated = true;
    volumes.push_back(std::move(info));
  }
  return volumes;
}

template <typename Item, typename MountOf>
const Item* longestContaining(const std::vector<Item>& items, const std::string& path, MountOf mountOf) {
  const Item* best = nullptr;
  size_t bestLength = 0;
  for (const Item& item : items) {
    const std::string mount = trimTrailingSlash(mountOf(item));
    if (contains(mount, path) && (!best || mount.size() >= bestLength)) {
      best = &item;
      bestLength = mount.size();
    }
  }
  return best;
}

// The statx bits of a mount's number (Linux 5.8) and of its number that is
// never used again (Linux 6.8), for system headers older than them.
constexpr unsigned kStatxMountId = 0x1000U;
constexpr unsigned kStatxMountIdUnique = 0x4000U;

// File systems whose birth times are stored with the files, so that a
// folder's birth time stays what it was across mounts and drivers.
bool keepsBirthTimes(uint32_t magic) {
  static constexpr std::array<uint32_t, 8> kStoring = {
      0xEF53,      // ext2, ext3, ext4
      0x9123683E,  // btrfs
      0x58465342,  // XFS
      0xF2F52010,  // F2FS
      0x5346544E,  // NTFS (classic magic)
      0x7366746E,  // the kernel's ntfs3
      0xCA451A4E,  // bcachefs
      0x2FC12FC1,  // ZFS
  };
  return std::find(kStoring.begin(), kStoring.end(), magic) != kStoring.end();
}

std::optional<struct statx> statFolder(const std::string& path, unsigned mask) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, mask, &info) != 0) return std::nullopt;
  return info;
}

// The system's mount table, read again only when it has changed (the kernel
// marks /proc/self/mountinfo with POLLPRI) or has been kept for a few
// seconds, and each mount described (label, serial, drive type) once, when
// first asked for: a look-up per search result then costs no file reads.
class MountTableCache {
 public:
  static MountTableCache& instance() {
    static MountTableCache cache;
    return cache;
  }

  std::optional<VolumeInfo> volumeOf(const std::string& path) {
    std::lock_guard lock(mutex_);
    refreshIfStale();
    const Mount* found = longestContaining(mounts_, path, [](const Mount& m) { return m.entry.mountPoint; });
    if (!found) return std::nullopt;
    return describe(mounts_[static_cast<size_t>(found - mounts_.data())]);
  }

  std::vector<VolumeInfo> all() {
    std::lock_guard lock(mutex_);
    refreshIfStale();
    std::vector<VolumeInfo> volumes;
    for (Mount& mount : mounts_) volumes.push_back(describe(mount));
    return volumes;
  }

  uint64_t reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  struct Mount {
    MountEntry entry;
    std::optional<VolumeInfo> info;
  };

  MountTableCache() { open(); }

  static constexpr std::chrono::seconds kMaxAge{3};

  // The mount table a descriptor of /proc/self/mountinfo shows is the one
  // the process had when it was opened: a process that moves to another
  // (unshare, setns) opens it again.
  static ino_t mountNamespace() {
    struct stat info {};
    return ::stat("/proc/self/ns/mnt", &info) == 0 ? info.st_ino : 0;
  }
  void open() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    namespace_ = mountNamespace();
    read_ = false;
  }

  bool changedSinceRead() const {
    if (fd_ < 0) return true;
    struct pollfd p = {fd_, POLLPRI, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
  }

  void refreshIfStale() {
    if (mountNamespace() != namespace_) open();
    const auto now = std::chrono::steady_clock::now();
    if (read_ && now - readAt_ < kMaxAge && !changedSinceRead()) return;
    std::string text;
    if (fd_ >= 0) {
      // Reading the table through the polled descriptor clears its mark.
      ::lseek(fd_, 0, SEEK_SET);
      char buffer[16384];
      ssize_t n;
      while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    } else {
      readWholeFile("/proc/self/mountinfo", &text);
    }
    mounts_.clear();
    for (MountEntry& entry : parseMountInfo(text)) mounts_.push_back(Mount{std::move(entry), std::nullopt});
    read_ = true;
    readAt_ = now;
    ++reads_;
  }

  static VolumeInfo describe(Mount& mount) {
    if (!mount.info) mount.info = describeMount(mount.entry);
    return *mount.info;
  }

  std::mutex mutex_;
  int fd_ = -1;
  ino_t namespace_ = 0;
  bool read_ = false;
  std::chrono::steady_clock::time_point readAt_;
  uint64_t reads_ = 0;
  std::vector<Mount> mounts_;
};

}  // namespace

std::vector<MountEntry> readMountTable() {
  std::string text;
  readWholeFile("/proc/self/mountinfo", &text);
  return parseMountInfo(text);
}

std::optional<FolderPlace> placeOfPath(const std::vector<MountEntry>& mounts, const std::string& resolvedPath) {
  // The last of equal mount points is the one on top.
  const MountEntry* mount = longestContaining(mounts, resolvedPath, [](const MountEntry& m) { return m.mountPoint; });
  if (!mount) return std::nullopt;
  const std::string mountPoint = trimTrailingSlash(mount->mountPoint);
  const std::string below = mountPoint == "/" ? resolvedPath.substr(1) : resolvedPath.substr(mountPoint.size());
  std::string path = trimTrailingSlash(mount->root);
  if (!below.empty()) {
    if (path != "/" && below.front() != '/') path += '/';
    if (path == "/" && below.front() == '/') path.clear();
    path += below;
  }
  return FolderPlace{mount->majorMinor, trimTrailingSlash(path)};
}

uint32_t serialFromUuid(std::string_view uuid) {
  uint32_t serial = 0;
  int digits = 0;
  for (char c : uuid) {
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    serial = serial * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    if (++digits == 8) break;
  }
  return serial;
}

std::optional<VolumeInfo> volumeOfPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (auto simulated = simulatedVolumes()) {
    if (const VolumeInfo* found =
            longestContaining(*simulated, path, [](const VolumeInfo& v) { return v.mountPoint; }))
      return *found;
  }
  return MountTableCache::instance().volumeOf(path);
}

std::vector<VolumeInfo> listVolumes() {
  if (auto simulated = simulatedVolumes()) return *simulated;
  return MountTableCache::instance().all();
}

uint64_t mountTableReads() { return MountTableCache::instance().reads(); }

uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  const int64_t since1601 = seconds + static_cast<int64_t>(kSecondsFrom1601To1970);
  if (since1601 < 0) return 0;
  return static_cast<uint64_t>(since1601) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
}

int64_t unixFromFileTime(uint64_t fileTime) {
  return static_cast<int64_t>(fileTime / 10000000ULL) - static_cast<int64_t>(kSecondsFrom1601To1970);
}

uint64_t creationTimeOn(uint32_t fileSystemMagic, std::optional<uint64_t> birthTime, uint64_t changeTime) {
  // An ISO 9660 disc is written once: its folders carry the times recorded
  // on it, and its root's is the disc's recording time. Its serial (from the
  // volume's date, as blkid gives it) is the same for every disc of a day,
  // so the root's time is what tells them apart.
  constexpr uint32_t kIso9660 = 0x9660;
  if (fileSystemMagic == kIso9660) return birthTime.value_or(changeTime);
  return birthTime && keepsBirthTimes(fileSystemMagic) ? *birthTime : 0;
}

std::optional<uint64_t> folderTime(const std::string& path) {
  const auto info = statFolder(path, STATX_BTIME | STATX_CTIME);
  if (!info) return std::nullopt;
  struct statfs fileSystem {};
  if (::statfs(path.c_str(), &fileSystem) != 0) return 0;
  std::optional<uint64_t> birth;
  if (info->stx_mask & STATX_BTIME) birth = fileTimeFromUnix(info->stx_btime.tv_sec, info->stx_btime.tv_nsec);
  return creationTimeOn(static_cast<uint32_t>(fileSystem.f_type), birth,
                        fileTimeFromUnix(info->stx_ctime.tv_sec, info->stx_ctime.tv_nsec));
}

std::optional<uint64_t> mountIdOfPath(const std::string& path) {
  // What the system has cached serves: a network or FUSE file system is not
  // asked for the folder's attributes, which the mount's number is none of.
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, kStatxMountIdUnique | kStatxMountId, &info) != 0 ||
      !(info.stx_mask & (kStatxMountIdUnique | kStatxMountId)))
    return std::nullopt;
  return info.stx_mnt_id;
}

std::optional<uint64_t> lastWriteTime(const std::string& path) {
  const auto info = statFolder(path, STATX_MTIME);
  if (!info) return std::nullopt;
  return fileTimeFromUnix(info->stx_mtime.tv_sec, info->stx_mtime.tv_nsec);
}

uint64_t totalBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
}

}  // namespace platform
