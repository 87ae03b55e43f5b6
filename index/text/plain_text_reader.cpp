#include "index/text/plain_text_reader.h"

#include "index/text/utf8_line_source.h"
#include "index/text/utf8_text.h"
#include "platform/regular_file.h"

namespace {

// A piece holds at most length - 2 bytes of one line; the line break, when
// the line has one, stays at its end. A longer line comes in several pieces.
class PlainTextReader : public TextReader {
 public:
  explicit PlainTextReader(int fd) : source_(fd) {}

  bool readLine(char* buffer, size_t length) override {
    if (length < 3) return false;
    const size_t room = length - 2;
    for (;;) {
      if (position_ >= line_.size()) {
        position_ = 0;
        if (!source_.next(line_, kSegmentBytes)) return false;
      }
      std::string_view rest(line_.data() + position_, line_.size() - position_);
      size_t take = utf8CutLength(rest, room);
      if (take == 0) {  // one character longer than the whole buffer
        position_ += utf8CharLength(static_cast<unsigned char>(rest[0]));
        continue;
      }
      copyPiece(rest.substr(0, take), buffer);
      position_ += take;
      return true;
    }
  }

 private:
  static constexpr size_t kSegmentBytes = 65536;
  Utf8LineSource source_;
  std::string line_;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<TextReader> txtOpen(const std::string& path) {
  int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  return std::make_unique<PlainTextReader>(fd);
}

double txtEstimate(double size) { return size; }
