/*
 * Copies through a 64 KiB buffer and checks the stop flag before each read, so a cancel takes
 * effect at most one block later.
 */
#include "platform/file_data_copy.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

int copyFileData(int in, int out, const std::atomic<bool>* stop) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    if (stop && stop->load()) return ECANCELED;
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write that accepts no bytes would otherwise repeat forever, so it ends the copy as EIO.
      if (put == 0) return EIO;
      done += put;
    }
  }
}

}  // namespace platform
