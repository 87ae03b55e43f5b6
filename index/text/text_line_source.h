// TextLineSource: the text of one file, read piece by piece, as the index
// takes it when it reads a file itself (without a word file). The text front
// of the text handlers provides it; tests supply their own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class TextLineSource {
 public:
  virtual ~TextLineSource() = default;
  // The next piece of text (at most `size` bytes with its NUL, usually one
  // line with its line break); false at the end.
  virtual bool readLine(char* buffer, size_t size) = 0;
  // The handler's estimate of the text bytes of a file of `size` bytes.
  virtual double estimate(double size) const { return size; }
};

// Opens the text of a file; none when no handler gives text for it.
using TextSourceOpener = std::function<std::unique_ptr<TextLineSource>(const std::string& path)>;
