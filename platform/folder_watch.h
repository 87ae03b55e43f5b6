// FolderWatch: change notification for whole folder trees, over inotify.
// inotify watches one folder at a time, so every folder of a tree gets a
// watch of its own: the folders there at the start, and each folder created
// or moved in later, whose contents are then reported as added (they may
// have been filled before its watch existed).
//
// Changes are numbered as the program's change records number them:
// 1 added, 2 removed, 3 modified (written and closed, or its times or
// attributes changed), 4 renamed away (old name), 5 renamed here (new name).
// A folder's change says so: a folder renamed or moved away takes every
// file below it along, which the folder's own change alone must tell (no
// change comes for them).
//
// Changes can be lost: when the kernel's event queue overflows, or when no
// further watch can be had (the per-user limit fs.inotify.max_user_watches).
// The watch then notes it (takeChangesLost) so that its owner can have the
// folders compared with the index instead.
//
// One thread waits; any thread may end its wait with cancelWait.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/volumes.h"

namespace platform {

// The type of the file system that holds `path`, as /proc/self/mountinfo
// names it ("ext4", "nfs4", "fuse.sshfs" ...); the last mount over the
// longest mount point on the way counts. Empty when it cannot be told.
std::string fileSystemType(const std::string& path);

// Whether a watch sees the changes of a file system of this type. A
// network file system (nfs, cifs, smb3, 9p, ceph ...) or a file system in
// user space over another store (fuse.sshfs, fuse.bindfs, fuse.rclone ...)
// gives events only for changes made through this machine's mount, none
// for those made on the server or under it; such folders are compared with
// the index on a schedule instead. A FUSE file system over a block device
// (fuseblk: NTFS or exFAT media) is only changed through its mount.
bool givesChangeEvents(const std::string& fileSystemType);

// The folders inside watched roots whose contents a change of the mount
// table replaced: the mount point of each mount made or removed between the
// two readings (a mount is told by its number, its place, device, folder
// shown and type: numbers are given again) that lies strictly inside
// one of `roots` (written as the mount table writes paths, links resolved).
// A folder inside another one listed is left to it. A mount over a root or
// over a folder above it is none of them: the root's path then leads to
// another folder, which the watcher tells by the root's identity.
std::vector<std::string> remountedFolders(const std::vector<MountEntry>& before, const std::vector<MountEntry>& after,
                                          const std::vector<std::string>& roots);

// Whether a file system that gives no change events is mounted strictly
// inside `root` (links resolved).
bool holdsMountWithoutEvents(const std::vector<MountEntry>& mounts, const std::string& root);

struct FolderChange {
  std::string path;
  int action = 0;
  bool isFolder = false;
};

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // False when the system gave no inotify instance (errno in *error).
  bool open(int* error);

  // Watches `root` (also when it is a symbolic link to a folder) and every
  // folder below it (symbolic links below the root are not followed). 0 when the root is watched, else the errno of its watch
  // (ENOENT, EACCES, ENOTDIR, ENOSPC for the watch limit...). Folders below
  // the root that can't be read are left out; a watch limit reached below
  // the root marks changes as lost.
  // With `added`, everything below the root is reported there as added (a
  // root that came back or appeared late may have been filled meanwhile).
  int watchTree(const std::string& root, std::vector<FolderChange>* added = nullptr);
  // Whether `folder` itself has a watch (a root that was deleted has none).
  bool isWatched(const std::string& folder) const;
  // Lets go of the watches of `folder` and of everything below it.
  void forgetTree(const std::string& folder);

  enum class Wait { Changes, Cancelled, Failed, TimedOut };
  // Waits for the next batch of changes and appends them to *changes.
  // Cancelled once cancelWait was called (and from then on); TimedOut when
  // `timeoutMs` (>= 0) passed without a change.
  Wait waitForChanges(std::vector<FolderChange>* changes, int timeoutMs = -1);
  // Ends the current or next waitForChanges, and a watchTree under way
  // (which then leaves the rest of its tree unwatched); safe from any thread.
  void cancelWait();

  // True when changes were lost since the last call.
  bool takeChangesLost();
  // True when the mount table changed since the last call (a wait then
  // ends with Changes, maybe none); the changes of the table made before
  // open are not told.
  bool takeMountsChanged();
  // The number of folders watched.
  size_t watchCount() const { return folders_.size(); }

  // At most this many folders per watch from now on (0: only the system's
  // limit); tests play the system's watch limit with it.
  static void setWatchLimit(size_t limit);

 private:
  // Watches the tree below `folder`; with `added`, its files and folders are
  // reported as added.
  void addTree(const std::string& folder, std::vector<FolderChange>* added);
  // `followLink`: a link to a folder gets the folder's watch.
  int addWatch(const std::string& folder, bool* isNew, bool followLink = false);
  void handleEvents(const char* buffer, size_t length, std::vector<FolderChange>* changes);

  int inotifyFd_ = -1;
  int wakeFd_ = -1;
  int mountsFd_ = -1;  // /proc/self/mountinfo, which polls POLLPRI when the mounts change
  std::map<int, std::string> folders_;  // watch descriptor -> folder path
  bool changesLost_ = false;
  bool mountsChanged_ = false;
  std::atomic<bool> cancelled_{false};
};

}  // namespace platform
