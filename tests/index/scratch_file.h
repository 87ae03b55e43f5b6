// A scratch file in a private temporary folder for the index tests, removed
// with the folder at the end of the test.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "index/store/file_bytes.h"

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bv-index-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

// An open read-write descriptor on a new file of the folder.
class ScratchFile {
 public:
  explicit ScratchFile(const ScratchFolder& folder, const std::string& name = "table.bin")
      : path_(folder.path(name)), fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  std::vector<uint8_t> bytes(uint64_t pos, size_t n) const {
    std::vector<uint8_t> out(n);
    out.resize(filebytes::readUpTo(fd_, pos, out.data(), n));
    return out;
  }
  void put(uint64_t pos, const std::vector<uint8_t>& data) const { filebytes::writeAt(fd_, pos, data.data(), data.size()); }

 private:
  std::string path_;
  int fd_;
};

inline std::vector<uint8_t> u32Bytes(uint32_t v) {
  std::vector<uint8_t> out(4);
  filebytes::storeU32(out.data(), v);
  return out;
}
