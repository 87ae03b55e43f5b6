#include "platform/numbered_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/file_data_copy.h"
#include "platform/files.h"
#include "platform/regular_file.h"

namespace platform {

namespace {

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether `path` is still the empty file `made` (not one put in its place).
bool isStillPlaceholder(const std::string& path, const struct stat& made) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == made.st_dev &&
         now.st_ino == made.st_ino && now.st_size == 0;
}

// For drives that refuse a taken name neither in the rename nor by a hard
// link (exFAT and FAT through their FUSE drivers): the name is made ours as
// an empty file first, which refuses a taken name, and the temporary is
// renamed over that file only while it is still the one made.
// The placeholder is told as soon as the name is the copy's, so that a
// program that ends before the rename leaves a note of the empty file.
int takeNameByPlaceholder(const std::string& temp, const std::string& target, const CopyTemporaryNotes* notes) {
  const auto tell = [&](const std::string& placeholder) {
    if (notes && notes->placeholder) notes->placeholder(temp, placeholder);
  };
  struct stat made {};
  {
    Fd placeholder;
    placeholder.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder.fd < 0) return errno;
    tell(target);
    if (::fstat(placeholder.fd, &made) != 0) {
      const int error = errno;
      ::unlink(target.c_str());
      tell({});
      return error;
    }
  }
  // A file put under the name meanwhile is someone's: it stays, and the
  // copy takes the next name.
  if (!isStillPlaceholder(target, made)) {
    tell({});
    return EEXIST;
  }
  if (::rename(temp.c_str(), target.c_str()) == 0) return 0;
  const int error = errno;
  if (isStillPlaceholder(target, made)) ::unlink(target.c_str());
  tell({});
  return error;
}

// Gives the finished temporary file the name `target` unless that name is
// taken (EEXIST). Drives that cannot refuse a taken name in the rename
// itself get a hard link, which refuses it too, or else a placeholder.
int takeName(const std::string& temp, const std::string& target, const CopyTemporaryNotes* notes) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
  return takeNameByPlaceholder(temp, target, notes);
}

}  // namespace

std::optional<FolderIdentity> folderIdentity(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderIdentity{info.st_dev, info.st_ino};
}

std::string numberedCopyName(const std::string& fileName, int n) {
  const auto dot = fileName.rfind('.');
  // A leading dot marks a hidden file, not an extension.
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string base = hasExtension ? fileName.substr(0, dot) : fileName;
  const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
  return base + " [" + std::to_string(n) + "]" + extension;
}

CopyOutcome copyWithoutOverwrite(const std::string& source, const std::string& folder, const std::atomic<bool>* stop,
                                 const CopyTemporaryNotes* notes) {
  CopyOutcome outcome;
  Fd in;
  // Only a regular file: a pipe would keep the copy waiting for a writer.
  struct stat info {};
  int openError = 0;
  in.fd = openRegularFile(source, &info, &openError);
  if (in.fd < 0) {
    outcome.error = source + ": " + errnoText(openError);
    return outcome;
  }
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string prefix = dir == "/" ? dir : dir + "/";
  const std::string name = fileNameOf(source);
  std::string temp = prefix + std::string(kCopyTemporaryPrefix) + "XXXXXX";
  Fd out;
  out.fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out.fd < 0) {
    outcome.error = dir + ": " + errnoText(errno);
    return outcome;
  }
  if (notes && notes->made) notes->made(temp);
  ::fchmod(out.fd, info.st_mode & 07777);
  int failure = copyFileData(in.fd, out.fd, stop);
  // The copy keeps the file's times: a file copied to a stick is the same
  // file to a date search or a sync, not a new one of today. A drive that
  // refuses them (its files belong to another user, as on a FAT stick
  // mounted for everyone) still gets the file, as it gets it without the
  // mode bits.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  if (failure == 0) ::futimens(out.fd, times);
  if (failure == 0 && ::fsync(out.fd) != 0) failure = errno;
  const int closeResult = ::close(out.fd);
  out.fd = -1;
  if (failure == 0 && closeResult != 0) failure = errno;
  for (int n = 0; failure == 0; ++n) {
    const std::string target = prefix + (n == 0 ? name : numberedCopyName(name, n));
    failure = takeName(temp, target, notes);
    if (failure == 0) {
      if (notes && notes->gone) notes->gone(temp);
      outcome.copied = true;
      outcome.target = target;
      return outcome;
    }
    if (failure == EEXIST) failure = 0;
  }
  ::unlink(temp.c_str());
  if (notes && notes->gone) notes->gone(temp);
  outcome.error = dir + ": " + errnoText(failure);
  return outcome;
}

}  // namespace platform
