/*
 * Keeps the program's file writes durable: content goes to a mkostemp file beside the target, is
 * fsynced and renamed over it, then the folder is synced. replaceAtomically carries this for both
 * writeFileAtomically and replaceFile's cross-device branch. readWholeFile opens only regular
 * files within a byte bound, and the private folders are made 0700 and checked to belong to this
 * user.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/regular_file.h"
#include "platform/whole_file_read.h"

namespace platform {
namespace {

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Splits at the last slash: "a/b" gives "a", "/a" gives "/", a bare "a" gives ".", and "a/" gives
// "a".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Loops because write may take only part of the data; EINTR retries, any other error returns false
// with errno left for the caller.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new temporary file beside `path`; its name goes to `tempPath`.
int openTempBeside(const std::string& path, std::string* tempPath) {
  // mkostemp replaces the final six X with a unique suffix and creates the file exclusively, so no
  // existing file is reused.
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *tempPath = name.data();
  return fd;
}

bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // EINVAL means the file system cannot sync a folder; that is counted as success.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

// Writes what `produce` writes into a temporary file beside `path`, flushes
// it and renames it over `path`.
template <typename Producer>
bool replaceAtomically(const std::string& path, mode_t mode, std::string* error, Producer produce) {
  std::string temp;
  const int fd = openTempBeside(path, &temp);
  if (fd < 0) {
    setError(error, "cannot create a temporary file beside " + path + ": " + errnoText(errno));
    return false;
  }
  // The mode is set before any data so the file that the rename puts in place already has its
  // final bits, not mkostemp's.
  bool ok = ::fchmod(fd, mode) == 0;
  if (ok) ok = produce(fd);
  if (ok) ok = ::fsync(fd) == 0;
  // errno is captured before close can overwrite it, so the message names the step that failed
  // first.
  const int savedErrno = errno;
  if (::close(fd) != 0) ok = false;
  // The rename runs only after a clean close, so the target is replaced by complete, flushed data
  // or not at all.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    setError(error, "cannot write " + path + ": " + errnoText(savedErrno ? savedErrno : errno));
    ::unlink(temp.c_str());
    return false;
  }
  // The folder sync's result is ignored: the data is already in place, and only the durability of
  // the new entry is at stake.
  syncFolder(folderOf(path));
  return true;
}

mode_t modeOf(const std::string& path, mode_t fallback) {
  struct stat info {};
  // Permission bits, including setuid, setgid and sticky, are kept and the type bits masked off; a
  // file that cannot be stat'ed gives the fallback.
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  return fallback;
}

}  // namespace

bool syncFolderOf(const std::string& path) { return syncFolder(folderOf(path)); }

std::string errnoText(int error) {
  char buffer[256];
  // The result is used as the GNU strerror_r's char pointer, which may point into buffer or at a
  // static string, and is copied into the returned string.
  return strerror_r(error, buffer, sizeof buffer);
}

std::string makePrivateFolder(const std::string& folder, bool makeParents, std::string* error) {
  if (makeParents) {
    std::error_code ignored;
    std::filesystem::create_directories(folderOf(folder), ignored);
  }
  // EEXIST is accepted since the folder may already exist; the lstat checks below decide whether
  // it will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    setError(error, "cannot create " + folder + ": " + errnoText(errno));
    return {};
  }
  struct stat info {};
  // lstat, not stat, so a symbolic link at the name fails the folder test instead of being
  // followed.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    setError(error, folder + " is not a folder of this user");
    return {};
  }
  // An existing folder with any group or other bit, 0755 for one, is narrowed to 0700; one already
  // at 0700 is left alone.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    setError(error, "cannot make " + folder + " private: " + errnoText(errno));
    return {};
  }
  return folder;
}

std::string environmentFolder(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return {};
  std::string folder;
  // A slash that follows another is dropped, and then a trailing one unless it is the root:
  // "//a///b/" becomes "/a/b", while "/" stays "/".
  for (const char* c = value; *c; ++c)
    if (*c != '/' || folder.empty() || folder.back() != '/') folder += *c;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string privateTempDir(std::string* error) {
  std::string runtimeError;
  const std::string runtime = environmentFolder("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    std::string folder = makePrivateFolder(runtime + "/brisvane", false, &runtimeError);
    if (!folder.empty()) return folder;
  }
  // Never a fixed name in a folder that everyone may write (/tmp): another
  // user could make it first. The user's own cache folder is theirs alone.
  std::string workError;
  const std::string work = privateWorkDir(&workError);
  std::string folder = work.empty() ? std::string() : makePrivateFolder(work + "/run", false, &workError);
  // runtimeError stays empty when XDG_RUNTIME_DIR was unset or not absolute, so then only the work
  // folder's error is reported.
  if (folder.empty()) setError(error, runtimeError.empty() ? workError : runtimeError + "; " + workError);
  return folder;
}

std::string privateWorkDir(std::string* error) {
  std::string cache = environmentFolder("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = environmentFolder("HOME");
    if (home.empty()) {
      setError(error, "neither XDG_CACHE_HOME nor HOME names a folder");
      return {};
    }
    cache = home + "/.cache";
  }
  return makePrivateFolder(cache + "/brisvane", true, error);
}

bool writeFileAtomically(const std::string& path, std::string_view data, std::string* error,
                         mode_t newFileMode) {
  return replaceAtomically(path, modeOf(path, newFileMode), error,
                           [&](int fd) { return writeAll(fd, data.data(), data.size()); });
}

bool readWholeFile(const std::string& path, std::string* out, std::string* error) {
  return readWholeFile(path, out, error, nullptr);
}

bool readWholeFile(const std::string& path, std::string* out, std::string* error, ReadFault* fault,
                   size_t bound) {
  // Sets the text and the fault kind together and returns false, so each failure path is a single
  // return.
  const auto fail = [&](ReadFault why, const std::string& text) {
    setError(error, text);
    if (fault) *fault = why;
    return false;
  };
  if (fault) *fault = ReadFault::none;
  // A FIFO would hold the open (or the read) until some writer comes, and a
  // device reads without end: only a regular file is opened at all.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail(errno == ENOENT ? ReadFault::missing : ReadFault::unreadable,
                "cannot open " + path + ": " + errnoText(errno));
  // A folder is out of reach rather than damaged: nothing sets it aside.
  if (S_ISDIR(info.st_mode)) return fail(ReadFault::unreadable, "cannot read " + path + ": " + errnoText(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(ReadFault::notRegular, path + " is not a regular file");
  int openError = 0;
  // EINVAL from the open is mapped below to notRegular and ENOENT to missing; any other errno
  // counts as unreadable.
  const int fd = openRegularFile(path, &info, &openError);  // replaced meanwhile: checked again
  if (fd < 0)
    return fail(openError == EINVAL   ? ReadFault::notRegular
                : openError == ENOENT ? ReadFault::missing
                                      : ReadFault::unreadable,
                openError == EINVAL ? path + " is not a regular file"
                                    : "cannot open " + path + ": " + errnoText(openError));
  const auto tooLarge = [&] {
    ::close(fd);
    return fail(ReadFault::tooLarge, path + " is larger than " + std::to_string(bound) + " bytes");
  };
  // The size from stat refuses a large file before any read; the loop repeats the check on the
  // bytes actually read.
  if (static_cast<uint64_t>(info.st_size) > bound) return tooLarge();
  std::string data;
  // Files of /proc tell a size of 0: the read goes on to the end of the
  // file, within the bound, whatever the size said.
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int readError = errno;
      ::close(fd);
      return fail(ReadFault::unreadable, "cannot read " + path + ": " + errnoText(readError));
    }
    if (n == 0) break;
    // Refuses as soon as the data would pass the bound: with bound 100 and 64 bytes held, a
    // further 40-byte read fails.
    if (data.size() + static_cast<size_t>(n) > bound) return tooLarge();
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  *out = std::move(data);
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Only EXDEV, a move across file systems, falls back to copying; any other rename error is
  // final.
  if (errno != EXDEV) {
    setError(error, "cannot move " + from + " to " + to + ": " + errnoText(errno));
    return false;
  }
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    setError(error, "cannot open " + from + ": " + errnoText(errno));
    return false;
  }
  const bool copied = replaceAtomically(to, modeOf(from, 0644), error, [in](int out) {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!writeAll(out, buffer, static_cast<size_t>(n))) return false;
    }
  });
  ::close(in);
  // The source is removed only after its copy was renamed into place, so a failed copy leaves
  // `from` intact.
  if (!copied) return false;
  ::unlink(from.c_str());
  return true;
}

std::string moveAsideDamaged(const std::string& path, std::string* error) {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string target = path + ".damaged-" + stamp;
  // Two damaged copies within one second keep both.
  for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n)
    target = path + ".damaged-" + stamp + "-" + std::to_string(n);
  // On failure the file keeps its old name, and the empty return tells the caller that nothing was
  // moved.
  if (::rename(path.c_str(), target.c_str()) != 0) {
    setError(error, "cannot rename " + path + " aside: " + errnoText(errno));
    return {};
  }
  return target;
}

}  // namespace platform
