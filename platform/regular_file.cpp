#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int openRegularFile(const std::string& path, struct stat* status, int* error) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO's writer.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);  // O_NOATIME needs ownership
  if (fd < 0) {
    if (error) *error = errno;
    return -1;
  }
  struct stat st;
  int e = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (e != 0) {
    ::close(fd);
    if (error) *error = e;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (status) *status = st;
  if (error) *error = 0;
  return fd;
}

}  // namespace platform
