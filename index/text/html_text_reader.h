// HtmlTextReader: the text of an HTML file as a browser lays it out in
// words. Markup is dropped, also across lines: tags from '<' to the next
// '>', comments from "<!--" to "-->"; a '<' that starts no markup (not
// followed by a letter, '/', '!' or '?') is text. A tag that starts a block
// or a line (a paragraph, heading, list item, table cell, <br>, and every
// tag that is not inline) ends the word before it with a blank; inline tags
// (<b>, <i>, <a>, <span> ...) join the text around them, so "<b>W</b>ord"
// is one word and "here</p><p>there" two. A line break is a blank.
// Character references read as their characters ("&nbsp;", "&euro;",
// "&#233;"). Each piece is as long as the buffer allows and ends between
// words; only a word longer than the whole buffer is cut.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "index/text/text_reader.h"
#include "index/text/utf8_line_source.h"

class HtmlTextReader : public TextReader {
 public:
  explicit HtmlTextReader(int fd) : source_(fd) {}
  bool readLine(char* buffer, size_t length) override;  // `htmlReadLine`

 private:
  enum class Markup { None, Tag, Comment };

  // Parses the next line of the file into `text_`; false at the end.
  bool parseLine();
  void appendText(std::string_view raw);
  void endWord();

  static constexpr size_t kLineBytes = 9999;
  Utf8LineSource source_;
  std::string segment_;
  std::string line_;
  std::string heldBack_;  // the end of a part of a long line, parsed with the next part
  std::string text_;  // parsed and not handed out yet
  bool blankLast_ = true;  // the text so far ends in a blank (or is empty)
  Markup markup_ = Markup::None;
  bool tagSeparates_ = false;  // the tag being dropped ends a word
  bool ended_ = false;
};

// `htmlOpen`: none when the file is not a readable regular file.
std::unique_ptr<TextReader> htmlOpen(const std::string& path);
