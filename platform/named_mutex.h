// NamedMutex: a lock that processes of this user share by name, held from
// its creation until it is released or the process ends (also when the
// process dies). It is an exclusive flock on a lock file named after the
// mutex in the private temp folder; the file itself stays, since removing a
// lock file that another process is about to lock would split the lock.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

class NamedMutex {
 public:
  enum class Outcome { Created, AlreadyExists, Failed };

  NamedMutex() = default;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex() { release(); }

  // Takes the mutex of that name in `folder` (the private temp folder when
  // empty). AlreadyExists when another holder has it; Failed (with `error`)
  // when the lock file can't be made.
  Outcome create(const std::string& name, const std::string& folder = {}, std::string* error = nullptr);
  void release();
  bool isHeld() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether some process holds the mutex of that name now.
bool namedMutexExists(const std::string& name, const std::string& folder = {});

// The process that holds the mutex of that name now, when one of this
// user's processes does (read from the kernel's table of file locks).
std::optional<pid_t> namedMutexHolder(const std::string& name, const std::string& folder = {});

// The lock file of a mutex name: "<folder>/<name>.lock", with every
// character outside [A-Za-z0-9._-] replaced by '_'.
std::string namedMutexPath(const std::string& folder, const std::string& name);

}  // namespace platform
