// WordContext: the snippet of one result row, the text of its file around
// the searched words with those words highlighted, and the row's display
// name with its highlights; calcContext computes it from the file's text.
//
// Highlight codes: 0 plain; for the word at position i of the words to
// highlight, i + 1 on its letters, or i + 2 on the matched letters of a word
// with a match pattern (the pattern's "_" positions stay plain); 4 over a
// whole message; 1 over the extension of the missing-filter text.
//
// The texts are UTF-8 and the codes go one per byte of the text, so every
// byte of a character carries that character's code; a code array holds
// one code more than its text has bytes (two more for the name), all 0.
//
// The context thread computes, the grid cell reads at the same time: each
// computation builds a new Shown record and swaps it in whole, and a reader
// keeps the record it took for as long as it draws it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QueryWordList;

class WordContext {
 public:
  // What the grid cell shows.
  struct Shown {
    std::string snippet;
    std::vector<uint8_t> snippetCodes;
    std::string name;
    std::vector<uint8_t> nameCodes;
    bool message = false;  // the snippet is a message, not text of the file
  };

  static constexpr int kDefaultLength = 100;
  static constexpr int kFinalLength = 4096;

  WordContext() = default;
  WordContext(const WordContext&) = delete;
  WordContext& operator=(const WordContext&) = delete;

  // The requested snippet length, 100 when not positive.
  int length() const {
    const int n = length_.load();
    return n > 0 ? n : kDefaultLength;
  }
  void setReady() { ready_ = true; }
  bool isReady() const { return ready_; }
  bool isFinal() const { return final_; }
  // The snippet exists and is text of the file.
  bool hasContext() const;

  // Set by the grid cell while it draws the row.
  void setDrawing(bool drawing) { drawing_ = drawing; }
  bool isDrawing() const { return drawing_; }

  // The record last computed; null before the first computation.
  std::shared_ptr<const Shown> shown() const;
  // Takes the state of `other`: the context thread computes a row's snippet
  // on a copy, away from the row, and the row takes the outcome (the
  // drawing flag stays the row's own).
  void copyFrom(const WordContext& other);

 private:
  friend void calcContext(WordContext& context, const std::optional<std::string>& path,
                          const std::string& displayName, bool readText, const QueryWordList* words, int length,
                          bool notOnDisc);
  void publish(std::shared_ptr<const Shown> shown);

  std::atomic<bool> drawing_{false};
  std::atomic<int> length_{0};
  std::atomic<bool> final_{false};
  std::atomic<bool> ready_{false};
  std::string path_;  // the file read last; the context thread's alone
  mutable std::mutex mutex_;
  std::shared_ptr<const Shown> shown_;
};

// Computes the record on the context thread. `path` is the file to read,
// none when the file's medium is not mounted (the snippet is then language
// text 125) or, with `notOnDisc`, when the path leads out of the viewed
// disc (text 781); `readText` is false for a folder row, whose text is not
// read; `words` are the main window's words to highlight, in their order.
void calcContext(WordContext& context, const std::optional<std::string>& path, const std::string& displayName,
                 bool readText, const QueryWordList* words, int length, bool notOnDisc = false);

// The highlight codes of a display name: one per byte, plus two more 0. The
// searched words are found in the file name only (before the first '<'),
// each character in place, so the codes fall on the found words' letters
// whatever blanks or punctuation the name holds.
std::vector<uint8_t> nameHighlightCodes(const std::string& displayName, const QueryWordList* words);
