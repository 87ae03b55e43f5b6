// Utf8LineSource: reads a file as text in segments that end at a line break
// (kept) or at a size limit, each converted to valid UTF-8. A character cut
// by the size limit is held back for the next segment.
#pragma once

#include <cstddef>
#include <string>

class Utf8LineSource {
 public:
  explicit Utf8LineSource(int fd);  // takes over the descriptor
  Utf8LineSource(const Utf8LineSource&) = delete;
  Utf8LineSource& operator=(const Utf8LineSource&) = delete;
  ~Utf8LineSource();

  // The next segment of at most about `maxRawBytes` bytes of the file; false
  // at the end of the file or on a read error.
  bool next(std::string& segment, size_t maxRawBytes);

 private:
  bool fill();

  int fd_;
  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;
};
