#include "platform/closing_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/volumes.h"

namespace platform {

namespace {

// The mounts whose files' close may wait for a driver, by mount number.
std::set<std::string> mountsOfMedia() {
  std::set<std::string> media;
  for (const MountEntry& mount : readMountTable()) {
    if (mountMayHang(mount)) media.insert(mount.id);
  }
  return media;
}

// The mount number of an open file from /proc; empty for a socket or a
// pipe, whose mounts the table does not list anyway.
std::string mountOfFile(int fd) {
  std::string info;
  if (!readWholeFile("/proc/self/fdinfo/" + std::to_string(fd), &info)) return {};
  const std::size_t at = info.find("mnt_id:");
  if (at == std::string::npos) return {};
  const std::size_t begin = info.find_first_not_of(" \t", at + 7);
  const std::size_t end = info.find('\n', begin);
  return begin == std::string::npos ? std::string() : info.substr(begin, end - begin);
}

// Whether the end lets go of the open file: a socket (the display's
// connection, the instance socket) or a file of the file system (the
// instance lock, the index). The toolkit's own descriptors (inotify, event
// and timer descriptors, pipes, devices, shared memory) stay: its helper
// threads still read them, and one that reads the null device's end of
// file in their place takes it for a fatal fault and aborts the process.
bool letGoAtTheEnd(int fd) {
  char target[64] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  const std::string_view name(target, static_cast<std::size_t>(length));
  if (name.starts_with("socket:")) return true;
  return name.starts_with("/") && !name.starts_with("/dev/") && !name.starts_with("/memfd:");
}

}  // namespace

void closeFilesOffMedia() {
  const std::set<std::string> media = mountsOfMedia();
  std::vector<int> open;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && fd > 2 && fd != ::dirfd(folder)) open.push_back(static_cast<int>(fd));
    }
    ::closedir(folder);
  }
  // A file is let go by putting the null device in its place, not by a
  // close: a thread that still holds its number (a worker given up, a helper
  // thread of the toolkit) would otherwise write, late, into whatever file
  // the ending process opens next under that number.
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (const int fd : open) {
    if (fd == nothing || !letGoAtTheEnd(fd) || media.contains(mountOfFile(fd))) continue;
    if (nothing < 0 || ::dup3(nothing, fd, O_CLOEXEC) < 0) ::close(fd);
  }
  if (nothing >= 0) ::close(nothing);
}

}  // namespace platform
