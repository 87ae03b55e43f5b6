// What a path that the index holds, or may come to hold, is now, as a build
// of its source would see it. A build walks down from the source's root,
// never through a symbolic link, and enters only folders and regular files:
// a link, a device or a pipe is never a file of the index, nor is anything
// reached through a link below the root. The root itself may be reached
// through links (a home folder under a linked /home). The refresh, the live
// update and the removal of a folder's files all decide by this look, so
// that each of them leaves the index as a build would.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "core/data_source_list.h"

enum class EntryKind {
  File,     // a regular file the walk would reach
  Folder,   // a folder the walk would enter
  Gone,     // nothing the walk would reach: absent, a link, or behind one
  Unknown,  // cannot be told now (no access, an I/O error): kept as it was
};

struct IndexedEntry {
  EntryKind kind = EntryKind::Unknown;
  struct stat status {};  // of the entry itself, when it is a file or a folder
  int error = 0;          // the failure that decided Gone or Unknown, if any
};

// The entry at `path` itself, never followed when it is a link.
IndexedEntry lookAtEntry(const std::string& path);

// Whether the folders between `root` and the entry at `path` (both left
// out) are all folders, none of them a link: Folder when they are, Gone or
// Unknown when not. Folder when `path` is not below `root` or `root` is
// empty: nothing is known of the walk's way there.
EntryKind lookAtWay(const std::string& path, std::string_view root);

// The entry and its way from `root` together.
IndexedEntry lookAtIndexedEntry(const std::string& path, std::string_view root);

// The source whose root is the longest one that holds the folder, by whole
// path components; null when none does.
DataSourceBase* sourceOfFolder(DataSourceList& sources, const std::string& folder);
