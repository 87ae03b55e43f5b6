// MemoryFile: a fuzz input as a file in memory, so that a reader opens it by
// a path or a descriptor as it opens a file on disk, without touching one.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    size_t done = 0;
    while (fd_ >= 0 && done < size) {
      const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Opens the bytes afresh, from their start.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  // A descriptor of its own at the start of the bytes; the caller closes it.
  int openForReading() const { return ::open(path().c_str(), O_RDONLY | O_CLOEXEC); }

 private:
  int fd_;
};
