// brisvane_medium_guard.so: loaded into the real program by the desktop
// tests (LD_PRELOAD), it makes the program's rule checkable: no file call
// that can wait on a medium runs on the window's thread. A file call on the
// window's thread (the process's first thread, which runs the toolkit from
// the start to the end) on a path of a volume that can hang (also one that
// leads there through a link, or from a folder opened on the disk), or on a
// file or folder opened on one by any thread, ends the program at once with a message naming
// the call, the path and the calling code. Calls made through the program's
// time-limited probe run on its workers, so they pass.
//
// Which volumes: every mount at or below a folder that
// BRISVANE_MEDIUM_GUARD names (a test's own folder; several separated by
// ':') that the program's own rule takes for one that can hang
// (platform/mount_kind: removable, disc, network, FUSE). The machine's own
// mounts outside those folders are never judged, so neither the machine's
// disks nor the user's own sticks trip it. The variable (and the library in
// LD_PRELOAD) is taken out of the environment at the start, so that the
// program's children (drivers, converters, the desktop's openers) run
// unguarded.
//
// Each wrapped call looks only at a flag on threads other than the window's
// (plus, for an open, whether its file lies on a guarded volume, so that
// later calls on it are known); the mount table is read again when the
// kernel marks it changed.
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sendfile.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mount_kind.h"
#include "platform/split_text.h"

namespace {

constexpr const char* kRootsVariable = "BRISVANE_MEDIUM_GUARD";

std::atomic<bool> armed{false};
pthread_t windowThread;
std::vector<std::string> guardedRoots;  // set once before arming

// True while the guard's own code runs on this thread: its calls (reading
// the mount table, /sys) pass.
thread_local bool inGuard __attribute__((tls_model("initial-exec"))) = false;

// Descriptors opened on a guarded volume, by number.
constexpr int kMaxFds = 1 << 16;
std::atomic<bool> mediumFds[kMaxFds];

template <class Function>
Function realFunction(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
#define REAL(name) \
  static const auto real = realFunction<decltype(&name)>(#name)

// Calls of the guard itself pass through unguarded.
class GuardScope {
 public:
  GuardScope() : outer_(inGuard) { inGuard = true; }
  ~GuardScope() { inGuard = outer_; }
  bool outer() const { return outer_; }

 private:
  bool outer_;
};

bool onWindowThread() {
  return armed.load(std::memory_order_relaxed) && !inGuard && pthread_equal(pthread_self(), windowThread);
}

// The guarded volumes' mount points, read again when the table changes.
class GuardedMounts {
 public:
  static GuardedMounts& instance() {
    static GuardedMounts* mounts = new GuardedMounts;  // never destroyed: calls come until the very end
    return *mounts;
  }
  // The guarded mount that holds the absolute, normalised `path`; empty
  // when none does.
  std::string holding(const std::string& path) {
    std::lock_guard lock(mutex_);
    refresh();
    const std::string* best = nullptr;
    for (const std::string& mount : mountPoints_)
      if (below(path, mount) && (!best || mount.size() > best->size())) best = &mount;
    return best ? *best : std::string();
  }

 private:
  static bool below(std::string_view path, std::string_view folder) {
    if (folder == "/") return true;
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
  }
  void refresh() {
    static const auto realOpen = realFunction<decltype(&::open)>("open");
    static const auto realRead = realFunction<decltype(&::read)>("read");
    if (fd_ < 0) fd_ = realOpen("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    pollfd changed{fd_, POLLPRI, 0};
    if (read_ && ::poll(&changed, 1, 0) == 0) return;
    std::string text;
    char buffer[8192];
    ::lseek(fd_, 0, SEEK_SET);
    for (ssize_t got; (got = realRead(fd_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    read_ = true;
    mountPoints_.clear();
    for (const platform::MountEntry& mount : platform::parseMountInfo(text)) {
      bool guarded = false;
      for (const std::string& root : guardedRoots) guarded = guarded || below(mount.mountPoint, root);
      if (guarded && platform::mountMayHang(mount)) mountPoints_.push_back(mount.mountPoint);
    }
  }

  std::mutex mutex_;
  int fd_ = -1;
  bool read_ = false;
  std::vector<std::string> mountPoints_;
};

// `path` made absolute (against the working folder) and rid of ".", ".."
// and doubled slashes; the links in it are not followed.
std::string absolutePath(const char* path) {
  std::string whole;
  if (path[0] != '/') {
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) return {};
    whole = folder;
    whole += '/';
  }
  whole += path;
  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string normal;
  for (std::string_view part : parts) normal.append("/").append(part);
  return normal.empty() ? "/" : normal;
}

bool isMediumFd(int fd) { return fd >= 0 && fd < kMaxFds && mediumFds[fd].load(std::memory_order_relaxed); }
void markFd(int fd, bool onMedium) {
  if (fd >= 0 && fd < kMaxFds) mediumFds[fd].store(onMedium, std::memory_order_relaxed);
}

// Whether the absolute, normalised `path` leads onto a guarded volume,
// also through a link in its folders (a folder of the disk that links to
// a stick). The links are read only on the way to the first guarded mount:
// nothing on a guarded volume is looked at. A last part that is a link is
// followed when `followLast`.
bool leadsOntoGuardedVolume(std::string path, bool followLast) {
  static const auto realReadlink = realFunction<decltype(&::readlink)>("readlink");
  GuardedMounts& mounts = GuardedMounts::instance();
  // As many links as the kernel follows in one path.
  for (int followed = 0; followed <= 40; ++followed) {
    if (path.empty()) return false;
    if (!mounts.holding(path).empty()) return true;
    // No folder on the way is on a guarded volume: one of them may be a link.
    std::string reached;
    std::size_t at = 1;
    bool linked = false;
    while (at < path.size() && !linked) {
      const std::size_t slash = std::min(path.find('/', at), path.size());
      const std::string next = reached + "/" + path.substr(at, slash - at);
      if (slash == path.size() && !followLast) break;
      char target[4096];
      const ssize_t length = realReadlink(next.c_str(), target, sizeof target - 1);
      if (length > 0) {
        const std::string to(target, static_cast<std::size_t>(length));
        const std::string joined = (to[0] == '/' ? to : reached + "/" + to) + path.substr(slash);
        path = absolutePath(joined.c_str());
        linked = true;
      }
      reached = next;
      at = slash + 1;
    }
    if (!linked) return false;
  }
  return false;
}

// Whether `path`, taken from folder `dirFd`, lies on a guarded volume.
bool onGuardedVolume(int dirFd, const char* path, bool followLast = true) {
  if (!armed.load(std::memory_order_relaxed) || !path) return false;
  if (path[0] != '/' && dirFd != AT_FDCWD && isMediumFd(dirFd)) return true;
  const GuardScope scope;
  const int saved = errno;
  std::string whole = path;
  if (path[0] != '/' && dirFd != AT_FDCWD) {
    // A folder of the disk opened here: the path may lead on from it onto
    // a volume mounted below it.
    static const auto realReadlink = realFunction<decltype(&::readlink)>("readlink");
    char folder[4096];
    const ssize_t length =
        realReadlink(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), folder, sizeof folder - 1);
    whole = length > 0 && folder[0] == '/' ? std::string(folder, static_cast<std::size_t>(length)) + "/" + path : "";
  }
  const bool guarded = !whole.empty() && leadsOntoGuardedVolume(absolutePath(whole.c_str()), followLast);
  errno = saved;
  return guarded;
}

// BRISVANE_MEDIUM_GUARD_GO_ON set: each call is told and the program goes
// on, so that one run lists every call of a road (the same place once).
bool goOn = false;

void trip(const char* call, const std::string& what) {
  const GuardScope scope;
  void* frames[48];
  const int count = ::backtrace(frames, 48);
  if (goOn) {
    static std::mutex toldMutex;
    static auto* told = new std::set<std::string>;
    std::lock_guard lock(toldMutex);
    if (!told->insert(std::string(call) + what).second) return;
  }
  const std::string message = "\nMEDIUM GUARD: " + std::string(call) + "(" + what +
                              ") on the window's thread: a call that can wait for ever on a medium that stops "
                              "answering (send it through platform::probePath or a worker). Called from:\n";
  ::write(STDERR_FILENO, message.data(), message.size());
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  if (!goOn) ::abort();
}

void checkPath(const char* call, int dirFd, const char* path, bool followLast = true) {
  if (!onWindowThread() || !path) return;
  if (onGuardedVolume(dirFd, path, followLast)) trip(call, path);
}
// For a call on a link itself, not on what it leads to.
void checkLinkPath(const char* call, int dirFd, const char* path) { checkPath(call, dirFd, path, false); }
void checkFd(const char* call, int fd) {
  if (onWindowThread() && isMediumFd(fd)) trip(call, "descriptor " + std::to_string(fd) + " of a file on a medium");
}
// After an open from any thread: whether its descriptor is on a medium.
int noteOpened(int fd, int dirFd, const char* path) {
  if (fd >= 0 && armed.load(std::memory_order_relaxed) && !inGuard) {
    const int saved = errno;
    markFd(fd, onGuardedVolume(dirFd, path));
    errno = saved;
  }
  return fd;
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

__attribute__((constructor)) void armAtTheStart() {
  const char* roots = ::getenv(kRootsVariable);
  if (!roots || !*roots) return;
  for (std::string_view root : platform::splitOn(roots, ':'))
    if (!root.empty() && root[0] == '/') guardedRoots.emplace_back(absolutePath(std::string(root).c_str()));
  goOn = ::getenv("BRISVANE_MEDIUM_GUARD_GO_ON") != nullptr;
  ::unsetenv(kRootsVariable);
  ::unsetenv("BRISVANE_MEDIUM_GUARD_GO_ON");
  ::unsetenv("LD_PRELOAD");
  if (guardedRoots.empty()) return;
  windowThread = pthread_self();
  // A child made by fork runs only the forking thread, maybe while another
  // held the mount table's lock: it is never guarded.
  ::pthread_atfork(nullptr, nullptr, [] { armed = false; });
  armed = true;
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

// Opening.
int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  checkPath("open", AT_FDCWD, path);
  REAL(open);
  return noteOpened(real(path, flags, mode), AT_FDCWD, path);
}
int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  checkPath("open64", AT_FDCWD, path);
  REAL(open64);
  return noteOpened(real(path, flags, mode), AT_FDCWD, path);
}
int openat(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  checkPath("openat", dirFd, path);
  REAL(openat);
  return noteOpened(real(dirFd, path, flags, mode), dirFd, path);
}
int openat64(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  checkPath("openat64", dirFd, path);
  REAL(openat64);
  return noteOpened(real(dirFd, path, flags, mode), dirFd, path);
}
// The checked forms a fortified build calls.
int __open_2(const char* path, int flags) {
  checkPath("open", AT_FDCWD, path);
  static const auto real = realFunction<int (*)(const char*, int)>("__open_2");
  return noteOpened(real(path, flags), AT_FDCWD, path);
}
int __open64_2(const char* path, int flags) {
  checkPath("open64", AT_FDCWD, path);
  static const auto real = realFunction<int (*)(const char*, int)>("__open64_2");
  return noteOpened(real(path, flags), AT_FDCWD, path);
}
int __openat_2(int dirFd, const char* path, int flags) {
  checkPath("openat", dirFd, path);
  static const auto real = realFunction<int (*)(int, const char*, int)>("__openat_2");
  return noteOpened(real(dirFd, path, flags), dirFd, path);
}
int __openat64_2(int dirFd, const char* path, int flags) {
  checkPath("openat64", dirFd, path);
  static const auto real = realFunction<int (*)(int, const char*, int)>("__openat64_2");
  return noteOpened(real(dirFd, path, flags), dirFd, path);
}
FILE* fopen(const char* path, const char* mode) {
  checkPath("fopen", AT_FDCWD, path);
  REAL(fopen);
  FILE* file = real(path, mode);
  if (file) noteOpened(::fileno(file), AT_FDCWD, path);
  return file;
}
FILE* fopen64(const char* path, const char* mode) {
  checkPath("fopen64", AT_FDCWD, path);
  REAL(fopen64);
  FILE* file = real(path, mode);
  if (file) noteOpened(::fileno(file), AT_FDCWD, path);
  return file;
}
DIR* opendir(const char* path) {
  checkPath("opendir", AT_FDCWD, path);
  REAL(opendir);
  DIR* folder = real(path);
  if (folder) noteOpened(::dirfd(folder), AT_FDCWD, path);
  return folder;
}

int mkstemp(char* pattern) {
  checkPath("mkstemp", AT_FDCWD, pattern);
  REAL(mkstemp);
  return noteOpened(real(pattern), AT_FDCWD, pattern);
}
int mkostemp(char* pattern, int flags) {
  checkPath("mkostemp", AT_FDCWD, pattern);
  REAL(mkostemp);
  return noteOpened(real(pattern, flags), AT_FDCWD, pattern);
}
// Its listing opens the folder inside the C library.
int scandir(const char* path, struct dirent*** entries, int (*filter)(const struct dirent*),
            int (*compare)(const struct dirent**, const struct dirent**)) {
  checkPath("scandir", AT_FDCWD, path);
  REAL(scandir);
  return real(path, entries, filter, compare);
}
int chdir(const char* path) noexcept {
  checkPath("chdir", AT_FDCWD, path);
  REAL(chdir);
  return real(path);
}

// Looking at a path.
int stat(const char* path, struct stat* info) noexcept {
  checkPath("stat", AT_FDCWD, path);
  REAL(stat);
  return real(path, info);
}
int stat64(const char* path, struct stat64* info) noexcept {
  checkPath("stat64", AT_FDCWD, path);
  REAL(stat64);
  return real(path, info);
}
int lstat(const char* path, struct stat* info) noexcept {
  checkLinkPath("lstat", AT_FDCWD, path);
  REAL(lstat);
  return real(path, info);
}
int lstat64(const char* path, struct stat64* info) noexcept {
  checkLinkPath("lstat64", AT_FDCWD, path);
  REAL(lstat64);
  return real(path, info);
}
int fstatat(int dirFd, const char* path, struct stat* info, int flags) noexcept {
  if (!*path && (flags & AT_EMPTY_PATH)) checkFd("fstatat", dirFd);
  else checkPath("fstatat", dirFd, path, !(flags & AT_SYMLINK_NOFOLLOW));
  REAL(fstatat);
  return real(dirFd, path, info, flags);
}
int fstatat64(int dirFd, const char* path, struct stat64* info, int flags) noexcept {
  if (!*path && (flags & AT_EMPTY_PATH)) checkFd("fstatat64", dirFd);
  else checkPath("fstatat64", dirFd, path, !(flags & AT_SYMLINK_NOFOLLOW));
  REAL(fstatat64);
  return real(dirFd, path, info, flags);
}
int statx(int dirFd, const char* path, int flags, unsigned int mask, struct statx* info) noexcept {
  // Even with AT_STATX_DONT_SYNC, the path's lookup may ask the driver.
  if (!*path && (flags & AT_EMPTY_PATH)) checkFd("statx", dirFd);
  else checkPath("statx", dirFd, path, !(flags & AT_SYMLINK_NOFOLLOW));
  REAL(statx);
  return real(dirFd, path, flags, mask, info);
}
int fstat(int fd, struct stat* info) noexcept {
  checkFd("fstat", fd);
  REAL(fstat);
  return real(fd, info);
}
int fstat64(int fd, struct stat64* info) noexcept {
  checkFd("fstat64", fd);
  REAL(fstat64);
  return real(fd, info);
}
int access(const char* path, int mode) noexcept {
  checkPath("access", AT_FDCWD, path);
  REAL(access);
  return real(path, mode);
}
int faccessat(int dirFd, const char* path, int mode, int flags) noexcept {
  checkPath("faccessat", dirFd, path);
  REAL(faccessat);
  return real(dirFd, path, mode, flags);
}
int statfs(const char* path, struct statfs* info) noexcept {
  checkPath("statfs", AT_FDCWD, path);
  REAL(statfs);
  return real(path, info);
}
int statfs64(const char* path, struct statfs64* info) noexcept {
  checkPath("statfs64", AT_FDCWD, path);
  REAL(statfs64);
  return real(path, info);
}
int statvfs(const char* path, struct statvfs* info) noexcept {
  checkPath("statvfs", AT_FDCWD, path);
  REAL(statvfs);
  return real(path, info);
}
int statvfs64(const char* path, struct statvfs64* info) noexcept {
  checkPath("statvfs64", AT_FDCWD, path);
  REAL(statvfs64);
  return real(path, info);
}
ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
  checkLinkPath("readlink", AT_FDCWD, path);
  REAL(readlink);
  return real(path, buffer, size);
}
ssize_t readlinkat(int dirFd, const char* path, char* buffer, size_t size) noexcept {
  checkLinkPath("readlinkat", dirFd, path);
  REAL(readlinkat);
  return real(dirFd, path, buffer, size);
}
char* realpath(const char* path, char* resolved) noexcept {
  checkPath("realpath", AT_FDCWD, path);
  REAL(realpath);
  return real(path, resolved);
}
char* canonicalize_file_name(const char* path) noexcept {
  checkPath("canonicalize_file_name", AT_FDCWD, path);
  REAL(canonicalize_file_name);
  return real(path);
}
ssize_t getxattr(const char* path, const char* name, void* value, size_t size) noexcept {
  checkPath("getxattr", AT_FDCWD, path);
  REAL(getxattr);
  return real(path, name, value, size);
}
ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) noexcept {
  checkLinkPath("lgetxattr", AT_FDCWD, path);
  REAL(lgetxattr);
  return real(path, name, value, size);
}

// Changing a path.
int mkdir(const char* path, mode_t mode) noexcept {
  checkPath("mkdir", AT_FDCWD, path);
  REAL(mkdir);
  return real(path, mode);
}
int unlink(const char* path) noexcept {
  checkLinkPath("unlink", AT_FDCWD, path);
  REAL(unlink);
  return real(path);
}
int rmdir(const char* path) noexcept {
  checkPath("rmdir", AT_FDCWD, path);
  REAL(rmdir);
  return real(path);
}
int rename(const char* from, const char* to) noexcept {
  checkLinkPath("rename", AT_FDCWD, from);
  checkLinkPath("rename", AT_FDCWD, to);
  REAL(rename);
  return real(from, to);
}
int truncate(const char* path, off_t size) noexcept {
  checkPath("truncate", AT_FDCWD, path);
  REAL(truncate);
  return real(path, size);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  checkLinkPath("renameat", fromDir, from);
  checkLinkPath("renameat", toDir, to);
  REAL(renameat);
  return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
  checkLinkPath("renameat2", fromDir, from);
  checkLinkPath("renameat2", toDir, to);
  REAL(renameat2);
  return real(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) noexcept {
  checkLinkPath("link", AT_FDCWD, from);
  checkLinkPath("link", AT_FDCWD, to);
  REAL(link);
  return real(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
  checkLinkPath("linkat", fromDir, from);
  checkLinkPath("linkat", toDir, to);
  REAL(linkat);
  return real(fromDir, from, toDir, to, flags);
}
int symlink(const char* target, const char* path) noexcept {
  checkLinkPath("symlink", AT_FDCWD, path);
  REAL(symlink);
  return real(target, path);
}
int symlinkat(const char* target, int dirFd, const char* path) noexcept {
  checkLinkPath("symlinkat", dirFd, path);
  REAL(symlinkat);
  return real(target, dirFd, path);
}
int unlinkat(int dirFd, const char* path, int flags) noexcept {
  checkLinkPath("unlinkat", dirFd, path);
  REAL(unlinkat);
  return real(dirFd, path, flags);
}
int mkdirat(int dirFd, const char* path, mode_t mode) noexcept {
  checkPath("mkdirat", dirFd, path);
  REAL(mkdirat);
  return real(dirFd, path, mode);
}
// The C library's remove() reaches unlink and rmdir inside itself.
int remove(const char* path) noexcept {
  checkLinkPath("remove", AT_FDCWD, path);
  REAL(remove);
  return real(path);
}
int chmod(const char* path, mode_t mode) noexcept {
  checkPath("chmod", AT_FDCWD, path);
  REAL(chmod);
  return real(path, mode);
}
int fchmodat(int dirFd, const char* path, mode_t mode, int flags) noexcept {
  checkPath("fchmodat", dirFd, path);
  REAL(fchmodat);
  return real(dirFd, path, mode, flags);
}
int utimensat(int dirFd, const char* path, const struct timespec times[2], int flags) noexcept {
  checkPath("utimensat", dirFd, path);
  REAL(utimensat);
  return real(dirFd, path, times, flags);
}

// Calls on a file or folder opened on a medium.
ssize_t read(int fd, void* buffer, size_t size) {
  checkFd("read", fd);
  REAL(read);
  return real(fd, buffer, size);
}
ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  checkFd("pread", fd);
  REAL(pread);
  return real(fd, buffer, size, offset);
}
ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  checkFd("pread", fd);
  REAL(pread64);
  return real(fd, buffer, size, offset);
}
ssize_t write(int fd, const void* buffer, size_t size) {
  checkFd("write", fd);
  REAL(write);
  return real(fd, buffer, size);
}
ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  checkFd("pwrite", fd);
  REAL(pwrite);
  return real(fd, buffer, size, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  checkFd("pwrite", fd);
  REAL(pwrite64);
  return real(fd, buffer, size, offset);
}
int ftruncate(int fd, off_t size) noexcept {
  checkFd("ftruncate", fd);
  REAL(ftruncate);
  return real(fd, size);
}
int ftruncate64(int fd, off_t size) noexcept {
  checkFd("ftruncate", fd);
  REAL(ftruncate64);
  return real(fd, size);
}
int fchmod(int fd, mode_t mode) noexcept {
  checkFd("fchmod", fd);
  REAL(fchmod);
  return real(fd, mode);
}
int futimens(int fd, const struct timespec times[2]) noexcept {
  checkFd("futimens", fd);
  REAL(futimens);
  return real(fd, times);
}
int fstatfs(int fd, struct statfs* info) noexcept {
  checkFd("fstatfs", fd);
  REAL(fstatfs);
  return real(fd, info);
}
int fstatvfs(int fd, struct statvfs* info) noexcept {
  checkFd("fstatvfs", fd);
  REAL(fstatvfs);
  return real(fd, info);
}
int fstatfs64(int fd, struct statfs64* info) noexcept {
  checkFd("fstatfs64", fd);
  REAL(fstatfs64);
  return real(fd, info);
}
int fstatvfs64(int fd, struct statvfs64* info) noexcept {
  checkFd("fstatvfs64", fd);
  REAL(fstatvfs64);
  return real(fd, info);
}
int fchdir(int fd) noexcept {
  checkFd("fchdir", fd);
  REAL(fchdir);
  return real(fd);
}
ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt, size_t size, unsigned int flags) {
  checkFd("copy_file_range", in);
  checkFd("copy_file_range", out);
  REAL(copy_file_range);
  return real(in, inAt, out, outAt, size, flags);
}
ssize_t sendfile(int out, int in, off_t* inAt, size_t size) noexcept {
  checkFd("sendfile", in);
  checkFd("sendfile", out);
  REAL(sendfile);
  return real(out, in, inAt, size);
}
int fsync(int fd) {
  checkFd("fsync", fd);
  REAL(fsync);
  return real(fd);
}
int fdatasync(int fd) {
  checkFd("fdatasync", fd);
  REAL(fdatasync);
  return real(fd);
}
int close(int fd) {
  checkFd("close", fd);
  markFd(fd, false);
  REAL(close);
  return real(fd);
}
// A stream reads and writes inside the C library: its calls are looked at
// here.
size_t fread(void* buffer, size_t size, size_t count, FILE* file) {
  checkFd("fread", ::fileno(file));
  REAL(fread);
  return real(buffer, size, count, file);
}
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) {
  checkFd("fwrite", ::fileno(file));
  REAL(fwrite);
  return real(buffer, size, count, file);
}
char* fgets(char* line, int size, FILE* file) {
  checkFd("fgets", ::fileno(file));
  REAL(fgets);
  return real(line, size, file);
}
int fgetc(FILE* file) {
  checkFd("fgetc", ::fileno(file));
  REAL(fgetc);
  return real(file);
}
int getc(FILE* file) {
  checkFd("getc", ::fileno(file));
  REAL(getc);
  return real(file);
}
ssize_t getdelim(char** line, size_t* size, int delimiter, FILE* file) {
  checkFd("getdelim", ::fileno(file));
  REAL(getdelim);
  return real(line, size, delimiter, file);
}
ssize_t getline(char** line, size_t* size, FILE* file) {
  checkFd("getline", ::fileno(file));
  REAL(getline);
  return real(line, size, file);
}
int fputs(const char* text, FILE* file) {
  checkFd("fputs", ::fileno(file));
  REAL(fputs);
  return real(text, file);
}
int fflush(FILE* file) {
  if (file) checkFd("fflush", ::fileno(file));
  REAL(fflush);
  return real(file);
}
struct dirent* readdir(DIR* folder) {
  checkFd("readdir", ::dirfd(folder));
  REAL(readdir);
  return real(folder);
}
struct dirent64* readdir64(DIR* folder) {
  checkFd("readdir64", ::dirfd(folder));
  REAL(readdir64);
  return real(folder);
}
int closedir(DIR* folder) {
  const int fd = ::dirfd(folder);
  checkFd("closedir", fd);
  markFd(fd, false);
  REAL(closedir);
  return real(folder);
}
int fclose(FILE* file) {
  const int fd = ::fileno(file);
  checkFd("fclose", fd);
  markFd(fd, false);
  REAL(fclose);
  return real(file);
}
// A number taken over by another file is no longer the medium's.
int dup2(int from, int to) noexcept {
  REAL(dup2);
  const int fd = real(from, to);
  if (fd >= 0) markFd(fd, isMediumFd(from));
  return fd;
}
int dup3(int from, int to, int flags) noexcept {
  REAL(dup3);
  const int fd = real(from, to, flags);
  if (fd >= 0) markFd(fd, isMediumFd(from));
  return fd;
}

}  // extern "C"
#pragma GCC visibility pop
