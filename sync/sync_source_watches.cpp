#include "sync/sync_source_watches.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;

}  // namespace

bool isHeldOpenForWriting(int fd) {
  // A read lease is refused while the file is open for writing anywhere.
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN;
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  return false;
}

SyncSourceWatches::~SyncSourceWatches() {
  if (notices_ >= 0) ::close(notices_);
}

bool SyncSourceWatches::watch(int fd, const std::string& path) {
  if (notices_ < 0) notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notices_ < 0) return false;
  // Through the open descriptor: the watch holds the file that is read, even
  // if its name is given to another file meanwhile.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  const int watch = ::inotify_add_watch(notices_, opened.c_str(), kChanges);
  if (watch < 0) return false;
  watches_[path] = watch;
  return true;
}

bool SyncSourceWatches::changed(const std::string& path) {
  const auto it = watches_.find(path);
  if (it == watches_.end()) return false;
  readNotices();
  return overflowed_ || changed_.count(it->second) != 0;
}

void SyncSourceWatches::forgetAll() {
  for (const auto& [path, watch] : watches_) ::inotify_rm_watch(notices_, watch);
  watches_.clear();
  readNotices();  // the notices of the ended watches
  changed_.clear();
  overflowed_ = false;
}

void SyncSourceWatches::readNotices() {
  if (notices_ < 0) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(notices_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // none left (EAGAIN)
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.mask & IN_Q_OVERFLOW) overflowed_ = true;
      else changed_.insert(event.wd);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}
