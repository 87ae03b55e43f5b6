// Takes a text reader's whole text in pieces of one size, as the indexer
// asks for them.
#pragma once

#include <cstddef>
#include <vector>

#include "index/text/text_reader.h"

inline void readEveryPiece(TextReader& reader, size_t length) {
  std::vector<char> piece(length);
  while (reader.readLine(piece.data(), piece.size())) {
  }
}
