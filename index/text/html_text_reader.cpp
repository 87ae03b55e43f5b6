#include "index/text/html_text_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "index/text/html_references.h"
#include "index/text/utf8_text.h"
#include "platform/regular_file.h"

namespace {

// The tags of running text, which a browser lays out inside a line: they
// join the text around them. Every other tag starts a block, a line, a cell,
// an image or a control, and so ends the word before it.
constexpr std::array<std::string_view, 34> kInlineTags = {
    "a",    "abbr", "acronym", "b",    "bdi",    "bdo",  "big",    "blink", "cite", "code", "data", "del",
    "dfn",  "em",   "font",    "i",    "ins",    "kbd",  "mark",   "nobr",  "q",    "s",    "samp", "small",
    "span", "strike", "strong", "sub", "sup",    "time", "tt",     "u",     "var",  "wbr",
};

// A line longer than the reader's line comes in parts; the end of a part
// from the first character that may start a tag, a character reference or
// the end of a comment on waits for the next part, so that none is cut.
constexpr size_t kHeldBackBytes = 32;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiAlnum(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A tag name of up to 8 letters as one number, lower-cased, first letter
// highest, so that the numbers sort as the names do: pages hold a tag every
// few words, and a name is looked up with a few integer comparisons.
constexpr size_t kLongestTagKey = 8;

constexpr uint64_t tagKey(std::string_view name) {
  uint64_t key = 0;
  for (size_t i = 0; i < kLongestTagKey; ++i) {
    char c = i < name.size() ? name[i] : '\0';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key = (key << 8) | static_cast<unsigned char>(c);
  }
  return key;
}

constexpr std::array<uint64_t, kInlineTags.size()> kInlineTagKeys = [] {
  std::array<uint64_t, kInlineTags.size()> keys{};
  for (size_t i = 0; i < kInlineTags.size(); ++i) keys[i] = tagKey(kInlineTags[i]);
  return keys;
}();
static_assert(std::is_sorted(kInlineTagKeys.begin(), kInlineTagKeys.end()));

bool isInlineTag(std::string_view name) {
  if (name.empty() || name.size() > kLongestTagKey) return false;
  return std::binary_search(kInlineTagKeys.begin(), kInlineTagKeys.end(), tagKey(name));
}

// A '<' starts a tag, an end tag, a comment, a declaration or a processing
// instruction; before anything else it is text ("a < b").
bool startsMarkup(std::string_view line, size_t open) {
  if (open + 1 >= line.size()) return false;
  const char next = line[open + 1];
  return isAsciiLetter(next) || next == '/' || next == '!' || next == '?';
}

}  // namespace

void HtmlTextReader::appendText(std::string_view raw) {
  if (raw.empty()) return;
  appendHtmlText(raw, text_);
  blankLast_ = text_.empty() || isBlank(text_.back());
}

void HtmlTextReader::endWord() {
  if (blankLast_) return;
  text_.push_back(' ');
  blankLast_ = true;
}

bool HtmlTextReader::parseLine() {
  bool lineBreak = false;
  if (source_.next(segment_, kLineBytes)) {
    if (heldBack_.empty()) {
      line_.swap(segment_);
    } else {
      line_.swap(heldBack_);
      line_ += segment_;
      heldBack_.clear();
    }
    while (!line_.empty() && (line_.back() == '\n' || line_.back() == '\r')) {
      lineBreak = lineBreak || line_.back() == '\n';
      line_.pop_back();
    }
    if (!lineBreak) {
      const size_t from = line_.size() > kHeldBackBytes ? line_.size() - kHeldBackBytes : 0;
      const size_t mark = line_.find_first_of("<&-", from);
      if (mark != std::string::npos) {
        heldBack_ = line_.substr(mark);
        line_.resize(mark);
      }
    }
  } else if (!heldBack_.empty()) {
    line_.swap(heldBack_);
    heldBack_.clear();
  } else {
    ended_ = true;
    return false;
  }

  const std::string_view line(line_);
  size_t at = 0;
  while (at < line.size()) {
    if (markup_ == Markup::Comment) {
      const size_t end = line.find("-->", at);
      if (end == std::string_view::npos) break;
      at = end + 3;
      markup_ = Markup::None;
      continue;
    }
    if (markup_ == Markup::Tag) {
      const size_t end = line.find('>', at);
      if (end == std::string_view::npos) break;
      at = end + 1;
      markup_ = Markup::None;
      if (tagSeparates_) endWord();
      continue;
    }
    size_t open = line.find('<', at);
    while (open != std::string_view::npos && !startsMarkup(line, open)) open = line.find('<', open + 1);
    appendText(line.substr(at, (open == std::string_view::npos ? line.size() : open) - at));
    if (open == std::string_view::npos) break;
    if (line[open + 1] == '!' && open + 3 < line.size() && line[open + 2] == '-' && line[open + 3] == '-') {
      markup_ = Markup::Comment;
      at = open + 4;
      continue;
    }
    size_t nameStart = open + 1;
    if (line[nameStart] == '/') ++nameStart;
    size_t nameEnd = nameStart;
    while (nameEnd < line.size() && isAsciiAlnum(line[nameEnd])) ++nameEnd;
    tagSeparates_ = !isInlineTag(line.substr(nameStart, nameEnd - nameStart));
    markup_ = Markup::Tag;
    at = nameEnd;
  }
  if (lineBreak && markup_ == Markup::None) endWord();
  return true;
}

bool HtmlTextReader::readLine(char* buffer, size_t length) {
  if (length < 2) return false;
  const size_t room = length - 1;
  for (;;) {
    // One byte more than fits tells whether the text goes on after the piece.
    while (!ended_ && text_.size() <= room) parseLine();
    if (text_.empty()) return false;
    const size_t take = pieceCutLength(text_, room);
    if (take == 0) {  // a character longer than the whole buffer
      text_.erase(0, utf8CharLength(static_cast<unsigned char>(text_[0])));
      continue;
    }
    copyPiece(std::string_view(text_).substr(0, take), buffer);
    text_.erase(0, take);
    return true;
  }
}

std::unique_ptr<TextReader> htmlOpen(const std::string& path) {
  int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  return std::make_unique<HtmlTextReader>(fd);
}
