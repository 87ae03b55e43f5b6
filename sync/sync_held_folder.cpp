#include "sync/sync_held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sync/sync_rules.h"

namespace {

constexpr int kLevelFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Why `name` in the folder `parent` could not be opened as a folder: a link
// is told apart from other entries that are no folder.
int levelFailure(int parent, const char* name, int error) {
  struct stat info {};
  if ((error == ENOTDIR || error == ELOOP) && ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode))
    return kSyncFolderIsLink;
  return error;
}

}  // namespace

SyncHeldFolder::~SyncHeldFolder() { release(); }

int SyncHeldFolder::held(int error) {
  release();
  return error;
}

void SyncHeldFolder::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SyncHeldFolder::descend(int level) {
  // The level reached is the folder itself whatever becomes of the names
  // above it: the one above is let go (a tree may be deeper than the
  // descriptors a process may have).
  release();
  fd_ = level;
}

int SyncHeldFolder::hold(const std::string& givenRoot, const SyncFileId* rootId, const std::string& folder,
                         bool makeMissing) {
  release();
  // A root written with a final slash holds its own folder too.
  std::string root = givenRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!folderIsWithin(folder, root)) return EINVAL;
  // The root by its path, links and all.
  const int top = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return errno;
  fd_ = top;
  struct stat info {};
  if (::fstat(top, &info) != 0) return held(errno);
  if (rootId &&
      (static_cast<uint64_t>(info.st_dev) != rootId->device || static_cast<uint64_t>(info.st_ino) != rootId->inode))
    return held(ENOENT);
  size_t at = root.size();
  while (at < folder.size()) {
    if (folder[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = std::min(folder.find('/', at), folder.size());
    const std::string name = folder.substr(at, end - at);
    at = end;
    if (name == ".") continue;
    // ".." would climb back out of what is held.
    if (name == "..") return held(EINVAL);
    int level = ::openat(fd_, name.c_str(), kLevelFlags);
    if (level < 0 && errno == ENOENT && makeMissing) {
      if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) return held(errno);
      level = ::openat(fd_, name.c_str(), kLevelFlags);
    }
    if (level < 0) return held(levelFailure(fd_, name.c_str(), errno));
    descend(level);
  }
  return 0;
}
