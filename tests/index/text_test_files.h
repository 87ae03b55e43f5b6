// Small files for the text-extraction tests, made in a fresh folder that is
// removed afterwards.
#pragma once

#include <string>
#include <vector>

#include "index/text/text_file.h"
#include "index/text/text_reader.h"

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

// Options whose filter child is the test host, never the test program
// itself; the tests' default options are set to these as well.
TextExtractionOptions testExtractionOptions();

// Every piece a reader hands out with buffers of `length` bytes.
std::vector<std::string> readPieces(TextReader& reader, size_t length);
std::vector<std::string> readPieces(TextFile& file, size_t length);
std::string joinPieces(const std::vector<std::string>& pieces);

// A compound (OLE2) file holding the given streams, as Excel and PowerPoint
// files are: 512-byte sectors, one FAT sector, one directory sector, every
// stream padded to 4096 bytes so that none lives in the mini stream.
std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams);

// An Excel 97 workbook whose first sheet holds `cells` as text cells of row 0.
std::string tinyXls(const std::vector<std::string>& cells);

// A PowerPoint 97 document with one 8-bit and one UTF-16 text atom.
std::string tinyPpt(const std::string& latinText, const std::u16string& unicodeText);
