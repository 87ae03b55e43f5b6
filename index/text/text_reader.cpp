#include "index/text/text_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "index/text/utf8_text.h"

namespace {

// Word characters are letters and digits of any script (every byte of a
// multi-byte character) and '@'; everything else in ASCII ends a word.
bool endsWord(unsigned char c) {
  if (c >= 0x80) return false;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@') return false;
  return true;
}

}  // namespace

size_t pieceCutLength(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  const size_t cut = utf8CutLength(text, room);
  // Give the word that the border would cut to the next piece.
  size_t wordStart = cut;
  while (wordStart > 0 && !endsWord(static_cast<unsigned char>(text[wordStart - 1]))) --wordStart;
  return wordStart > 0 ? wordStart : cut;
}

void copyPiece(std::string_view piece, char* buffer) {
  std::memcpy(buffer, piece.data(), piece.size());
  // A NUL in the text is a blank: the piece ends only at its own NUL.
  std::replace(buffer, buffer + piece.size(), '\0', ' ');
  buffer[piece.size()] = '\0';
}

ChunkTextReader::ChunkTextReader(std::string text, std::vector<size_t> chunkEnds)
    : text_(std::move(text)), chunkEnds_(std::move(chunkEnds)) {
  if (chunkEnds_.empty() || chunkEnds_.back() != text_.size()) chunkEnds_.push_back(text_.size());
}

ChunkTextReader ChunkTextReader::byLines(std::string text) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') ends.push_back(i + 1);
  return ChunkTextReader(std::move(text), std::move(ends));
}

ChunkTextReader ChunkTextReader::whole(std::string text) { return ChunkTextReader(std::move(text), {}); }

bool ChunkTextReader::readLine(char* buffer, size_t length) {
  if (length < 2) return false;
  const size_t room = length - 1;
  for (;;) {
    while (chunk_ < chunkEnds_.size() && chunkEnds_[chunk_] <= position_) ++chunk_;
    if (chunk_ >= chunkEnds_.size()) return false;
    std::string_view rest(text_.data() + position_, chunkEnds_[chunk_] - position_);
    const size_t take = pieceCutLength(rest, room);
    if (take == 0) {
      // A character longer than the whole buffer: it can't be handed out.
      position_ += utf8CharLength(static_cast<unsigned char>(rest[0]));
      continue;
    }
    copyPiece(rest.substr(0, take), buffer);
    position_ += take;
    return true;
  }
}
