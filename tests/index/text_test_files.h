// Small files for the text-extraction tests, made in a fresh folder that is
// removed afterwards.
#pragma once

#include <string>
#include <vector>

#include "index/text_file.h"
#include "index/text_reader.h"

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  const std::string& path() const { return path_; }
  // Writes `content` to `name` in the folder and returns its path.
  std::string write(const std::string& name, const std::string& content, bool executable = false) const;

 private:
  std::string path_;
};

// Every piece a reader hands out with buffers of `length` bytes.
std::vector<std::string> readPieces(TextReader& reader, size_t length);
std::vector<std::string> readPieces(TextFile& file, size_t length);
std::string joinPieces(const std::vector<std::string>& pieces);
