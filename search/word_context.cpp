#include "search/word_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/error_report.h"
#include "index/query/query_word.h"
#include "index/text/document_filters.h"
#include "index/text/text_extraction_options.h"
#include "index/text/text_file.h"
#include "index/text/text_folds.h"
#include "index/text/utf8_text.h"
#include "platform/medium_probe.h"
#include "wlib/langstring.h"
#include "wlib/path_text.h"

namespace {

constexpr uint32_t kTextMediumAbsent = 125;
constexpr uint32_t kTextNotOnThisDisc = 781;
// "The medium of this file does not answer, or is not in a drive."
constexpr uint32_t kTextMediumSilent = 1260;
// "it is not a text file"
constexpr uint32_t kTextNotATextFile = 9303;
constexpr uint8_t kMessageCode = 4;
constexpr uint8_t kExtensionCode = 1;
constexpr size_t kChunkSize = 20000;
constexpr size_t kChunkFull = 19000;
constexpr char kEllipsis[] = "...";

// A text and its word-form twin with one byte per character of the text, so
// that a place found in the twin is a place in the text. The twin of a
// character is its word fold: an upper-case letter or digit, '@', or a
// blank.
class FoldedText {
 public:
  void append(std::string_view utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
      size_t length = utf8CharLength(static_cast<unsigned char>(utf8[i]));
      if (i + length > utf8.size()) length = utf8.size() - i;
      appendCharacter(utf8.substr(i, length));
      i += length;
    }
  }
  void appendRange(const FoldedText& from, size_t first, size_t end) {
    for (size_t c = first; c < end && c < from.chars(); ++c) {
      starts_.push_back(plain_.size());
      plain_.append(from.plain_, from.starts_[c], from.byteEnd(c) - from.starts_[c]);
      twin_ += from.twin_[c];
    }
  }
  void truncate(size_t chars) {
    if (chars >= this->chars()) return;
    plain_.resize(starts_[chars]);
    starts_.resize(chars);
    twin_.resize(chars);
  }

  size_t chars() const { return twin_.size(); }
  const std::string& plain() const { return plain_; }
  const std::string& twin() const { return twin_; }

  // Codes by character spread over the bytes of each character, plus `extra` 0.
  std::vector<uint8_t> byteCodes(const std::vector<uint8_t>& charCodes, size_t extra) const {
    std::vector<uint8_t> codes(plain_.size() + extra, 0);
    for (size_t c = 0; c < chars() && c < charCodes.size(); ++c)
      for (size_t b = starts_[c]; b < byteEnd(c); ++b) codes[b] = charCodes[c];
    return codes;
  }

 private:
  size_t byteEnd(size_t c) const { return c + 1 < starts_.size() ? starts_[c + 1] : plain_.size(); }

  void appendCharacter(std::string_view character) {
    char folded[8] = {};
    character.copy(folded, sizeof folded - 1);
    normalizeWordChars(folded);
    const char twin = folded[0] == '\0' ? ' ' : folded[0];
    starts_.push_back(plain_.size());
    plain_.append(character);
    twin_ += twin;
  }

  std::string plain_;
  std::string twin_;
  std::vector<size_t> starts_;
};

// One word to highlight: its search form (a blank, the word, a blank) in the
// twin's alphabet and the codes of its letters.
struct SearchWord {
  std::string form;
  std::vector<uint8_t> letterCodes;
  size_t length() const { return letterCodes.size(); }
  bool found = false;
  long offset = -1;
};

std::vector<SearchWord> searchWordsOf(const QueryWordList* words) {
  std::vector<SearchWord> result;
  if (!words) return result;
  uint8_t position = 0;
  for (ListNode* node = words->GetHead(); node; node = node->GetNext(), ++position) {
    const auto* word = static_cast<const QueryWord*>(node);
    const std::string& letters = word->text;
    SearchWord search;
    search.form = " " + letters + " ";
    for (size_t i = 0; i < letters.size(); ++i) {
      if (!word->display) {
        search.letterCodes.push_back(static_cast<uint8_t>(position + 1));
      } else {
        const bool plain = i < word->display->size() && (*word->display)[i] == '_';
        search.letterCodes.push_back(plain ? 0 : static_cast<uint8_t>(position + 2));
      }
    }
    result.push_back(std::move(search));
  }
  return result;
}

// Codes by character of a twin: for every occurrence of a word's search
// form at offset p (its leading blank), its letters' codes from p + `shift`
// on: 1 puts them on the letters of the twin itself, 0 on the letters of a
// text that lacks the twin's first character.
std::vector<uint8_t> highlightTwin(const std::string& twin, const std::vector<SearchWord>& words, size_t shift,
                                   size_t size) {
  std::vector<uint8_t> codes(size, 0);
  for (const SearchWord& word : words) {
    for (size_t p = twin.find(word.form); p != std::string::npos; p = twin.find(word.form, p + word.length())) {
      for (size_t k = 0; k < word.length(); ++k) {
        const size_t at = p + shift + k;
        if (at < codes.size()) codes[at] = word.letterCodes[k];
      }
    }
  }
  return codes;
}

// Blank fold of a chunk, keeping its one leading blank.
void collapseAfterFirst(std::string& raw) {
  if (raw.size() < 2) return;
  char* end = collapseSpaces(raw.data() + 1);
  raw.resize(static_cast<size_t>(end - raw.data()));
}

// Reads the next chunk: a leading blank and the pieces of text, each
// followed by a blank when `separate`, until the chunk holds more than
// 19 000 bytes or the text ends. `more` tells whether text remains.
FoldedText readChunk(TextFile& file, std::atomic<bool>& final, bool separate, bool* more) {
  std::string raw = " ";
  std::vector<char> piece(kChunkSize);
  *more = false;
  while (raw.size() <= kChunkFull) {
    const size_t room = kChunkSize - (separate ? 2 : 1) - raw.size();
    if (!fileReadLine(piece.data(), room, file)) break;
    final = false;
    raw += piece.data();
    if (separate) raw += ' ';
    std::this_thread::yield();
    if (raw.size() > kChunkFull) *more = true;
  }
  collapseAfterFirst(raw);
  FoldedText chunk;
  chunk.append(raw);
  return chunk;
}

// Step of the windows: appends the windows around the first occurrences of
// the words in one chunk; true when a word occurred in it.
bool takeWindows(const FoldedText& chunk, std::vector<SearchWord>& words, size_t window, FoldedText& out) {
  bool occurred = false;
  for (SearchWord& word : words) {
    if (word.found) continue;
    const size_t at = chunk.twin().find(word.form);
    word.offset = at == std::string::npos ? -1 : static_cast<long>(at);
    occurred = occurred || word.offset >= 0;
  }
  if (!occurred) return false;
  for (;;) {
    SearchWord* first = nullptr;
    for (SearchWord& word : words)
      if (!word.found && word.offset >= 0 && (!first || word.offset < first->offset)) first = &word;
    if (!first) break;
    const size_t start = static_cast<size_t>(first->offset);
    size_t end = start + first->length();
    for (SearchWord& word : words) {
      if (word.found || word.offset < 0) continue;
      const size_t o = static_cast<size_t>(word.offset);
      if (o > end && o - start < 2 * window) end = o + word.length();
    }
    const size_t cut = std::min(chunk.chars(), end + 1 + window);
    const std::string_view before(chunk.twin().data(), cut);
    for (SearchWord& word : words)
      if (!word.found && word.offset >= 0 && before.find(word.form) != std::string_view::npos) word.found = true;
    first->found = true;  // its form may run past the cut
    out.appendRange(chunk, start > window ? start - window : 0, cut);
    out.append(kEllipsis);
  }
  return true;
}

// The extension of the file name with its dot.
std::string extensionWithDot(const std::string& path) {
  const size_t dot = extensionDotOf(path);
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

}  // namespace

bool WordContext::hasContext() const {
  const auto record = shown();
  return record && !record->message;
}

std::shared_ptr<const WordContext::Shown> WordContext::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void WordContext::copyFrom(const WordContext& other) {
  length_ = other.length_.load();
  final_ = other.final_.load();
  ready_ = other.ready_.load();
  path_ = other.path_;
  publish(other.shown());
}

void WordContext::publish(std::shared_ptr<const Shown> shown) {
  std::lock_guard lock(mutex_);
  shown_ = std::move(shown);
}

std::vector<uint8_t> nameHighlightCodes(const std::string& displayName, const QueryWordList* words) {
  const std::vector<SearchWord> search = searchWordsOf(words);
  const size_t bracket = displayName.find('<');
  FoldedText frame;
  frame.append(" ");
  frame.append(std::string_view(displayName).substr(0, bracket));
  frame.append(" ");
  FoldedText name;
  name.append(displayName);
  // The frame's leading blank puts each letter one place after its place in
  // the name; shift 0 takes that back.
  std::vector<uint8_t> charCodes = highlightTwin(frame.twin(), search, 0, name.chars());
  return name.byteCodes(charCodes, 2);
}

void calcContext(WordContext& context, const std::optional<std::string>& path, const std::string& displayName,
                 bool readText, const QueryWordList* words, int length, bool notOnDisc) {
  const auto previous = context.shown();
  if (context.final_ && previous && !previous->message) return;
  context.final_ = true;

  auto shown = std::make_shared<WordContext::Shown>();
  if (context.ready_ && previous) {
    shown->name = previous->name;
    shown->nameCodes = previous->nameCodes;
  } else {
    shown->name = displayName;
    shown->nameCodes = nameHighlightCodes(displayName, words);
  }
  context.path_ = path.value_or(std::string());
  context.ready_ = true;
  context.length_ = length;

  std::vector<SearchWord> search = searchWordsOf(words);
  FoldedText snippet;
  if (!search.empty()) snippet.append(kEllipsis);

  std::string messageText;
  bool opened = false;
  if (!path) {
    // A plugged medium that does not answer is not found either: the user
    // looking at it is not told it is out.
    const uint32_t absentText = platform::anyMediumSilent() ? kTextMediumSilent : kTextMediumAbsent;
    messageText = LangString().Get(notOnDisc ? kTextNotOnThisDisc : absentText);
    shown->message = true;
  } else {
    // Only a file or a folder is opened, and without waiting: a FIFO put in
    // the place of an indexed file would hold the open, and every later
    // snippet, for good.
    struct stat status;
    const bool special = ::stat(path->c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
    const int fd = special ? -1 : ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (special) {
      messageText = LangString().Get(kTextNotATextFile);
      shown->message = true;
    } else if (fd < 0) {
      const int error = errno;
      reportError(__FILE__, __LINE__, path->c_str(), &messageText, nullptr, 0, error);
      shown->message = true;
    } else {
      ::close(fd);
      opened = true;
    }
  }
  if (shown->message) {
    shown->snippet = messageText;
    shown->snippetCodes.assign(messageText.size() + 1, kMessageCode);
    shown->snippetCodes.back() = 0;
    context.publish(std::move(shown));
    return;
  }

  if (opened && readText) {
    std::unique_ptr<TextFile> file = fileOpen(*path);
    if (!file) {
      context.final_ = true;
      shown->snippet = "......";
      shown->snippetCodes.assign(shown->snippet.size() + 1, 0);
      context.publish(std::move(shown));
      return;
    }
    const std::string extension = extensionWithDot(*path);
    if (fileIsIFilter(*file) && !filterCanRun(documentFilterForFile(*path), textExtractionOptions())) {
      fileClose(std::move(file));
      shown->snippet = "...'" + extension + "'...";
      shown->snippetCodes.assign(shown->snippet.size() + 1, 0);
      for (size_t i = 0; i < extension.size(); ++i) shown->snippetCodes[4 + i] = kExtensionCode;
      context.publish(std::move(shown));
      return;
    }
    const int wanted = context.length();
    if (search.empty()) {
      bool more = false;
      FoldedText head = readChunk(*file, context.final_, false, &more);
      head.truncate(static_cast<size_t>(wanted));
      snippet = std::move(head);
      context.length_ = static_cast<int>(snippet.chars());
    } else {
      const size_t window = std::max<size_t>(10, static_cast<size_t>(wanted) / 10);
      for (bool more = true; more;) {
        const FoldedText chunk = readChunk(*file, context.final_, true, &more);
        if (takeWindows(chunk, search, window, snippet)) break;
      }
      context.length_ = static_cast<int>(window * 10);
    }
    fileClose(std::move(file));
    if (context.length_ > WordContext::kFinalLength) context.final_ = true;
  }

  const std::vector<uint8_t> charCodes = highlightTwin(snippet.twin(), search, 1, snippet.chars());
  shown->snippet = snippet.plain();
  shown->snippetCodes = snippet.byteCodes(charCodes, 1);
  context.publish(std::move(shown));
}
