// The MP3 tag reader on any bytes: an MP3 file's ID3v1, ID3v2 and Lyrics3
// tags as a medium may hold them, read through the system's id3lib.
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_file.h"
#include "fuzz/text_pieces.h"
#include "index/text/mp3_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (auto reader = mp3Open(file.path())) readEveryPiece(*reader, 30721);
  return 0;
}
