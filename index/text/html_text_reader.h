// HtmlTextReader: the text between the tags of an HTML file. Everything
// from a '<' to the next '>' is dropped, also across lines; the text up to
// the next tag is one piece, and a line that ends before a tag adds its text
// and one blank and the piece goes on with the next line while it fits.
#pragma once

#include <memory>
#include <string>

#include "index/text/text_reader.h"
#include "index/text/utf8_line_source.h"

class HtmlTextReader : public TextReader {
 public:
  explicit HtmlTextReader(int fd) : source_(fd) {}
  bool readLine(char* buffer, size_t length) override;  // `htmlReadLine`

 private:
  static constexpr size_t kLineBytes = 9999;
  Utf8LineSource source_;
  std::string line_;
  long position_ = -1;  // -1: read a new line first; -2: the file has ended
  bool inTag_ = false;
};

// `htmlOpen`: none when the file is not a readable regular file.
std::unique_ptr<TextReader> htmlOpen(const std::string& path);

// The HTML reader's estimate: size x 0.85.
double htmlEstimate(double size);
