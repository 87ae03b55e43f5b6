// SyncHeldFolder: a folder of a sync pair opened from the pair's root down,
// each level relative to the one above, and held open, so that what is
// made, written, renamed and deleted in it lands in that folder and nowhere
// else. Only the folder reached stays open (one descriptor, however deep). A level swapped for a
// symbolic link (by another user of a shared folder, say) after the engine
// looked at it is not followed: it would lead the writes out of the pair.
// The root itself is opened by its path (a pair's root may be a link) and
// must still be the folder (device and inode) it was when the pair began:
// a stick taken out leaves its empty mount point, where nothing is made.
#pragma once

#include <string>

#include "sync/sync_file_system.h"

class SyncHeldFolder {
 public:
  SyncHeldFolder() = default;
  ~SyncHeldFolder();
  SyncHeldFolder(const SyncHeldFolder&) = delete;
  SyncHeldFolder& operator=(const SyncHeldFolder&) = delete;

  // Holds `folder`, which is `root` or lies below it. `rootId` (null: any)
  // is the identity the root must have. With `makeMissing`, levels below
  // the root that are missing are made, never the root itself. 0, or
  // ENOENT (the root or a level is missing, or the root is another folder
  // now), kSyncFolderIsLink (a level below the root is a symbolic link),
  // ENOTDIR (a level is no folder), EINVAL (`folder` is not within `root`),
  // or the errno of the failure.
  int hold(const std::string& root, const SyncFileId* rootId, const std::string& folder, bool makeMissing);
  // The held folder's descriptor (opened O_PATH: for the *at calls and
  // fstat/fstatfs), -1 unless hold succeeded.
  int fd() const { return fd_; }

 private:
  void release();
  // Lets go of what is held and returns `error`: a hold that fails holds
  // nothing.
  int held(int error);
  void descend(int level);
  int fd_ = -1;
};
