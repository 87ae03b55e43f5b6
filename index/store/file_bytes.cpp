#include "index/store/file_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace filebytes {

size_t readUpTo(int fd, uint64_t pos, void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool readAt(int fd, uint64_t pos, void* buffer, size_t n) {
  if (pos > static_cast<uint64_t>(INT64_MAX) - n) return false;
  return readUpTo(fd, pos, buffer, n) == n;
}

bool writeAt(int fd, uint64_t pos, const void* data, size_t n) {
  if (pos > static_cast<uint64_t>(INT64_MAX) - n) return false;
  const auto* in = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd, in + done, n - done, static_cast<off_t>(pos + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool fill(int fd, uint64_t pos, uint8_t byte, uint64_t n) {
  uint8_t block[4096];
  std::fill(std::begin(block), std::end(block), byte);
  while (n > 0) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(n, sizeof block));
    if (!writeAt(fd, pos, block, part)) return false;
    pos += part;
    n -= part;
  }
  return true;
}

bool extendTo(int fd, uint64_t end) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) >= end) return true;
  if (end > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::ftruncate(fd, static_cast<off_t>(end)) == 0;
}

bool sync(int fd) { return ::fdatasync(fd) == 0; }

uint64_t sizeOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace filebytes
