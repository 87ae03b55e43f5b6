// Times the two passes of an index build over a folder: the walk that
// extracts each file's distinct words into a word file, and the fill that
// enters them into a new index (enlarging it as needed), closed with
// compaction. Without a folder argument it first generates text files.
//
//   index_fill_bench [folder | -] [generated file count]

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "index/store/index_growth.h"
#include "index/store/index_trace.h"
#include "index/text/file_words.h"

namespace fs = std::filesystem;

namespace {

// Each trace line that begins "index enlarged" adds one to this count; setIndexTraceSink installs
// it before the fill, and the total is printed as the enlargements.
int enlargements = 0;
void countEnlargement(std::string_view line) {
  if (line.starts_with("index enlarged")) ++enlargements;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void generate(const fs::path& folder, int files) {
  // The seed is fixed at 1, so any two runs with the same file count write the same text. The
  // vocabulary holds 40000 random words of 2 to 10 letters.
  std::mt19937 random(1);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 40000; ++i) {
    std::string word;
    const int length = 2 + int(random() % 9);
    for (int c = 0; c < length; ++c) word += char('a' + random() % 26);
    vocabulary.push_back(word);
  }
  // Zipf-like choice: a few words are very frequent.
  std::geometric_distribution<int> rank(0.002);
  // File f goes into folder d(f % 50) and holds 200 to 1699 words, with a newline after every 12th
  // word. The geometric rank with p 0.002 has a mean near 499, so low ranks come up far more
  // often. The modulo keeps any larger rank inside the vocabulary.
  for (int f = 0; f < files; ++f) {
    const fs::path sub = folder / ('d' + std::to_string(f % 50));
    fs::create_directories(sub);
    std::ofstream out(sub / ("file" + std::to_string(f) + ".txt"));
    const int words = 200 + int(random() % 1500);
    for (int w = 0; w < words; ++w)
      out << vocabulary[size_t(rank(random)) % vocabulary.size()] << ((w % 12 == 11) ? "\n" : " ");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The process id in the name keeps runs that overlap apart. The whole folder is removed at the
  // end.
  const fs::path work = fs::temp_directory_path() / ("bv-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  // With no argument or "-", files are generated, by default 3000. A count that atoi cannot read
  // gives 0 files.
  const bool generated = argc <= 1 || std::strcmp(argv[1], "-") == 0;
  const fs::path root = generated ? work / "files" : fs::path(argv[1]);
  if (generated) generate(root, argc > 2 ? std::atoi(argv[2]) : 3000);

  std::vector<std::pair<std::string, uint64_t>> files;
  uint64_t bytes = 0;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    std::error_code error;
    // Symbolic links are skipped and never followed, so a linked folder cannot lead the walk
    // outside the root or around in a loop.
    if (it->is_symlink(error)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(error)) continue;
    const std::string path = it->path().string();
    // A path holding a tab, CR or LF could not be written as one header line of the word file, so
    // it is left out.
    if (path.find_first_of("\t\r\n") != std::string::npos) continue;
    files.emplace_back(path, it->file_size(error));
    bytes += files.back().second;
  }

  // Pass 1: the words of every file into the word file.
  const std::string wordPath = (work / "index.bvw").string();
  auto start = std::chrono::steady_clock::now();
  FILE* wordFile = std::fopen(wordPath.c_str(), "w+");
  for (const auto& [path, size] : files) {
    // Each file's header line, "path<TAB>0 size", comes before the words that extractFileWords
    // writes for it.
    std::fprintf(wordFile, "%s\t0 %llu\n", path.c_str(), static_cast<unsigned long long>(size));
    extractFileWords(path, wordFile, true, nullptr, nullptr);
  }
  const double extractTime = seconds(start);

  // The builder's sizing: the distinct words of the whole word file.
  std::fflush(wordFile);
  start = std::chrono::steady_clock::now();
  const std::string sidePath = (work / "index.bvu").string();
  FILE* side = std::fopen(sidePath.c_str(), "w");
  // The word file is run through extractFileWords once more, and the first two numbers of its
  // output are read as the distinct words and the tokens. If they cannot be read, 10000 distinct
  // words are assumed.
  extractFileWords(wordPath, side, true, nullptr, nullptr);
  std::fclose(side);
  side = std::fopen(sidePath.c_str(), "r");
  unsigned distinct = 0, tokens = 0;
  if (std::fscanf(side, "%u %u", &distinct, &tokens) != 2) distinct = 10000;
  std::fclose(side);
  const double sizingTime = seconds(start);

  // Pass 2: the fill.
  GrowingIndexFile index;
  index.path = (work / "index.bvt").string();
  index.workPath = (work / "index.bvd").string();
  IndexOrigin origin;
  origin.description = "bench";
  uint64_t listBytes = 0;
  // The list size is each path's length plus 24 bytes per entry.
  for (const auto& file : files) listBytes += file.first.size() + 24;
  IndexDatabase::create(index.path, origin, Int64Value(10), Int64Value(distinct), uint32_t(std::max<size_t>(files.size(), 50)),
                        uint32_t(listBytes), distinct * 300);
  IndexDatabase db;
  if (!db.open(index.path, false, nullptr, nullptr, nullptr, 30, true)) return 1;
  // The extra one counts the "<" entry that is added first, before the files.
  db.setFilesInList(int(files.size()) + 1);
  setIndexTraceSink(countEnlargement);
  start = std::chrono::steady_clock::now();
  db.addFile(nullptr, nullptr, 0, "<");
  std::rewind(wordFile);
  static char line[20000];
  int done = 0, skipped = 0;
  // Each record is a path line followed by a header line. A header that begins "<>" is the end
  // line, and stepping back three bytes, "<>" and its newline, puts the stream at that line again
  // for addFileGrowing.
  while (std::fgets(line, sizeof line, wordFile)) {
    line[std::strcspn(line, "\n")] = '\0';
    char header[64];
    if (!std::fgets(header, sizeof header, wordFile)) break;  // "<words> <tokens>" or the end line
    if (std::strncmp(header, "<>", 2) == 0) std::fseek(wordFile, -3, SEEK_CUR);
    // ++done numbers the files from 1. A lost index ends the run with status 1, and skipped files
    // are only counted.
    const AddOutcome outcome = addFileGrowing(db, index, nullptr, nullptr, ++done, line, line, nullptr, wordFile);
    if (outcome == AddOutcome::IndexLost) return 1;
    if (outcome == AddOutcome::Skipped) ++skipped;
  }
  const double fillTime = seconds(start);
  start = std::chrono::steady_clock::now();
  // The close with compaction is timed on its own, apart from the fill.
  db.close(true);
  const double closeTime = seconds(start);
  std::fclose(wordFile);

  // The zeroed status makes a failed stat report an index of 0 MB.
  struct stat status {};
  ::stat(index.path.c_str(), &status);
  std::printf(
      "%zu files, %.1f MB, %u distinct words: extract %.2f s, sizing %.2f s, fill %.2f s (%d enlargements), "
      "compacting close %.2f s, skipped %d, index %.1f MB\n",
      files.size(), double(bytes) / 1e6, distinct, extractTime, sizingTime, fillTime, enlargements, closeTime, skipped,
      double(status.st_size) / 1e6);
  fs::remove_all(work);
  return 0;
}
