/*
 * Reads a descriptor in 64 KiB blocks into a buffer and hands out segments ending at a line break
 * or the size limit, each made valid UTF-8; position_ marks the part already handed out, which
 * fill drops before appending.
 */
#include "index/text/utf8_line_source.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "index/text/utf8_text.h"

Utf8LineSource::Utf8LineSource(int fd) : fd_(fd) {}

Utf8LineSource::~Utf8LineSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool Utf8LineSource::fill() {
  if (ended_) return false;
  buffer_.erase(0, position_);
  position_ = 0;
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd_, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(block, static_cast<size_t>(n));
    return true;
  }
}

bool Utf8LineSource::next(std::string& segment, size_t maxRawBytes) {
  // Taking at least 4 bytes leaves room for one whole character, so the held-back tail (at most 3)
  // never empties a segment.
  if (maxRawBytes < 4) maxRawBytes = 4;
  for (;;) {
    std::string_view pending(buffer_.data() + position_, buffer_.size() - position_);
    size_t lineEnd = pending.find('\n');
    size_t take = 0;
    if (lineEnd != std::string_view::npos && lineEnd < maxRawBytes) {
      take = lineEnd + 1;
    } else if (pending.size() >= maxRawBytes) {
      take = maxRawBytes;
      // E.g. limit 10 with a 3-byte character leading at offset 8: two bytes are held back and
      // take is 8.
      take -= incompleteUtf8Tail(pending.substr(0, take));
    } else if (fill()) {
      continue;
    } else {
      // The last line, without a line break (fill moved the buffer).
      pending = std::string_view(buffer_.data() + position_, buffer_.size() - position_);
      if (pending.empty()) return false;
      take = pending.size();
    }
    segment = toValidUtf8(pending.substr(0, take));
    position_ += take;
    return true;
  }
}
