// listFolderEntries: one walk over a folder's entries that hands over every
// entry with what examining it gave: its lstat facts or the error that kept
// them back. A caller can't pass over an entry it could not examine without
// seeing that it did.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace platform {

struct FolderListingEntry {
  std::string name;
  // The type the folder gives the entry (DT_REG, DT_DIR, ..., or DT_UNKNOWN
  // where the file system tells none).
  unsigned char type = 0;
  // 0: `info` holds the entry's lstat facts (links not followed); else the
  // errno of lstat (EACCES in a folder that can be read but not entered, EIO
  // on a failing medium), and `info` is empty.
  int error = 0;
  struct stat info {};
};

// Calls `each` for every entry of `folder` other than "." and "..", in the
// folder's order, until it returns false. An entry removed between the
// listing and its lstat (ENOENT) is left out. Returns 0, or the errno of
// opening or reading the folder (entries handed over before a read error
// stand).
int listFolderEntries(const std::string& folder, const std::function<bool(const FolderListingEntry&)>& each);

}  // namespace platform
