/*
 * Adapts the text front to TextLineSource: the opener calls fileOpen, yields no source when it
 * gives none, and the source passes reads and estimates to fileReadLine and fileEstimate.
 */
#include "index/text/text_front_source.h"

#include "index/text/text_file.h"

namespace {

class TextFrontSource : public TextLineSource {
 public:
  explicit TextFrontSource(std::unique_ptr<TextFile> file) : file_(std::move(file)) {}
  // Closing here puts the file's last-access time back once the index drops the source.
  ~TextFrontSource() override { fileClose(std::move(file_)); }
  bool readLine(char* buffer, size_t size) override { return fileReadLine(buffer, size, *file_); }
  double estimate(double size) const override { return fileEstimate(size, *file_); }

 private:
  std::unique_ptr<TextFile> file_;
};

}  // namespace

TextSourceOpener textFrontOpener() {
  return [](const std::string& path) -> std::unique_ptr<TextLineSource> {
    std::unique_ptr<TextFile> file = fileOpen(path);
    if (!file) return nullptr;
    return std::make_unique<TextFrontSource>(std::move(file));
  };
}
