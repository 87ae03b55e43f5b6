// listFolderEntries: one walk over a folder's entries that hands over every
// entry with what examining it gave: its lstat facts or the error that kept
// them back. A caller can't pass over an entry it could not examine without
// seeing that it did.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace platform {

// What the listing finds out about each entry.
enum class EntryFacts {
  // Each entry is examined (lstat): `info` or `error`.
  Examined,
  // Only the type the folder gives (no lstat): a walk that needs more of an
  // entry, or whose folder gives DT_UNKNOWN, asks examineEntry, whose error
  // it then has in hand.
  Types,
};

struct FolderListingEntry {
  std::string name;
  // The type the folder gives the entry (DT_REG, DT_DIR, ..., or DT_UNKNOWN
  // where the file system tells none).
  unsigned char type = 0;
  // Examined: 0 when `info` holds the entry's lstat facts (links not
  // followed); else the errno of lstat (EACCES in a folder that can be read
  // but not entered, EIO on a failing medium), and `info` is empty.
  // Types: always 0, `info` empty.
  int error = 0;
  struct stat info {};
};

using FolderEntryVisitor = std::function<bool(const FolderListingEntry&)>;

// Calls `each` for every entry of `folder` other than "." and "..", in the
// folder's order, until it returns false. An entry removed between the
// listing and its lstat (ENOENT) is left out. Returns 0, or the errno of
// opening or reading the folder (entries handed over before a read error
// stand).
int listFolderEntries(const std::string& folder, const FolderEntryVisitor& each,
                      EntryFacts facts = EntryFacts::Examined);

// The same over an open folder, read from its start through a duplicate of
// `folderFd` (which shares its position; the descriptor stays the caller's).
int listFolderEntries(int folderFd, const FolderEntryVisitor& each, EntryFacts facts = EntryFacts::Examined);

// The lstat facts of the entry `name` of the open folder `folderFd`: 0, or
// the errno that kept them back.
[[nodiscard]] int examineEntry(int folderFd, const std::string& name, struct stat* info);

}  // namespace platform
