#include "index/query/search_request.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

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

// Whether the file's text, folded as the phrase was, holds the phrase. The
// text comes piece by piece (a line, or a part of a long line); each piece
// is folded on its own and the pieces are searched as one text, so that a
// line end is a blank like any other and a phrase whose words stand on two
// lines is found. Of the text searched so far only its end is kept in front
// of the next piece: one byte less than the phrase, the most of it that an
// occurrence still to come can begin in.
bool textHoldsPhrase(TextFile& file, const std::string& phrase) {
  if (phrase.empty()) return true;
  const size_t keep = phrase.size() - 1;
  // The kept end (at first a single blank) and a blank joining the next
  // piece, then the piece.
  const size_t room = std::max<size_t>(keep, 1) + 1;
  std::vector<char> buffer(room + kPhrasePieceLength + 1);
  char* const piece = buffer.data() + room;
  // The text begins with a blank, so that a phrase beginning with one (a
  // punctuation mark typed first) is found at the start of a line too.
  std::string kept = " ";
  // Whether the blank fold of the text so far ended in a blank: the fold of
  // the whole text would drop the next piece's leading blanks then, and
  // else keep one of them.
  bool endedInBlank = true;
  while (fileReadLine(piece, kPhrasePieceLength, file)) {
    const bool startsWithBlank = piece[0] != '\0' && static_cast<unsigned char>(piece[0]) <= ' ';
    char* end = collapseSpaces(piece);
    const bool joiningBlank = startsWithBlank && !endedInBlank;
    if (end > piece) endedInBlank = end[-1] == ' ';
    else if (joiningBlank) endedInBlank = true;
    if (end == piece && !joiningBlank) continue;
    end = normalizeWordChars(piece);
    char* start = piece;
    if (joiningBlank) *--start = ' ';
    start -= kept.size();
    std::memcpy(start, kept.data(), kept.size());
    if (std::strstr(start, phrase.c_str())) return true;
    const size_t length = static_cast<size_t>(end - start);
    kept.assign(end - std::min(length, keep), std::min(length, keep));
  }
  return false;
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
  for (const std::string& piece : namePatternPieces(patterns)) {
    if (WildcardMatch(piece.c_str(), name.c_str()) || WildcardMatch(piece.c_str(), folded.c_str())) return true;
  }
  return false;
}

std::vector<std::string> namePatternPieces(const std::string& patterns) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < patterns.size()) {
    const size_t end = patterns.find_first_of("|;", start);
    std::string piece = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece.empty()) break;
    // "*.png *.gif": blanks part patterns when each part holds a wildcard;
    // "annual report*" stays one pattern with a blank in it.
    std::vector<std::string> words;
    std::istringstream split(piece);
    for (std::string word; split >> word;) words.push_back(word);
    const bool eachWild = words.size() > 1 && std::all_of(words.begin(), words.end(), [](const std::string& w) {
      return w.find_first_of("*?") != std::string::npos;
    });
    if (eachWild) {
      pieces.insert(pieces.end(), words.begin(), words.end());
    } else if (!words.empty()) {
      // Blanks around a pattern are the separator's, not the name's.
      const size_t first = piece.find_first_not_of(" \t");
      pieces.push_back(piece.substr(first, piece.find_last_not_of(" \t") + 1 - first));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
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
  // A blank, then the path and a blank.
  std::string buffer = " " + path + " ";
  const bool found = foldedTextHolds(buffer.data(), phrase) || textHoldsPhrase(*text, phrase);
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
