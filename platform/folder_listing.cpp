#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>

namespace platform {

int listFolderEntries(const std::string& folder, const std::function<bool(const FolderListingEntry&)>& each) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno;
  const int fd = ::dirfd(dir);
  int error = 0;
  FolderListingEntry item;
  for (;;) {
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
    item.error = ::fstatat(fd, name, &item.info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (item.error == ENOENT) continue;  // gone since it was listed
    if (!each(item)) break;
  }
  ::closedir(dir);
  return error;
}

}  // namespace platform
