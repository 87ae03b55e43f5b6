#include "ui/result_cell_text.h"

#include <array>

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offsets at which the characters of `text` start, and its length.
std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isContinuation(text[i])) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::size_t fitLine(std::string_view text, int width, const TextMeasure& measure) {
  if (text.empty()) return 0;
  const std::vector<std::size_t> starts = characterStarts(text);
  const std::size_t count = starts.size() - 1;  // characters
  auto prefix = [&](std::size_t n) { return text.substr(0, starts[n]); };
  std::size_t n = count;
  if (measure(text) > width) {
    // Halving: the largest n that fits, give or take one step.
    std::size_t step = n / 2;
    bool tooWide = true;
    while (step > 0) {
      if (tooWide) {
        n -= step;
      } else {
        n += step;
      }
      if (n > count) n = count;
      tooWide = measure(prefix(n)) > width;
      step /= 2;
    }
    // The halving lands within a step of the longest start that fits.
    while (n > 1 && (tooWide || measure(prefix(n)) > width)) {
      --n;
      tooWide = false;
    }
    while (n < count && measure(prefix(n + 1)) <= width) ++n;
    // Inside a word: back to the last space among the 20 characters before.
    if (n > 20 && n < count && text[starts[n]] != ' ') {
      for (std::size_t k = n; k + 20 > n && k > 0; --k) {
        if (text[starts[k]] == ' ') {
          n = k;
          break;
        }
      }
    }
  }
  if (n == 0) n = 1;
  return starts[n];
}

std::vector<HighlightRun> highlightRuns(const std::vector<std::uint8_t>& codes, std::size_t length) {
  std::vector<HighlightRun> runs;
  auto codeAt = [&](std::size_t i) -> std::uint8_t { return i < codes.size() ? codes[i] : 0; };
  for (std::size_t i = 0; i < length;) {
    const std::uint8_t code = codeAt(i);
    std::size_t j = i + 1;
    while (j < length && codeAt(j) == code) ++j;
    runs.push_back({i, j, code});
    i = j;
  }
  return runs;
}

std::optional<std::uint32_t> highlightColour(std::uint8_t code) {
  static constexpr std::array<std::uint32_t, 6> kColours = {0x88FFFF, 0xCCFFCC, 0xFFFFAA,
                                                            0xCCCCFF, 0xFFCCFF, 0xFFCCCC};
  if (code == 0) return std::nullopt;
  return kColours[(code + 5) % 6];
}

std::vector<std::string> mediumLines(const std::string& description, const std::string& label) {
  std::vector<std::string> lines;
  for (const std::string& line : {description, label})
    if (!line.empty() && (lines.empty() || lines.back() != line)) lines.push_back(line);
  return lines;
}
