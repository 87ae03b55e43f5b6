// SyncFileSystem: everything the sync engine does to files, behind one small
// interface, so that tests can put a fault in any step. PosixSyncFileSystem
// is the real one.
//
// The rules that keep every file whole:
// - listings never follow symbolic links; only regular files and folders
//   are reported as such, an entry that can't be examined as Unreadable
//   with its error, everything else is Other; a FUSE FAT driver's volume
//   label, which it shows as an empty file in the volume's root, is left
//   out;
// - a copy goes to a temporary file in the destination folder, is flushed,
//   is given the source's write time (else a "Newest" pair would copy every
//   file back) and only then is renamed over the destination; a copy that
//   fails anywhere leaves the old destination as it was and no temporary
//   file behind. The times are set again after the rename, by the renamed
//   file, and checked (some FUSE drivers set the write time on a rename);
// - on volumes whose drivers take only short names or mishandle long ones
//   (FAT, exFAT, every FUSE volume) the temporary name is a short (8.3)
//   one: a FUSE FAT driver's rename of long names gave files bytes of no
//   source;
// - a copy that is asked to (the source of a move), and every copy onto a
//   FUSE volume, is read back from the destination past the system's cache
//   and compared with what was written; a copy that differs is removed;
// - a source that changes or vanishes while it is copied fails the copy, and
//   so does a destination that is no longer as the copy's decision saw it
//   (the user edited it meanwhile, or a file appeared under the name);
// - every write (a copy, a removal, a folder made, a probe file) goes
//   through its folder held open from the pair's root down (SyncHeldFolder,
//   sync/sync_held_folder.h): a folder swapped for a link during the run
//   leads no write out of the pair, and a root that is no longer the folder
//   it was (a stick taken out) gets nothing;
// - the temporary files have names no user file has (isSyncTemporaryName,
//   core/sync_temporary_name.h):
//   listings leave them out, and a later run removes the ones a killed run
//   left behind.
#pragma once

#include <cerrno>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sync_temporary_name.h"
#include "platform/volumes.h"
#include "sync/sync_source_watches.h"

// What a sync needs of one file: its write time (FILETIME: 100 ns since
// 1601, UTC) and its size, by which it is judged, and its change time, which
// no program can set back: a file rewritten in place with its write time
// restored still has facts of its own.
struct SyncFileFacts {
  uint64_t writeTime = 0;
  uint64_t size = 0;
  uint64_t changeTime = 0;
  bool operator==(const SyncFileFacts&) const = default;
};

// Which file a name leads to: the device number of its volume and its inode.
// Two names with one identity are one file (a hard link, a bind mount, or a
// volume that doesn't tell letter case apart). The reverse doesn't hold on
// every volume: a FUSE volume gives each spelling of a name an inode of its
// own, so two identities may be one file.
struct SyncFileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const SyncFileId&) const = default;
};

struct SyncFolderEntry {
  enum class Kind { File, Folder, Other, Unreadable };
  std::string name;
  Kind kind = Kind::Other;
  int error = 0;  // what kept an Unreadable entry from being examined
  SyncFileFacts facts;  // for files
  SyncFileId id;
};

// What copyFile returns when the destination is no longer as the decision
// saw it: changed, gone, or there although it was missing.
inline constexpr int kSyncDestinationChanged = EEXIST;
// What copyFile returns when the destination's volume refuses the name
// (characters or a length it cannot hold).
inline constexpr int kSyncNameRefused = EILSEQ;
// What copyFile returns for a file larger than the destination's volume
// can hold (FAT32: up to 4 GiB - 1 byte); refused before anything is
// written. A file larger than the volume's free space is refused as well,
// with ENOSPC.
inline constexpr int kSyncFileTooLarge = EFBIG;
// What a write returns when a folder on its way below the pair's root is a
// symbolic link: nothing is written through it.
inline constexpr int kSyncFolderIsLink = ELOOP;
// What copyFile returns when the copy read back from the destination is not
// what was written (the volume's driver lost it); the copy is removed.
inline constexpr int kSyncCopyDiffers = EBADMSG;

// What copyFile tells of a copy it made.
struct SyncCopyResult {
  // The identity of the new destination file.
  SyncFileId written;
  // The destination holds the source's write time (within the steps its
  // volume keeps times in, as syncTimesEqual allows).
  bool timesKept = true;
  // The copy was read back from the destination and found equal.
  bool readBack = false;
};

class SyncFileSystem {
 public:
  virtual ~SyncFileSystem() = default;

  // The roots of the pair being run: from now on every write stays inside
  // them, each folder held open from its root down (links below a root are
  // not followed), each root as the folder it is now (device and inode). A
  // write elsewhere is refused with EPERM. Until roots are given, a folder
  // written in is held from itself (makeFolders: from its `root`). A file
  // layer that writes nowhere may ignore them.
  virtual void setWriteRoots(const std::vector<std::string>& /*roots*/) {}

  // The entries of a folder other than "." and "..", in no set order,
  // without the temporary files of copies. 0, or the errno of the failure
  // (ENOENT: the folder is missing).
  virtual int listFolder(const std::string& folder, std::vector<SyncFolderEntry>* entries) = 0;
  // The facts and identity of a file (not following a final symbolic link;
  // `id` may be null). 0; ENOENT when there is none; EISDIR (a folder) or
  // EINVAL (anything else that is no regular file), with `id` set; or the
  // errno of the failure.
  virtual int probe(const std::string& path, SyncFileFacts* facts, SyncFileId* id) = 0;
  // Whether `path` is a folder, and its identity (following links, as a
  // pair's root may be one; `id` may be null).
  virtual int probeFolder(const std::string& path, bool* isFolder, SyncFileId* id) = 0;
  // Copies `source` over `destination` as described above. `expected` are
  // the facts the source was judged by: a source that no longer has them
  // fails the copy with ESTALE, and so does one that changes or vanishes
  // while copied. `destinationSeen` are the facts the destination was judged
  // by (null: it was missing); a destination that is no longer so fails the
  // copy with kSyncDestinationChanged and is left as it is.
  // With `readBack` (and on every FUSE volume) the copy is read back from
  // the destination and compared: kSyncCopyDiffers when it differs; a copy
  // that differs or can't be read back is removed.
  // `betweenChunks` runs after every chunk written or read back (the engine
  // lets window messages through there). 0 or an errno; ENOENT when the
  // destination's folder is missing, kSyncFolderIsLink when a folder on its
  // way is a link. On success `result` (may be null) tells
  // of the new destination file. A read-only destination (no write
  // permission for its owner) is not replaced: EACCES.
  virtual int copyFile(const std::string& source, const std::string& destination, const SyncFileFacts& expected,
                       const SyncFileFacts* destinationSeen, bool readBack,
                       const std::function<void()>& betweenChunks, SyncCopyResult* result) = 0;
  // Whether two files hold the same bytes, `second` read as its volume holds
  // it (past the system's cache). 0 with `same` set, or the errno of the
  // failure (ENOSYS where the file layer can't tell). `betweenChunks` runs
  // after every chunk read.
  virtual int compareContent(const std::string& /*first*/, const std::string& /*second*/,
                             const std::function<void()>& /*betweenChunks*/, bool* /*same*/) {
    return ENOSYS;
  }
  // Whether the volume that holds `folder` keeps the write times given to
  // its files (within its steps). Asked of FUSE volumes only, with a probe
  // file made and removed again when `mayWriteProbe`; other volumes, and
  // one that can't be asked, are taken to keep them.
  virtual bool keepsWriteTimes(const std::string& folder, bool mayWriteProbe) = 0;
  // Removes a file. 0 or an errno; EACCES for a read-only file (no write
  // permission for its owner), which is kept as the owner marked it;
  // kSyncFolderIsLink when a folder on its way is a link.
  virtual int removeFile(const std::string& path) = 0;
  // Makes the missing folders of `path` below `root`, one level at a time,
  // never `root` itself or anything above it: a root that is gone (a stick
  // taken out leaves its empty mount point) is not made again on another
  // volume. 0 or an errno; ENOENT when `root` is missing (or is no longer
  // the folder it was), kSyncFolderIsLink when a level is a link, ENOTDIR
  // when a level is no folder, EINVAL when `path` is not below `root`.
  virtual int makeFolders(const std::string& root, const std::string& path) = 0;
  // The path with every symbolic link resolved; empty when it can't be.
  virtual std::string resolvedPath(const std::string& path) = 0;
  // Whether the volume that holds `folder` (links resolved) tells names apart
  // that differ only in letter case (false for vfat, exfat and the like). The
  // volume is asked: a name of it is looked up in its other case, and where
  // it has no name to ask with and `mayWriteProbe`, a probe file is made and
  // removed again; a volume that can't be asked is judged by its type.
  // `wholeDevice` (may be null) tells whether the answer holds for every
  // folder of the folder's device number: not while folders play volumes
  // (BRISVANE_VOLUMES, platform/volumes.h).
  virtual bool tellsCaseApart(const std::string& folder, bool mayWriteProbe, bool* wholeDevice) = 0;
  // Removes the temporary files of copies that a killed run left in
  // `folder`; returns how many.
  virtual int removeLeftTemporaries(const std::string& folder) = 0;
  // Whether `folder` is where the system's mount table (/etc/fstab) mounts
  // a volume that is not mounted now, or an empty folder that is a place
  // where media are mounted (/media/NAME, /media/USER/NAME,
  // /run/media/USER/NAME, /mnt/NAME) with nothing mounted on it
  // (unmountedMediumPlace, sync/sync_medium_place.h): its emptiness says
  // nothing of the volume's files. `found` (may be null) then tells which,
  // in words that follow "is".
  virtual bool isUnmountedMountPoint(const std::string& folder, std::string* found = nullptr) = 0;
  // The system's mount table as it is now, by which folders are placed on
  // their file systems (platform::placeOfPath).
  virtual std::vector<platform::MountEntry> mountTable() = 0;
  // Whether the source that copyFile last copied from `source` was written
  // to, or had its times changed, since that copy began, or is held open for
  // writing now: a writer that sets the times back shows here where a
  // volume keeps no change time (FAT, exFAT). False when not known.
  virtual bool sourceChangedSinceCopied(const std::string& source) = 0;
  // Ends the watch over the sources copied so far.
  virtual void forgetCopiedSources() = 0;
};

class SyncHeldFolder;

class PosixSyncFileSystem : public SyncFileSystem {
 public:
  void setWriteRoots(const std::vector<std::string>& roots) override;
  int listFolder(const std::string& folder, std::vector<SyncFolderEntry>* entries) override;
  int probe(const std::string& path, SyncFileFacts* facts, SyncFileId* id) override;
  int probeFolder(const std::string& path, bool* isFolder, SyncFileId* id) override;
  int copyFile(const std::string& source, const std::string& destination, const SyncFileFacts& expected,
               const SyncFileFacts* destinationSeen, bool readBack, const std::function<void()>& betweenChunks,
               SyncCopyResult* result) override;
  int compareContent(const std::string& first, const std::string& second, const std::function<void()>& betweenChunks,
                     bool* same) override;
  bool keepsWriteTimes(const std::string& folder, bool mayWriteProbe) override;
  int removeFile(const std::string& path) override;
  int makeFolders(const std::string& root, const std::string& path) override;
  std::string resolvedPath(const std::string& path) override;
  bool tellsCaseApart(const std::string& folder, bool mayWriteProbe, bool* wholeDevice) override;
  int removeLeftTemporaries(const std::string& folder) override;
  bool isUnmountedMountPoint(const std::string& folder, std::string* found = nullptr) override;
  std::vector<platform::MountEntry> mountTable() override;
  bool sourceChangedSinceCopied(const std::string& source) override;
  void forgetCopiedSources() override { sourceWatches_.forgetAll(); }

  // The file of mount points read by isUnmountedMountPoint (for tests).
  void setMountTableFile(std::string path) { mountTableFile_ = std::move(path); }

 protected:
  // Runs right after a copy was renamed over `destination`, before its times
  // are set again and it is read back (tests put a driver's faults here).
  virtual void afterRename(const std::string& /*destination*/) {}
  // The error of examining the listed entry `path`, given the lstat's own
  // (tests put a failing medium's errors here).
  virtual int examined(const std::string& /*path*/, int error) { return error; }

 private:
  void leaveOutVolumeLabel(const std::string& folder, std::vector<SyncFolderEntry>* entries);
  // Holds `folder` for a write: from the innermost write root that holds it
  // (or, with none given, from `ownRoot`, else from itself). The only way
  // to a folder that is written in.
  int holdFolder(const std::string& folder, bool makeMissing, SyncHeldFolder* held,
                 const std::string& ownRoot = {});

  struct WriteRoot {
    std::string path;
    SyncFileId id;
  };
  std::vector<WriteRoot> writeRoots_;

  std::string mountTableFile_ = "/etc/fstab";
  SyncSourceWatches sourceWatches_;
};
