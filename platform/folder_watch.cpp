#include "platform/folder_watch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/folder_listing.h"

namespace platform {

namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

std::string childPath(const std::string& folder, const char* name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isUnder(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder.back() == '/' || path[folder.size()] == '/'));
}

// Whether a folder entry is a folder (never following a link).
bool isFolderEntry(const std::string& path, unsigned char type) {
  if (type == DT_DIR) return true;
  if (type != DT_UNKNOWN) return false;
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::atomic<size_t> watchLimit{0};

// A mount point as mountinfo writes it: space, tab, newline and backslash
// as octal escapes.
std::string unescapeMountField(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        text += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

}  // namespace

std::string fileSystemType(const std::string& path) {
  char resolved[PATH_MAX];
  const std::string target = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, best;
  size_t bestLength = 0;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    const size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream rest(line.substr(separator + 3));
    std::string type;
    if (!(rest >> type)) continue;
    mountPoint = unescapeMountField(mountPoint);
    if (!isUnder(target, mountPoint)) continue;
    // Later lines are mounts made later: one over the same point hides it.
    if (mountPoint.size() >= bestLength) {
      best = type;
      bestLength = mountPoint.size();
    }
  }
  return best;
}

bool givesChangeEvents(const std::string& type) {
  if (type == "fuseblk") return true;
  if (type == "fuse" || type.compare(0, 5, "fuse.") == 0) return false;
  static const char* const kRemote[] = {"nfs",  "nfs4",      "cifs",   "smb3",  "smbfs", "9p",
                                        "ceph", "glusterfs", "lustre", "afs",   "davfs", "gpfs",
                                        "ncpfs", "coda",     "beegfs", "virtiofs"};
  for (const char* remote : kRemote)
    if (type == remote) return false;
  return true;
}

std::vector<std::string> remountedFolders(const std::vector<MountEntry>& before, const std::vector<MountEntry>& after,
                                          const std::vector<std::string>& roots) {
  // The kernel gives a freed mount number to the next mount made: a mount
  // is told by its number together with where it is and what it shows.
  const auto key = [](const MountEntry& mount) {
    return mount.id + '\n' + mount.mountPoint + '\n' + mount.majorMinor + '\n' + mount.root + '\n' + mount.device +
           '\n' + mount.fsType;
  };
  std::set<std::string> keysBefore, keysAfter;
  for (const MountEntry& mount : before) keysBefore.insert(key(mount));
  for (const MountEntry& mount : after) keysAfter.insert(key(mount));
  std::set<std::string> changed;
  for (const MountEntry& mount : after)
    if (!keysBefore.count(key(mount))) changed.insert(mount.mountPoint);
  for (const MountEntry& mount : before)
    if (!keysAfter.count(key(mount))) changed.insert(mount.mountPoint);
  std::vector<std::string> folders;
  // In name order a folder comes before those inside it.
  for (const std::string& mountPoint : changed) {
    const bool inRoot = std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
      return mountPoint != root && isUnder(mountPoint, root);
    });
    if (!inRoot) continue;
    if (!folders.empty() && isUnder(mountPoint, folders.back())) continue;
    folders.push_back(mountPoint);
  }
  return folders;
}

bool holdsMountWithoutEvents(const std::vector<MountEntry>& mounts, const std::string& root) {
  return std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& mount) {
    return mount.mountPoint != root && isUnder(mount.mountPoint, root) && !givesChangeEvents(mount.fsType);
  });
}

void FolderWatch::setWatchLimit(size_t limit) { watchLimit = limit; }

FolderWatch::FolderWatch() = default;

FolderWatch::~FolderWatch() {
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (mountsFd_ >= 0) ::close(mountsFd_);
}

bool FolderWatch::open(int* error) {
  inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) {
    if (error) *error = errno;
    return false;
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    if (error) *error = errno;
    ::close(inotifyFd_);
    inotifyFd_ = -1;
    return false;
  }
  // Without it, mounts made later inside the trees are not followed.
  mountsFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  return true;
}

int FolderWatch::addWatch(const std::string& folder, bool* isNew, bool followLink) {
  const size_t limit = watchLimit;
  const uint32_t events = followLink ? kWatchedEvents & ~IN_DONT_FOLLOW : kWatchedEvents;
  const int watch = limit && folders_.size() >= limit ? (errno = ENOSPC, -1)
                                                       : ::inotify_add_watch(inotifyFd_, folder.c_str(), events);
  if (watch < 0) {
    const int error = errno;
    if (error == ENOSPC || error == ENOMEM) changesLost_ = true;
    return -error;
  }
  // A folder seen a second time (a bind mount, or a loop) gives its first
  // watch back; its tree is watched already.
  *isNew = folders_.emplace(watch, folder).second;
  return watch;
}

int FolderWatch::watchTree(const std::string& root, std::vector<FolderChange>* added) {
  if (inotifyFd_ < 0) return EBADF;
  bool isNew = false;
  // The root may be a link the user chose, as a build walks it; below it no
  // link is followed.
  const int watch = addWatch(root, &isNew, true);
  if (watch < 0) return -watch;
  if (isNew) addTree(root, added);
  return 0;
}

bool FolderWatch::isWatched(const std::string& folder) const {
  for (const auto& [watch, path] : folders_)
    if (path == folder) return true;
  return false;
}

void FolderWatch::addTree(const std::string& folder, std::vector<FolderChange>* added) {
  // The folder's own watch exists before it is listed, so an entry made
  // meanwhile is either listed here or reported by the watch.
  // A folder that can't be listed, or stops listing, adds what it gave:
  // its own watch stands and reports what changes in it from now on.
  std::vector<std::string> subfolders;
  platform::listFolderEntries(
      folder,
      [&](const platform::FolderListingEntry& entry) {
        const std::string path = childPath(folder, entry.name.c_str());
        // An entry that can't be examined is taken for a file.
        const bool isFolder = isFolderEntry(path, entry.type);
        if (added) added->push_back({path, 1, isFolder});
        if (isFolder) subfolders.push_back(path);
        return true;
      },
      platform::EntryFacts::Types);
  for (const std::string& subfolder : subfolders) {
    if (cancelled_) return;
    bool isNew = false;
    if (addWatch(subfolder, &isNew) >= 0 && isNew) addTree(subfolder, added);
  }
}

void FolderWatch::forgetTree(const std::string& folder) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (isUnder(it->second, folder)) {
      ::inotify_rm_watch(inotifyFd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

FolderWatch::Wait FolderWatch::waitForChanges(std::vector<FolderChange>* changes, int timeoutMs) {
  if (inotifyFd_ < 0) return Wait::Failed;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    // A poll that tells a change of the mount table tells it once.
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}, {mountsFd_, POLLPRI, 0}};
    const int ready = ::poll(fds, 3, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (ready == 0) return Wait::TimedOut;
    if (fds[0].revents) return Wait::Cancelled;
    if (fds[2].revents & (POLLPRI | POLLERR)) mountsChanged_ = true;
    if (fds[1].revents & (POLLERR | POLLNVAL)) return Wait::Failed;
    if (fds[2].revents & POLLNVAL) mountsFd_ = -1;
    if (!(fds[1].revents & POLLIN)) {
      if (mountsChanged_) return Wait::Changes;
      continue;
    }
    const ssize_t length = ::read(inotifyFd_, buffer, sizeof buffer);
    if (length < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Wait::Failed;
    }
    handleEvents(buffer, static_cast<size_t>(length), changes);
    return Wait::Changes;
  }
}

void FolderWatch::handleEvents(const char* buffer, size_t length, std::vector<FolderChange>* changes) {
  for (size_t offset = 0; offset + sizeof(inotify_event) <= length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
    offset += sizeof(inotify_event) + event->len;
    if (event->mask & IN_Q_OVERFLOW) {
      changesLost_ = true;
      continue;
    }
    const auto folder = folders_.find(event->wd);
    if (folder == folders_.end()) continue;
    if (event->mask & IN_IGNORED) {
      // The folder is gone, or its file system was unmounted.
      folders_.erase(folder);
      continue;
    }
    if (event->len == 0 || event->name[0] == '\0') continue;
    const std::string path = childPath(folder->second, event->name);
    if (event->mask & IN_ISDIR) {
      if (event->mask & IN_CREATE) {
        changes->push_back({path, 1, true});
      } else if (event->mask & IN_MOVED_TO) {
        changes->push_back({path, 5, true});
      } else if (event->mask & IN_MOVED_FROM) {
        // Its watches would go on naming the old place.
        forgetTree(path);
        changes->push_back({path, 4, true});
        continue;
      } else if (event->mask & IN_DELETE) {
        changes->push_back({path, 2, true});
        continue;
      } else {
        continue;
      }
      bool isNew = false;
      if (addWatch(path, &isNew) >= 0 && isNew) addTree(path, changes);
      continue;
    }
    if (event->mask & IN_CREATE) changes->push_back({path, 1});
    else if (event->mask & IN_DELETE) changes->push_back({path, 2});
    else if (event->mask & (IN_CLOSE_WRITE | IN_ATTRIB)) changes->push_back({path, 3});
    else if (event->mask & IN_MOVED_FROM) changes->push_back({path, 4});
    else if (event->mask & IN_MOVED_TO) changes->push_back({path, 5});
  }
}

void FolderWatch::cancelWait() {
  cancelled_ = true;
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

bool FolderWatch::takeMountsChanged() {
  const bool changed = mountsChanged_;
  mountsChanged_ = false;
  return changed;
}

bool FolderWatch::takeChangesLost() {
  const bool lost = changesLost_;
  changesLost_ = false;
  return lost;
}

}  // namespace platform
