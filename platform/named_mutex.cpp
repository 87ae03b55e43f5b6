#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace platform {
namespace {

bool isPlainNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

int lockNonBlocking(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

std::string namedMutexPath(const std::string& folder, const std::string& name) {
  std::string file;
  file.reserve(name.size());
  for (char c : name) file += isPlainNameCharacter(c) ? c : '_';
  // A name of dots only would name the folder or its parent.
  if (file.find_first_not_of('.') == std::string::npos) file.insert(file.begin(), '_');
  return folder + "/" + file + ".lock";
}

NamedMutex::Outcome NamedMutex::create(const std::string& name, const std::string& folder, std::string* error) {
  release();
  const std::string where = folder.empty() ? privateTempDir(error) : folder;
  if (where.empty()) return Outcome::Failed;
  const std::string path = namedMutexPath(where, name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = path + ": " + errnoText(errno);
    return Outcome::Failed;
  }
  const int failure = lockNonBlocking(fd);
  if (failure != 0) {
    ::close(fd);
    if (failure == EWOULDBLOCK) return Outcome::AlreadyExists;
    if (error) *error = path + ": " + errnoText(failure);
    return Outcome::Failed;
  }
  fd_ = fd;
  return Outcome::Created;
}

void NamedMutex::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file drops the lock
  fd_ = -1;
}

bool namedMutexExists(const std::string& name, const std::string& folder) {
  NamedMutex probe;
  return probe.create(name, folder) == NamedMutex::Outcome::AlreadyExists;
}

std::optional<pid_t> namedMutexHolder(const std::string& name, const std::string& folder) {
  const std::string where = folder.empty() ? privateTempDir() : folder;
  if (where.empty()) return std::nullopt;
  struct stat lockFile {};
  if (::stat(namedMutexPath(where, name).c_str(), &lockFile) != 0) return std::nullopt;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(lockFile.st_dev), ::minor(lockFile.st_dev),
                static_cast<unsigned long long>(lockFile.st_ino));
  // Lines as "1: FLOCK  ADVISORY  WRITE 4321 08:01:1234567 0 EOF"; one
  // waiting for a lock has "->" after its number.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, place;
    if (!(fields >> number >> kind >> advisory >> mode >> pid >> place)) continue;
    if (kind != "FLOCK" || place != file) continue;
    pid_t holder = 0;
    try {
      holder = static_cast<pid_t>(std::stol(pid));
    } catch (const std::exception&) {
      continue;
    }
    // 0 or less: a process of another pid namespace, out of reach. One of
    // another user (the file open before a change of user) is not ours.
    struct stat process {};
    if (holder <= 0 || ::stat(("/proc/" + std::to_string(holder)).c_str(), &process) != 0 ||
        process.st_uid != ::geteuid())
      return std::nullopt;
    return holder;
  }
  return std::nullopt;
}

}  // namespace platform
