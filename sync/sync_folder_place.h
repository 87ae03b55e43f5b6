// Where a folder of a pair really lies, so that two folders that are one, or
// lie one inside the other, are known as such however they are reached: by a
// symbolic link (its resolved path), by a bind mount of the folder itself
// (the identities of the folders on its way up) or by a bind mount of a
// folder inside it (its place in its file system, from the mount table).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/volumes.h"
#include "sync/sync_file_system.h"

struct SyncFolderWhere {
  // The path with every link resolved.
  std::string resolved;
  // The identity of the folder, then those of the folders above it, up to
  // the root.
  std::vector<SyncFileId> chain;
  // Its file system and its path there; nothing when no mount holds it.
  std::optional<platform::FolderPlace> place;
  // Its volume takes names that differ only in letter case for one name
  // (set by the caller, who asks the volume): its path there is compared
  // so, as a FUSE driver gives each spelling an identity of its own.
  bool foldsCase = false;
};

// Locates an existing folder. False when it, or a folder above it, can't be
// found or resolved.
bool locateSyncFolder(SyncFileSystem& files, const std::vector<platform::MountEntry>& mounts,
                      const std::string& folder, SyncFolderWhere* where);

// Whether the located folder `inner` is `outer` or lies inside it.
bool syncFolderLiesWithin(const SyncFolderWhere& inner, const SyncFolderWhere& outer);

// Whether two located folders are one or lie one inside the other.
bool syncFoldersOverlap(const SyncFolderWhere& first, const SyncFolderWhere& second);

// Whether `folder` is within the folder `root` by resolved paths: false for
// a folder that a link leads out of the root's tree.
bool syncFolderStaysWithin(const SyncFolderWhere& folder, const SyncFolderWhere& root);

// For the windows that make pairs: whether two chosen folders are one or lie
// one inside the other (false when either can't be located: the run tells
// then).
bool syncPairFoldersOverlap(const std::string& folder1, const std::string& folder2);
