#include "sync/sync_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>

#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/volumes.h"
#include "sync/sync_held_folder.h"
#include "sync/sync_medium_place.h"
#include "sync/sync_rules.h"
#include "wlib/md5.h"

namespace {

constexpr size_t kChunkSize = 1 << 20;
constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
constexpr decltype(statfs::f_type) kMsdosMagic = 0x4d44;
constexpr decltype(statfs::f_type) kExfatMagic = 0x2011BAB0;
// The longer of the temporary names' two forms.
constexpr decltype(statfs::f_namelen) kLongTemporaryLength = 21;

uint64_t writeTimeOf(const struct stat& info) {
  return platform::fileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

SyncFileFacts factsOf(const struct stat& info) {
  return {writeTimeOf(info), static_cast<uint64_t>(info.st_size),
          platform::fileTimeFromUnix(info.st_ctim.tv_sec, info.st_ctim.tv_nsec)};
}

// FUSE volumes (FAT and exFAT sticks among them) show a change time that a
// writer may set back with the write time: a write under way shows only
// while the file is held open for it.
bool keepsNoChangeTime(int fd) {
  struct statfs volume {};
  return ::fstatfs(fd, &volume) == 0 && volume.f_type == kFuseMagic;
}

// Read-only as the owner marked it: no write permission for the owner (the
// read-only mark of FAT volumes shows so too). The system the pairs come
// from neither replaces nor deletes such a file, whoever runs the program.
bool isReadOnly(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0; }

SyncFileId idOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A name the volume refused: a character or a length it cannot hold
// (exFAT drivers answer EILSEQ, or ENOENT for `: * ? " < > | \`; a FUSE FAT
// driver EPERM).
bool refusesName(int error, bool fuse) {
  return error == EILSEQ || error == ENAMETOOLONG || error == ENOENT || (fuse && error == EPERM);
}

// The last name of a path.
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The held folder a copy goes into: its descriptor and its path.
struct CopyFolder {
  int fd;
  const std::string& path;
};

// What a failed rename of the copy into the folder means.
int renameFailure(int error, const CopyFolder& folder, bool fuse) {
  struct stat held {}, named {};
  // A folder gone meanwhile (removed, or its medium taken out) is no
  // refused name.
  if (error == ENOENT &&
      (::fstat(folder.fd, &held) != 0 || held.st_nlink == 0 || ::stat(folder.path.c_str(), &named) != 0))
    return ENOENT;
  return refusesName(error, fuse) ? kSyncNameRefused : error;
}

// Whether the destination `name` still is as the copy's decision saw it
// (`seen` null: missing): 0, kSyncDestinationChanged, or the error of
// looking (kSyncNameRefused for a name the volume cannot hold). A missing
// one is checked again by the rename itself.
int destinationAsSeen(int folder, const std::string& name, const SyncFileFacts* seen) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return seen ? kSyncDestinationChanged : 0;
    return errno == EILSEQ || errno == ENAMETOOLONG ? kSyncNameRefused : errno;
  }
  return seen && S_ISREG(info.st_mode) && factsOf(info) == *seen ? 0 : kSyncDestinationChanged;
}

// Renames the finished copy over the destination; a destination that was
// missing must still be missing, which the rename checks at once where the
// file system can. The temporary file's short name was taken in the same
// folder: a rename refused for want of a folder or for the name means the
// name (`fuse`: a FUSE volume, whose drivers answer EPERM for it).
int renameOver(const CopyFolder& folder, const std::string& temporary, const std::string& name,
               const SyncFileFacts* seen, bool fuse) {
  if (const int error = destinationAsSeen(folder.fd, name, seen); error != 0) return error;
  if (!seen) {
    if (::renameat2(folder.fd, temporary.c_str(), folder.fd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return kSyncDestinationChanged;
    if (errno != EINVAL && errno != ENOSYS) return renameFailure(errno, folder, fuse);
  }
  if (::renameat(folder.fd, temporary.c_str(), folder.fd, name.c_str()) == 0) return 0;
  return renameFailure(errno, folder, fuse);
}

unsigned randomLetter() {
  thread_local std::mt19937 random{std::random_device{}()};
  return static_cast<unsigned>(random());
}

std::string temporaryName(bool shortForm) { return makeSyncTemporaryName(shortForm, randomLetter); }

// What the copy needs to know of the destination's volume.
struct DestinationVolume {
  // Its driver takes only short names, or may mishandle long ones: a FUSE
  // FAT driver's rename of long names gave files bytes of no source.
  bool shortNames = false;
  // A FUSE driver: what it keeps is read back.
  bool fuse = false;
  // A FAT volume: it holds files up to 4 GiB - 1 byte.
  bool fat = false;
  // Bytes free for this user; nothing when the volume doesn't tell.
  std::optional<uint64_t> freeBytes;
};

// The largest file a FAT volume holds.
constexpr uint64_t kFatLargestFile = (uint64_t{1} << 32) - 1;

bool isFatType(const std::string& type) {
  if (type == "vfat" || type == "msdos" || type == "fat") return true;
  // FUSE drivers of FAT ("fuse.fusefat"), not of exFAT.
  return type.starts_with("fuse") && type.find("fat") != std::string::npos &&
         type.find("exfat") == std::string::npos;
}

DestinationVolume destinationVolume(const CopyFolder& folder) {
  DestinationVolume kind;
  struct statfs volume {};
  if (::fstatfs(folder.fd, &volume) != 0) return kind;
  kind.fuse = volume.f_type == kFuseMagic;
  kind.shortNames = kind.fuse || volume.f_type == kMsdosMagic || volume.f_type == kExfatMagic ||
                    (volume.f_namelen > 0 && volume.f_namelen < kLongTemporaryLength);
  kind.fat = volume.f_type == kMsdosMagic;
  if (!kind.fat && (kind.fuse || platform::listVolumes().empty() || platform::listVolumes().front().simulated)) {
    // A FUSE volume's type is told by its mount (and a folder playing a
    // volume by its list).
    const auto place = platform::volumeOfPath(folder.path);
    kind.fat = place && isFatType(place->fsType);
  }
  struct statvfs space {};
  if (::fstatvfs(folder.fd, &space) == 0 && space.f_blocks > 0)
    kind.freeBytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  return kind;
}

// What a refused write means on the destination's volume: FUSE FAT drivers
// answer EPERM for a full volume and for the 4 GiB limit alike.
int writeFailure(int error, const DestinationVolume& volume, int folder, uint64_t size) {
  if (error != EPERM && error != EFBIG && error != ENOSPC) return error;
  if (volume.fat && size > kFatLargestFile - (uint64_t{1} << 20)) return kSyncFileTooLarge;
  if (error == EPERM && volume.fuse) {
    struct statvfs space {};
    if (::fstatvfs(folder, &space) == 0 && space.f_blocks > 0 &&
        static_cast<uint64_t>(space.f_bavail) * space.f_frsize < (uint64_t{1} << 20))
      return ENOSPC;
  }
  return error;
}

bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

using platform::Descriptor;

// Copies into the open temporary file, hashing what it writes; 0 or the
// errno.
int copyContent(int from, int to, const SyncFileFacts& expected, const std::function<void()>& betweenChunks,
                Md5Hash* written) {
  std::vector<char> buffer(kChunkSize);
  uint64_t copied = 0;
  Md5Context hash;
  Md5Init(&hash);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    if (!writeAll(to, buffer.data(), static_cast<size_t>(got))) return errno;
    Md5Update(&hash, buffer.data(), static_cast<size_t>(got));
    copied += static_cast<uint64_t>(got);
    // More bytes than the source had: it grows while copied.
    if (copied > expected.size) return ESTALE;
    if (betweenChunks) betweenChunks();
  }
  Md5Final(written->data(), &hash);
  return copied == expected.size ? 0 : ESTALE;
}

// Reads the file open as `fd` from its start, as its volume holds it: the
// system's cached pages of it are dropped first (they hold what was written,
// not what the driver kept). 0 with the bytes' hash and count, or the errno.
int readBackContent(int fd, const std::function<void()>& betweenChunks, Md5Hash* hash, uint64_t* size) {
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  std::vector<char> buffer(kChunkSize);
  Md5Context context;
  Md5Init(&context);
  *size = 0;
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    Md5Update(&context, buffer.data(), static_cast<size_t>(got));
    at += got;
    *size += static_cast<uint64_t>(got);
    if (betweenChunks) betweenChunks();
  }
  Md5Final(hash->data(), &context);
  return 0;
}

// After the rename: the times set again by the renamed file (a FUSE driver
// may set the write time on a rename), checked, and the copy read back where
// asked. 0, or kSyncDestinationChanged when the name no longer leads to the
// copy, kSyncCopyDiffers when it reads back otherwise, or the errno.
int settleRenamedCopy(int folder, const std::string& name, const struct stat& made, const struct stat& source,
                      const Md5Hash& written, bool readBack, const std::function<void()>& betweenChunks,
                      SyncCopyResult* result) {
  Descriptor copy(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (copy.get() < 0) return errno == ENOENT ? kSyncDestinationChanged : errno;
  struct stat now {};
  if (::fstat(copy.get(), &now) != 0) return errno;
  if (now.st_ino != made.st_ino || now.st_dev != made.st_dev) return kSyncDestinationChanged;
  const timespec times[2] = {source.st_atim, source.st_mtim};
  (void)::futimens(copy.get(), times);
  // Asked anew of the volume, not taken from the call that set them.
  result->timesKept = ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      syncTimesEqual(platform::fileTimeFromUnix(now.st_mtim.tv_sec, now.st_mtim.tv_nsec),
                                     writeTimeOf(source));
  if (!readBack) return 0;
  Md5Hash kept{};
  uint64_t size = 0;
  if (const int error = readBackContent(copy.get(), betweenChunks, &kept, &size); error != 0) return error;
  if (size != static_cast<uint64_t>(source.st_size) || kept != written) return kSyncCopyDiffers;
  result->readBack = true;
  return 0;
}

}  // namespace

int PosixSyncFileSystem::listFolder(const std::string& folder, std::vector<SyncFolderEntry>* entries) {
  entries->clear();
  bool emptyFile = false;
  const int error = platform::listFolderEntries(folder, [&](const platform::FolderListingEntry& entry) {
    if (isSyncTemporaryName(entry.name)) return true;
    SyncFolderEntry item;
    item.name = entry.name;
    item.error = examined(joinSyncPath(folder, entry.name), entry.error);
    if (item.error != 0) {
      // Kept, with its error: its file must not go missing unsaid.
      item.kind = SyncFolderEntry::Kind::Unreadable;
    } else {
      item.id = idOf(entry.info);
      if (S_ISREG(entry.info.st_mode)) {
        item.kind = SyncFolderEntry::Kind::File;
        item.facts = factsOf(entry.info);
        emptyFile = emptyFile || entry.info.st_size == 0;
      } else if (S_ISDIR(entry.info.st_mode)) {
        item.kind = SyncFolderEntry::Kind::Folder;
      }
    }
    entries->push_back(std::move(item));
    return true;
  });
  if (emptyFile) leaveOutVolumeLabel(folder, entries);
  return error;
}

void PosixSyncFileSystem::leaveOutVolumeLabel(const std::string& folder, std::vector<SyncFolderEntry>* entries) {
  // A FUSE FAT driver lists the volume's label as an empty file in its
  // root; deleted, the volume loses its name.
  const std::string resolved = resolvedPath(folder);
  const auto volume = platform::volumeOfPath(resolved);
  if (!volume || volume->label.empty() || volume->mountPoint != resolved ||
      !(isFatType(volume->fsType) || volume->fsType.starts_with("fuse")))
    return;
  std::erase_if(*entries, [&](const SyncFolderEntry& entry) {
    return entry.kind == SyncFolderEntry::Kind::File && entry.facts.size == 0 &&
           foldNameCase(entry.name) == foldNameCase(volume->label);
  });
}

int PosixSyncFileSystem::probe(const std::string& path, SyncFileFacts* facts, SyncFileId* id) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno;
  if (id) *id = idOf(info);
  if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  *facts = factsOf(info);
  return 0;
}

int PosixSyncFileSystem::probeFolder(const std::string& path, bool* isFolder, SyncFileId* id) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  *isFolder = S_ISDIR(info.st_mode);
  if (id) *id = idOf(info);
  return 0;
}

int PosixSyncFileSystem::copyFile(const std::string& source, const std::string& destination,
                                  const SyncFileFacts& expected, const SyncFileFacts* destinationSeen, bool readBack,
                                  const std::function<void()>& betweenChunks, SyncCopyResult* result) {
  // Opened without waiting: a FIFO put in the file's place would hold the
  // open (and the run) for good; it is refused below.
  Descriptor from(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (from.get() < 0) return errno == ENOENT ? ESTALE : errno;
  // Watched from before its facts are taken: a write from now on shows,
  // also one whose times are set back.
  const bool watched = sourceWatches_.watch(from.get(), source);
  struct stat before {};
  if (::fstat(from.get(), &before) != 0) return errno;
  if (!S_ISREG(before.st_mode)) return EINVAL;
  ::fcntl(from.get(), F_SETFL, ::fcntl(from.get(), F_GETFL) & ~O_NONBLOCK);
  if (factsOf(before) != expected) return ESTALE;

  // Everything below happens in the destination's folder as held now.
  const std::string folderPath = parentSyncFolder(destination);
  const std::string name = nameOf(destination);
  SyncHeldFolder held;
  if (const int error = holdFolder(folderPath, false, &held); error != 0) return error;
  const CopyFolder folder{held.fd(), folderPath};
  if (destinationSeen) {
    struct stat target {};
    if (::fstatat(folder.fd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && isReadOnly(target)) return EACCES;
  }
  const DestinationVolume volume = destinationVolume(folder);
  // Refused before a byte is written: a file the volume cannot hold, and
  // one larger than its free space (FAT drivers take minutes to fail).
  if (volume.fat && static_cast<uint64_t>(before.st_size) > kFatLargestFile) return kSyncFileTooLarge;
  if (volume.freeBytes && static_cast<uint64_t>(before.st_size) > *volume.freeBytes) return ENOSPC;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = temporaryName(volume.shortNames);
    fd = ::openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EAGAIN;
  Descriptor to(fd);

  Md5Hash written{};
  int error = copyContent(from.get(), to.get(), expected, betweenChunks, &written);
  if (error == 0 && ::fsync(to.get()) != 0) error = errno;
  error = writeFailure(error, volume, folder.fd, expected.size);
  if (error == 0) {
    // The source must still be the file it was, with the facts it was
    // judged by, both as opened and under its name.
    struct stat after {}, named {};
    if (::fstat(from.get(), &after) != 0 || factsOf(after) != expected ||
        ::lstat(source.c_str(), &named) != 0 || named.st_ino != before.st_ino || named.st_dev != before.st_dev ||
        (watched && sourceWatches_.changed(source)) ||
        (keepsNoChangeTime(from.get()) && isHeldOpenForWriting(from.get())))
      error = ESTALE;
  }
  if (error == 0) {
    // File systems without Unix modes (vfat) refuse this; that is no fault.
    (void)::fchmod(to.get(), before.st_mode & 07777);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(to.get(), times) != 0) error = errno;
  }
  struct stat made {};
  if (error == 0 && ::fstat(to.get(), &made) != 0) error = errno;
  if (error == 0 && !to.close()) error = errno;
  if (error == 0) error = renameOver(folder, temporary, name, destinationSeen, volume.fuse);
  if (error != 0) {
    ::unlinkat(folder.fd, temporary.c_str(), 0);
    return error;
  }
  afterRename(destination);
  SyncCopyResult settled;
  settled.written = idOf(made);
  error = settleRenamedCopy(folder.fd, name, made, before, written, readBack || volume.fuse, betweenChunks,
                            &settled);
  if (error != 0 && error != kSyncDestinationChanged) {
    // What the volume holds is not the source's, or could not be read back:
    // it must not stay, with the source's time, to be taken for a good copy
    // (or for a newer file) by a later run. The source is kept.
    struct stat named {};
    if (::fstatat(folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == made.st_ino &&
        named.st_dev == made.st_dev)
      ::unlinkat(folder.fd, name.c_str(), 0);
  }
  // The rename itself reaches the disk with the folder; a folder that can't
  // be synced leaves the copy unproven (a volume whose driver doesn't sync
  // folders at all says so with EINVAL or ENOSYS, and is taken at its word).
  Descriptor folderFd(::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.get() < 0 && error == 0 && errno != EACCES) error = errno;
  if (folderFd.get() >= 0 && ::fsync(folderFd.get()) != 0 && error == 0 && errno != EINVAL && errno != ENOSYS)
    error = errno;
  if (error != 0) return error;
  if (result) *result = settled;
  return 0;
}

int PosixSyncFileSystem::compareContent(const std::string& first, const std::string& second,
                                        const std::function<void()>& betweenChunks, bool* same) {
  *same = false;
  // Opened without waiting, as a copy's source: a FIFO put in a file's place
  // would hold the run.
  Descriptor files[2] = {
      Descriptor(::open(first.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
      Descriptor(::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
  struct stat info[2] {};
  for (int i = 0; i < 2; ++i) {
    if (files[i].get() < 0 || ::fstat(files[i].get(), &info[i]) != 0) return errno;
    if (!S_ISREG(info[i].st_mode)) return EINVAL;
    ::fcntl(files[i].get(), F_SETFL, ::fcntl(files[i].get(), F_GETFL) & ~O_NONBLOCK);
  }
  if (info[0].st_size != info[1].st_size) return 0;
  Md5Hash hashes[2]{};
  uint64_t sizes[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    if (const int error = readBackContent(files[i].get(), betweenChunks, &hashes[i], &sizes[i]); error != 0)
      return error;
  *same = sizes[0] == sizes[1] && hashes[0] == hashes[1];
  return 0;
}

bool PosixSyncFileSystem::keepsWriteTimes(const std::string& folder, bool mayWriteProbe) {
  struct statfs volume {};
  if (!mayWriteProbe || ::statfs(folder.c_str(), &volume) != 0 || volume.f_type != kFuseMagic) return true;
  SyncHeldFolder held;
  if (holdFolder(folder, false, &held) != 0) return true;
  const std::string name = temporaryName(true);
  Descriptor probe(::openat(held.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (probe.get() < 0) return true;
  probe.close();
  // A time of long ago, on an even second (FAT keeps two-second steps).
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  struct stat kept {};
  const bool keeps = ::utimensat(held.fd(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 ||
                     ::fstatat(held.fd(), name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 ||
                     syncTimesEqual(platform::fileTimeFromUnix(kept.st_mtim.tv_sec, kept.st_mtim.tv_nsec),
                                    platform::fileTimeFromUnix(times[1].tv_sec, 0));
  ::unlinkat(held.fd(), name.c_str(), 0);
  return keeps;
}

bool PosixSyncFileSystem::sourceChangedSinceCopied(const std::string& source) {
  if (sourceWatches_.changed(source)) return true;
  // A writer that holds it open may write on once it is deleted, into a file
  // no name leads to.
  Descriptor file(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return file.get() >= 0 && isHeldOpenForWriting(file.get());
}

void PosixSyncFileSystem::setWriteRoots(const std::vector<std::string>& roots) {
  writeRoots_.clear();
  for (std::string root : roots) {
    // "/media/ann/STICK/" holds "/media/ann/STICK" itself.
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat info {};
    // A root that can't be reached now takes no write.
    if (::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) writeRoots_.push_back({root, idOf(info)});
  }
}

int PosixSyncFileSystem::holdFolder(const std::string& folder, bool makeMissing, SyncHeldFolder* held,
                                    const std::string& ownRoot) {
  const WriteRoot* from = nullptr;
  for (const WriteRoot& root : writeRoots_)
    if (folderIsWithin(folder, root.path) && (!from || root.path.size() > from->path.size())) from = &root;
  if (from) return held->hold(from->path, &from->id, folder, makeMissing);
  if (!writeRoots_.empty()) return EPERM;
  return held->hold(ownRoot.empty() ? folder : ownRoot, nullptr, folder, makeMissing);
}

int PosixSyncFileSystem::removeFile(const std::string& path) {
  SyncHeldFolder held;
  if (const int error = holdFolder(parentSyncFolder(path), false, &held); error != 0) return error;
  const std::string name = nameOf(path);
  struct stat info {};
  if (::fstatat(held.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && isReadOnly(info)) return EACCES;
  return ::unlinkat(held.fd(), name.c_str(), 0) == 0 ? 0 : errno;
}

int PosixSyncFileSystem::makeFolders(const std::string& root, const std::string& path) {
  if (path == root || !folderIsWithin(path, root)) return EINVAL;
  // The root itself is never made.
  SyncHeldFolder held;
  if (const int error = holdFolder(root, false, &held, root); error != 0) return error;
  return holdFolder(path, true, &held, root);
}

std::string PosixSyncFileSystem::resolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

namespace {

enum class CaseAnswer { Folds, TellsApart, Unknown };

bool hasAsciiLetter(const std::string& name) {
  for (const char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

std::string swappedAsciiCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Whether `folder` lists an entry of exactly this name (read anew from its
// start); nothing when it can't be listed to its end.
std::optional<bool> isListed(const std::string& folder, const std::string& name) {
  bool listed = false;
  const int error = platform::listFolderEntries(
      folder,
      [&](const platform::FolderListingEntry& entry) {
        listed = entry.name == name;
        return !listed;
      },
      platform::EntryFacts::Types);
  if (listed) return true;
  if (error != 0) return std::nullopt;
  return false;
}

// Asks the volume with the names of `folder`: one of them looked up in its
// other case. Inode numbers prove nothing here (a FUSE volume gives each
// spelling one of its own); only whether the other spelling is an entry of
// its own.
CaseAnswer askWithNames(const std::string& folder) {
  CaseAnswer answer = CaseAnswer::Unknown;
  // A folder that can't be listed, or an entry that can't be examined,
  // tells nothing: the caller asks elsewhere.
  platform::listFolderEntries(folder, [&](const platform::FolderListingEntry& entry) {
    if (entry.error != 0 || !hasAsciiLetter(entry.name)) return true;
    const std::string other = swappedAsciiCase(entry.name);
    struct stat info {};
    if (::lstat((folder + "/" + other).c_str(), &info) != 0) {
      if (errno == ENOENT) answer = CaseAnswer::TellsApart;
      return answer == CaseAnswer::Unknown;
    }
    if (const std::optional<bool> listed = isListed(folder, other))
      answer = *listed ? CaseAnswer::TellsApart : CaseAnswer::Folds;
    return answer == CaseAnswer::Unknown;
  });
  return answer;
}

// Asks the volume with a probe file of its own in the held folder, removed
// at once (a killed run's probe is one of the leftover temporaries).
CaseAnswer askWithProbe(int folder) {
  // A short name: FAT drivers may mishandle long ones.
  const std::string name = temporaryName(true);
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return CaseAnswer::Unknown;
  ::close(fd);
  struct stat info {};
  const CaseAnswer answer =
      ::fstatat(folder, swappedAsciiCase(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? CaseAnswer::Folds
      : errno == ENOENT                                                                   ? CaseAnswer::TellsApart
                                                                                          : CaseAnswer::Unknown;
  ::unlinkat(folder, name.c_str(), 0);
  return answer;
}

}  // namespace

bool PosixSyncFileSystem::tellsCaseApart(const std::string& folder, bool mayWriteProbe, bool* wholeDevice) {
  // By the real place of the folder: a link may lead onto another volume.
  const std::string resolved = resolvedPath(folder);
  const std::string path = resolved.empty() ? folder : resolved;
  const auto volume = platform::volumeOfPath(path);
  if (wholeDevice) {
    // Volumes that folders play share their device numbers with the rest.
    const auto volumes = platform::listVolumes();
    *wholeDevice = volumes.empty() || !volumes.front().simulated;
  }
  static const char* const kFoldingTypes[] = {"vfat", "msdos", "exfat", "cifs", "smb3", "hfsplus"};
  for (const char* type : kFoldingTypes)
    if (volume && volume->fsType == type) return false;
  // The type's name doesn't tell of FUSE volumes (exfat-fuse is "fuseblk")
  // and network shares: the volume itself is asked, with the names of the
  // folder and of its parents on the same volume.
  struct stat own {};
  if (::stat(path.c_str(), &own) != 0) return true;
  for (std::string at = path;;) {
    const CaseAnswer answer = askWithNames(at);
    if (answer != CaseAnswer::Unknown) return answer == CaseAnswer::TellsApart;
    const std::string parent = parentSyncFolder(at);
    struct stat above {};
    if (parent == at || ::stat(parent.c_str(), &above) != 0 || above.st_dev != own.st_dev) break;
    at = parent;
  }
  if (!mayWriteProbe) return true;
  // Held by the name it was asked by, which leads to the same folder: the
  // pair's roots are given by such names.
  SyncHeldFolder held;
  return holdFolder(folder, false, &held) != 0 || askWithProbe(held.fd()) != CaseAnswer::Folds;
}

int PosixSyncFileSystem::removeLeftTemporaries(const std::string& folder) {
  // What can't be listed or examined is left where it is: another run
  // clears it.
  SyncHeldFolder held;
  if (holdFolder(folder, false, &held) != 0) return 0;
  int removed = 0;
  platform::listFolderEntries(
      folder,
      [&](const platform::FolderListingEntry& entry) {
        if (!isSyncTemporaryName(entry.name)) return true;
        // Ours only: a file of the pattern that this user made, with no
        // other name.
        struct stat info {};
        if (::fstatat(held.fd(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_nlink == 1 && info.st_uid == ::geteuid() && ::unlinkat(held.fd(), entry.name.c_str(), 0) == 0)
          ++removed;
        return true;
      },
      platform::EntryFacts::Types);
  return removed;
}

namespace {

// A field of /etc/fstab with its octal escapes ("\040" for a space) decoded.
std::string fstabField(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::vector<platform::MountEntry> PosixSyncFileSystem::mountTable() { return platform::readMountTable(); }

namespace {

// Mounted, a folder is the root of a volume of its own.
bool isMounted(const std::string& folder) {
  struct stat self {}, parent {};
  return ::stat(folder.c_str(), &self) == 0 && ::stat(parentSyncFolder(folder).c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

bool isEmptyFolder(const std::string& folder) {
  bool empty = true;
  const int error =
      platform::listFolderEntries(folder, [&](const platform::FolderListingEntry&) { return empty = false; },
                                  platform::EntryFacts::Types);
  return empty && error == 0;
}

std::optional<uint64_t> deviceOfPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_dev);
}

}  // namespace

bool PosixSyncFileSystem::isUnmountedMountPoint(const std::string& folder, std::string* found) {
  const std::string resolved = resolvedPath(folder);
  if (resolved.empty() || resolved == "/") return false;
  // A place of the desktop's (or the user's) mounts, empty and on the volume
  // of the places' top.
  const auto isEmptyMountPlace = [&](const std::string& path) {
    if (!isEmptyFolder(path)) return false;
    const std::string place = unmountedMediumPlace(path, deviceOfPath);
    if (found) *found = place;
    return !place.empty();
  };
  std::string table;
  if (!platform::readWholeFile(mountTableFile_, &table)) return isEmptyMountPlace(resolved);
  bool listed = false;
  std::istringstream lines(table);
  for (std::string line; !listed && std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type) || device.starts_with("#")) continue;
    listed = type != "swap" && fstabField(mountPoint) == resolved;
  }
  if (!listed) return isEmptyMountPlace(resolved);
  if (isMounted(resolved)) return false;
  if (found) *found = "where the system's mount table (" + mountTableFile_ + ") mounts a volume, with nothing mounted";
  return true;
}
