#include "index/text/html_text_reader.h"

#include "index/text/utf8_text.h"
#include "platform/regular_file.h"

bool HtmlTextReader::readLine(char* buffer, size_t length) {
  if (length < 2) return false;
  const size_t room = length - 1;
  std::string piece;
  while (position_ != -2) {
    if (position_ == -1) {
      if (!source_.next(line_, kLineBytes)) {
        position_ = -2;
        break;
      }
      while (!line_.empty() && (line_.back() == '\n' || line_.back() == '\r')) line_.pop_back();
      position_ = 0;
    }
    auto at = static_cast<size_t>(position_);
    if (inTag_) {
      size_t close = line_.find('>', at);
      if (close == std::string::npos) {
        position_ = -1;
        continue;
      }
      inTag_ = false;
      at = close + 1;
      position_ = static_cast<long>(at);
    }
    size_t open = line_.find('<', at);
    bool tagFollows = open != std::string::npos;
    std::string segment = line_.substr(at, (tagFollows ? open : line_.size()) - at);
    if (!tagFollows) segment += ' ';
    if (piece.size() + segment.size() > room) {
      if (piece.empty()) {
        // A text longer than the whole buffer: hand out what fits.
        size_t take = utf8CutLength(segment, room);
        if (take == 0) take = utf8CharLength(static_cast<unsigned char>(segment[0]));
        else piece = segment.substr(0, take);
        position_ = static_cast<long>(at + take);
        if (piece.empty()) continue;
      }
      break;
    }
    piece += segment;
    if (tagFollows) {
      inTag_ = true;
      position_ = static_cast<long>(open + 1);
      if (!piece.empty()) break;
    } else {
      position_ = -1;
    }
  }
  if (piece.empty()) return false;
  copyPiece(piece, buffer);
  return true;
}

std::unique_ptr<TextReader> htmlOpen(const std::string& path) {
  int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  return std::make_unique<HtmlTextReader>(fd);
}

double htmlEstimate(double size) { return size * 0.85; }
