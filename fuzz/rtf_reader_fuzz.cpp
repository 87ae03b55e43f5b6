// The RTF reader on any bytes, as a document on a medium may hold them: the
// text is read whole, then handed out in pieces as the indexer asks for it.
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_file.h"
#include "fuzz/text_pieces.h"
#include "index/text/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (auto reader = rtfOpen(file.path())) readEveryPiece(*reader, 300);
  return 0;
}
