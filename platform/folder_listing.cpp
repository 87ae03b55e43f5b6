/*
 * Walks a folder with readdir and hands each entry to a visitor, with its lstat facts taken
 * through fstatat against the open folder's descriptor when asked. Both public overloads end in
 * one loop that owns and closes the DIR.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Reads `dir` to its end (or until `each` says stop) and closes it.
int listOpenFolder(DIR* dir, const FolderEntryVisitor& each, EntryFacts facts) {
  const int fd = ::dirfd(dir);
  int error = 0;
  FolderListingEntry item;
  for (;;) {
    // errno is cleared because readdir returns null both at the end and on error; only an errno
    // set by the call tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    item.name = name;
    item.type = entry->d_type;
    item.info = {};
    item.error = 0;
    if (facts == EntryFacts::Examined) {
      item.error = ::fstatat(fd, name, &item.info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
      if (item.error == ENOENT) continue;  // gone since it was listed
    }
    if (!each(item)) break;
  }
  ::closedir(dir);
  return error;
}

}  // namespace

int listFolderEntries(const std::string& folder, const FolderEntryVisitor& each, EntryFacts facts) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno;
  return listOpenFolder(dir, each, facts);
}

int listFolderEntries(int folderFd, const FolderEntryVisitor& each, EntryFacts facts) {
  // fdopendir takes over the duplicate, and closedir later closes it, leaving the caller's
  // descriptor open; the copy shares the file offset, hence the rewind before reading.
  const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return errno;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    const int error = errno;
    ::close(listFd);
    return error;
  }
  ::rewinddir(dir);
  return listOpenFolder(dir, each, facts);
}

int examineEntry(int folderFd, const std::string& name, struct stat* info) {
  return ::fstatat(folderFd, name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace platform
