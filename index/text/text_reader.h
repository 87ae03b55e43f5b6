// TextReader: one open reading of a file's text by a text handler, handing
// the text out piece by piece into the caller's buffer. Destroying it is the
// handler's close.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TextReader {
 public:
  virtual ~TextReader() = default;
  // Puts the next piece of text into `buffer` (at most `length` bytes with
  // its terminating NUL, never a split UTF-8 character). False at the end.
  virtual bool readLine(char* buffer, size_t length) = 0;
};

// Hands out a text held in memory in chunks (a converter's lines, a filter
// child's output). A piece takes at most length - 1 bytes and never crosses
// the end of a chunk; a chunk that does not fit is cut as `pieceCutLength`
// cuts.
class ChunkTextReader : public TextReader {
 public:
  // `chunkEnds` are ascending offsets in `text` where a chunk ends; the end
  // of the text always ends one.
  ChunkTextReader(std::string text, std::vector<size_t> chunkEnds);
  // Each line (with its line break) is a chunk.
  static ChunkTextReader byLines(std::string text);
  // The whole text is one chunk.
  static ChunkTextReader whole(std::string text);

  bool readLine(char* buffer, size_t length) override;

 private:
  std::string text_;
  std::vector<size_t> chunkEnds_;
  size_t position_ = 0;
  size_t chunk_ = 0;
};

// How much of `text` the next piece of at most `room` bytes takes: all of
// it when it fits; else it ends after the last character that is not part
// of a word, so that no word is cut in two by a piece border, and only a
// word longer than the piece is cut (at a character boundary). 0 when the
// first character alone is longer than `room`.
size_t pieceCutLength(std::string_view text, size_t room);

// Copies `piece` and a terminating NUL into buffer (the caller made sure it
// fits); a NUL byte of the piece is copied as a blank, so that the text
// after it is not lost to a reader that stops at the first NUL.
void copyPiece(std::string_view piece, char* buffer);
