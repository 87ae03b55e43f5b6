/*
 * Locates a folder three ways: by its resolved path, by the identities of every folder from it up
 * to the root, and by its place in the mount table. With two folders located, it tells whether
 * they are one or nest. Overlap tests containment in both directions. Containment first looks for
 * the outer folder's identity in the inner chain, then compares paths within one file system.
 * syncPairFoldersOverlap locates both folders on the real file system and sets the letter-case
 * flags before comparing.
 */
#include "sync/sync_folder_place.h"

#include <algorithm>

#include "sync/sync_rules.h"

bool locateSyncFolder(SyncFileSystem& files, const std::vector<platform::MountEntry>& mounts,
                      const std::string& folder, SyncFolderWhere* where) {
  *where = SyncFolderWhere();
  where->resolved = files.resolvedPath(folder);
  // Only an absolute resolved path can be walked up to "/"; an empty one means resolution failed.
  if (where->resolved.empty() || where->resolved[0] != '/') return false;
  // For example, "/home/a/b" pushes the identities of /home/a/b, /home/a, /home and / in that
  // order, so chain.front() is the folder itself.
  for (std::string path = where->resolved;;) {
    bool isFolder = false;
    SyncFileId id;
    if (files.probeFolder(path, &isFolder, &id) != 0) return false;
    where->chain.push_back(id);
    if (path == "/") break;
    path = parentSyncFolder(path);
  }
  where->place = platform::placeOfPath(mounts, where->resolved);
  return true;
}

bool syncFolderLiesWithin(const SyncFolderWhere& inner, const SyncFolderWhere& outer) {
  if (inner.chain.empty() || outer.chain.empty()) return false;
  // If any identity on the inner chain matches the outer folder, inner is outer or lies below it,
  // whatever paths reached them.
  if (std::find(inner.chain.begin(), inner.chain.end(), outer.chain.front()) != inner.chain.end()) return true;
  // A bind mount of a folder inside the other shows it under a path that
  // no identity on the way up reveals; its place in the file system does.
  if (!inner.place || !outer.place || inner.place->majorMinor != outer.place->majorMinor) return false;
  const bool fold = inner.foldsCase || outer.foldsCase;
  // The paths within the file system are folded only when either volume folds case, so two
  // spellings of one folder still compare equal.
  return fold ? folderIsWithin(foldNameCase(inner.place->path), foldNameCase(outer.place->path))
              : folderIsWithin(inner.place->path, outer.place->path);
}

bool syncFoldersOverlap(const SyncFolderWhere& first, const SyncFolderWhere& second) {
  return syncFolderLiesWithin(first, second) || syncFolderLiesWithin(second, first);
}

bool syncFolderStaysWithin(const SyncFolderWhere& folder, const SyncFolderWhere& root) {
  return folderIsWithin(folder.resolved, root.resolved);
}

bool syncPairFoldersOverlap(const std::string& folder1, const std::string& folder2) {
  PosixSyncFileSystem files;
  const std::vector<platform::MountEntry> mounts = files.mountTable();
  SyncFolderWhere first, second;
  if (!locateSyncFolder(files, mounts, folder1, &first) || !locateSyncFolder(files, mounts, folder2, &second))
    return false;
  first.foldsCase = !files.tellsCaseApart(folder1, false, nullptr);
  second.foldsCase = !files.tellsCaseApart(folder2, false, nullptr);
  return syncFoldersOverlap(first, second);
}
