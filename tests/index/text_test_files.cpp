#include "text_test_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TestFolder::TestFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/bv-text-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TestFolder::write(const std::string& name, const std::string& content, bool executable) const {
  std::string file = path_ + "/" + name;
  std::ofstream(file, std::ios::binary) << content;
  if (executable) ::chmod(file.c_str(), 0755);
  return file;
}

std::vector<std::string> readPieces(TextReader& reader, size_t length) {
  std::vector<std::string> pieces;
  std::string buffer(length, '\x7f');
  while (reader.readLine(buffer.data(), length)) pieces.emplace_back(buffer.c_str());
  return pieces;
}

std::vector<std::string> readPieces(TextFile& file, size_t length) {
  std::vector<std::string> pieces;
  std::string buffer(length, '\x7f');
  while (fileReadLine(buffer.data(), length, file)) pieces.emplace_back(buffer.c_str());
  return pieces;
}

std::string joinPieces(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& p : pieces) all += p;
  return all;
}
