#include "index/query/search_request.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "index/text/text_file.h"
#include "index/text/text_folds.h"
#include "wlib/wildcard.h"

namespace {

// The length of the pieces the phrase check reads from a file's text.
constexpr size_t kPhrasePieceLength = 9999;

bool isGiven(const std::optional<std::string>& text) { return text && !text->empty(); }

void foldWords(std::optional<std::string>& text, bool* has) {
  *has = false;
  if (!isGiven(text)) return;
  collapseSpaces(*text);
  normalizeWordChars(*text);
  *has = true;
}

// The file's part of a path: the text after its last '/'.
std::string_view namePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Folds `text` (behind the leading blank at buffer[0]) as the phrase was
// folded and looks for the phrase in it.
bool foldedTextHolds(char* buffer, const std::string& phrase) {
  collapseSpaces(buffer + 1);
  normalizeWordChars(buffer + 1);
  return std::strstr(buffer, phrase.c_str()) != nullptr;
}

}  // namespace

int64_t SearchRequest::sizeBoundFromKilobytes(std::string_view text) {
  int64_t kilobytes = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (kilobytes > (std::numeric_limits<int64_t>::max() / 1024 - 9) / 10) return 0;
    kilobytes = kilobytes * 10 + (text[i] - '0');
  }
  return kilobytes * 1024;
}

void SearchRequest::normalize() {
  foldWords(exactPhrase, &hasExactPhrase);
  foldWords(allWordsText, &hasAllWords);
  foldWords(anyWordText, &hasAnyWord);
  foldWords(noneOfThoseText, &hasNoneOfThose);
  hasFileName = false;
  if (isGiven(fileNamePatterns)) {
    foldAccentsUpper(*fileNamePatterns);
    hasFileName = true;
  }
}

QueryWord* SearchRequest::addHighlightWord(QueryWord* word) { return wordsToHighlight.addUnique(word); }

bool SearchRequest::matchesFileName(const std::string& path) const {
  if (!hasFileName || !fileNamePatterns) return true;
  std::string folded = path;
  foldAccentsUpper(folded);
  const std::string name(namePart(folded));
  const std::string& patterns = *fileNamePatterns;
  if (name.find(patterns) != std::string::npos) return true;
  size_t start = 0;
  while (start < patterns.size()) {
    const size_t bar = patterns.find('|', start);
    const std::string piece = patterns.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (piece.empty()) break;
    if (WildcardMatch(piece.c_str(), name.c_str()) || WildcardMatch(piece.c_str(), folded.c_str())) return true;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return false;
}

bool SearchRequest::matchesDateAndSize(const char* storedText) const {
  if (!hasDateFrom && !hasDateTo && sizeFrom == 0 && sizeTo == 0) return true;
  uint64_t time = 0;
  uint64_t size = 0;
  if (storedText) {
    char* end = nullptr;
    time = std::strtoull(storedText, &end, 10);
    if (end && *end == ' ') size = std::strtoull(end + 1, nullptr, 10);
  }
  if (hasDateFrom && time < dateFrom) return false;
  if (hasDateTo && time >= dateTo) return false;
  if (sizeFrom > 0 && size < static_cast<uint64_t>(sizeFrom)) return false;
  if (sizeTo > 0 && size > static_cast<uint64_t>(sizeTo)) return false;
  return true;
}

bool SearchRequest::containsPhrase(const std::string& path, bool acceptUnreadable) const {
  std::unique_ptr<TextFile> text = fileOpen(path);
  if (!text) return acceptUnreadable;
  const std::string& phrase = *exactPhrase;
  // A blank, then the path (or a piece of the text) and a blank.
  std::string buffer = " " + path + " ";
  bool found = foldedTextHolds(buffer.data(), phrase);
  if (!found) {
    buffer.assign(1 + kPhrasePieceLength + 1, '\0');
    buffer[0] = ' ';
    while (!found && fileReadLine(buffer.data() + 1, kPhrasePieceLength, *text))
      found = foldedTextHolds(buffer.data(), phrase);
  }
  fileClose(std::move(text));
  return found;
}

bool SearchRequest::matchesFile(const std::string& path, const char* storedText, bool acceptDriveless,
                                bool drivelessPath) const {
  if (drivelessPath && !acceptDriveless) return false;
  if (!matchesFileName(path)) return false;
  if (!matchesDateAndSize(storedText)) return false;
  if (!hasExactPhrase || !exactPhrase) return true;
  // The text of a drive-less path cannot be had: opening it would read
  // some other file of this machine.
  if (drivelessPath) return acceptDriveless;
  return containsPhrase(path, acceptDriveless);
}

bool SearchRequest::matchesFile(const std::string& path, const char* storedText, bool acceptDriveless) const {
  return matchesFile(path, storedText, acceptDriveless, path.empty() || path[0] != '/');
}
