/*
 * Builds the fixtures for the text-extraction tests: a temporary folder that removes itself,
 * helpers that drain a reader or text file through a fixed-size buffer, and in-memory compound
 * files holding spreadsheet or presentation streams. compoundFile writes a 512-byte header, one
 * FAT sector, one directory sector and then the sectors of each stream in order. tinyXls and
 * tinyPpt build their record streams with the same little-endian writer and pass them to it.
 * During static initialization the file also replaces the default extraction options with
 * testExtractionOptions.
 */
#include "tests/index/text_test_files.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TextExtractionOptions testExtractionOptions() {
  TextExtractionOptions options;
  options.filterProgram = BRISVANE_IFILTER_HOST;
  options.childTimeLimit = std::chrono::seconds(20);
  return options;
}

namespace {
// A route taken with the default options would start the test program
// itself as the filter child.
const bool testOptionsSet = (setTextExtractionOptions(testExtractionOptions()), true);
}  // namespace

TestFolder::TestFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/bv-text-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, which is why the string's own writable buffer is passed.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TestFolder::write(const std::string& name, const std::string& content, bool executable) const {
  std::string file = path_ + "/" + name;
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // chmod; write errors go unreported.
  std::ofstream(file, std::ios::binary) << content;
  if (executable) ::chmod(file.c_str(), 0755);
  return file;
}

std::vector<std::string> readPieces(TextReader& reader, size_t length) {
  std::vector<std::string> pieces;
  // Filling with a non-zero byte means a piece that readLine leaves unterminated comes back as a
  // full `length` bytes, which the tests' limit of length - 1 catches; c_str also stops at the
  // first zero byte.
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

namespace {

// Lowest byte first: 0x0809 with 2 bytes gives 0x09 then 0x08.
void putLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr uint32_t kFreeSector = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                   kNoStream = 0xFFFFFFFF;

std::string directoryEntry(const std::string& name, int type, uint32_t right, uint32_t child, uint32_t start,
                           uint32_t size) {
  std::string entry;
  for (char c : name) putLe(entry, static_cast<unsigned char>(c), 2);
  // Each character takes 2 bytes plus 2 for the terminator, so "Root Entry" gives 22; an empty
  // name gives 0.
  size_t nameBytes = name.empty() ? 0 : entry.size() + 2;
  entry.resize(64, '\0');
  putLe(entry, nameBytes, 2);
  entry.push_back(static_cast<char>(type));
  entry.push_back(type ? 1 : 0);  // black
  putLe(entry, kNoStream, 4);     // left sibling
  putLe(entry, right, 4);
  putLe(entry, child, 4);
  // The fields above end at byte 80; the padding and the last three 4-byte fields make each entry
  // 128 bytes, four per sector.
  entry.resize(116, '\0');  // class id, state bits, times
  putLe(entry, start, 4);
  putLe(entry, size, 4);
  putLe(entry, 0, 4);
  return entry;
}

}  // namespace

std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams) {
  const size_t sector = 512;
  // Stream data therefore starts at sector 2.
  std::vector<uint32_t> fat = {kFatSector, kEndOfChain};  // sector 0: FAT, sector 1: directory
  std::string body;
  std::string directory = directoryEntry("Root Entry", 5, kNoStream, 1, kEndOfChain, 0);
  for (size_t i = 0; i < streams.size(); ++i) {
    std::string data = streams[i].second;
    if (data.size() < 4096) data.resize(4096, '\0');
    // Worked example: a 5000-byte stream takes (5000 + 511) / 512 = 10 sectors, and its recorded
    // size stays 5000, while a 100-byte stream records 4096.
    size_t count = (data.size() + sector - 1) / sector;
    auto start = static_cast<uint32_t>(fat.size());
    // Each sector points to the next one, and the last sector ends the chain.
    for (size_t k = 0; k < count; ++k) fat.push_back(k + 1 < count ? start + k + 1 : kEndOfChain);
    data.resize(count * sector, '\0');
    body += data;
    // Stream i sits at directory index i + 1 after the root, so its right sibling is i + 2 and the
    // root's child is 1.
    uint32_t right = i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : kNoStream;
    directory += directoryEntry(streams[i].first, 2, right, kNoStream, start,
                                static_cast<uint32_t>(streams[i].second.size() < 4096 ? 4096
                                                                                      : streams[i].second.size()));
  }
  while (directory.size() % sector) directory += directoryEntry("", 0, kNoStream, kNoStream, 0, 0);
  // With 128-byte entries one sector holds the root and at most three streams; 128 FAT entries
  // leave 126 data sectors.
  if (fat.size() > 128 || directory.size() > sector) throw std::runtime_error("compound file too large");
  // 128 four-byte entries fill exactly one 512-byte sector.
  fat.resize(128, kFreeSector);

  std::string file("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  file.append(16, '\0');
  for (uint64_t v : {0x3Eu, 3u, 0xFFFEu, 9u, 6u}) putLe(file, v, 2);
  file.append(6, '\0');
  for (uint64_t v : {0u, 1u, 1u, 0u, 4096u, unsigned(kEndOfChain), 0u, unsigned(kEndOfChain), 0u}) putLe(file, v, 4);
  putLe(file, 0, 4);  // the FAT is sector 0
  // Slot 0 plus 108 free slots make 109, and they bring the header to exactly 512 bytes, so the
  // FAT sector follows it directly.
  for (int i = 1; i < 109; ++i) putLe(file, kFreeSector, 4);
  for (uint32_t entry : fat) putLe(file, entry, 4);
  return file + directory + body;
}

namespace {

std::string biffRecord(uint16_t type, const std::string& data) {
  std::string record;
  putLe(record, type, 2);
  // The length field is 2 bytes, so only data below 65536 bytes is described correctly.
  putLe(record, data.size(), 2);
  return record + data;
}

std::string biffBof(uint16_t kind) {
  std::string data;
  for (uint64_t v : {0x600u, unsigned(kind), 0x0DBBu, 0x07CCu}) putLe(data, v, 2);
  putLe(data, 0, 4);
  putLe(data, 6, 4);
  return biffRecord(0x0809, data);
}

std::string pptRecord(uint16_t versionAndInstance, uint16_t type, const std::string& data) {
  std::string record;
  putLe(record, versionAndInstance, 2);
  putLe(record, type, 2);
  putLe(record, data.size(), 4);
  return record + data;
}

}  // namespace

std::string tinyXls(const std::vector<std::string>& cells) {
  // The stream is a BOF record of kind 0x0005, an empty 0x000A record, a second BOF of kind
  // 0x0010, one 0x0204 record per cell and a closing 0x000A.
  std::string workbook = biffBof(0x0005) + biffRecord(0x000A, "") + biffBof(0x0010);
  for (size_t column = 0; column < cells.size(); ++column) {
    std::string label;
    // The column number is the cell's index in `cells`, and its byte length comes last.
    for (uint64_t v : {0u, unsigned(column), 0u, unsigned(cells[column].size())}) putLe(label, v, 2);
    label.push_back('\0');  // 8-bit characters
    workbook += biffRecord(0x0204, label + cells[column]);
  }
  workbook += biffRecord(0x000A, "");
  return compoundFile({{"Workbook", workbook}});
}

std::string tinyPpt(const std::string& latinText, const std::u16string& unicodeText) {
  std::string wide;
  for (char16_t c : unicodeText) putLe(wide, c, 2);
  // The wide text goes out as UTF-16 little-endian units without a terminator.
  std::string atoms = pptRecord(0, 4008, latinText) + pptRecord(0, 4000, wide);
  // Both atoms are wrapped in one container record of type 1000.
  return compoundFile({{"PowerPoint Document", pptRecord(0x000F, 1000, atoms)}});
}
