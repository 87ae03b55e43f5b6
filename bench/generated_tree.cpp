/*
 * Writes a reproducible benchmark tree. One fixed-seed Mersenne Twister builds the vocabulary
 * first and then, file by file, draws each word count and each word's log-uniform rank, so the
 * same file count replays the same draws. A file's top folder and subfolder are created when its
 * group of 100 begins. The first folder, write or close that fails stops the run with its message.
 */
#include "bench/generated_tree.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kVocabulary = 50000;
constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerTop = 100;

// Only the raw numbers of the generator are used: they are fixed by the
// standard, unlike its distributions.
class Draw {
 public:
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  // A 32-bit draw divided by 2^32 gives a value in [0, 1).
  double unit() { return double(random_()) / 4294967296.0; }

 private:
  std::mt19937 random_{20240601};
};

std::string makeWord(Draw& draw) {
  static const char kLetters[] = "etaoinshrdlucmfwypvbgkqjxz";
  std::string word;
  // The length is 2 + (0..3) + (0..4), so 2 to 9 letters.
  uint32_t length = 2 + draw.below(4);
  length += draw.below(5);
  // Letters by rough frequency: the front of the alphabet above comes first.
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t first = draw.below(26);
    // Taking the minimum of two uniform draws gives index k with probability (51 - 2k)/676: index
    // 0 has 51/676, index 25 only 1/676.
    word += kLetters[std::min(first, draw.below(26))];
  }
  return word;
}

bool makeFolder(const std::string& path, std::string* error) {
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  *error = "cannot make " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool makeGeneratedTree(const std::string& folder, int files, std::string* error) {
  Draw draw;
  std::vector<std::string> vocabulary(kVocabulary);
  for (std::string& word : vocabulary) word = makeWord(draw);
  if (!makeFolder(folder, error)) return false;
  std::string text;
  for (int file = 0; file < files; ++file) {
    const int folderNumber = file / kFilesPerFolder;
    const std::string top = folder + "/t" + std::to_string(folderNumber / kFoldersPerTop);
    const std::string sub = top + "/f" + std::to_string(folderNumber);
    if (file % kFilesPerFolder == 0 && (!makeFolder(top, error) || !makeFolder(sub, error))) return false;
    text.clear();
    // 30 plus 0 to 270 gives 30 to 300 words per file.
    const uint32_t words = 30 + draw.below(271);
    for (uint32_t w = 0; w < words; ++w) {
      // Ranks spread evenly on a logarithmic scale: rank r is drawn about
      // as often as 1/r.
      const auto rank = static_cast<size_t>(std::exp(draw.unit() * std::log(double(kVocabulary))));
      // Ranks run from exp(0) = 1 to just under 50,000. The min clamps the top and the - 1 makes
      // the rank an index. A unit of 0.5 gives about sqrt(50000) ≈ 223, so index 222.
      text += vocabulary[std::min<size_t>(rank, kVocabulary) - 1];
      text += (w % 12 == 11) ? '\n' : ' ';
    }
    text += "\nref" + std::to_string(file * 7919 % 1000003) + "\n";
    const std::string path = sub + "/note" + std::to_string(file) + ".txt";
    FILE* out = std::fopen(path.c_str(), "we");
    const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // A failed close is reported before a failed write, and without the errno text.
    if (out && std::fclose(out) != 0) {
      *error = "cannot write " + path;
      return false;
    }
    if (!written) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}
