// The HTML reader on any bytes: the text handed out once in the indexer's
// large pieces and once in small ones, where words and characters meet the
// end of a piece far more often.
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_file.h"
#include "fuzz/text_pieces.h"
#include "index/text/html_text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  for (size_t length : {size_t{30721}, size_t{7}}) {
    const int fd = file.openForReading();
    if (fd < 0) return 0;
    HtmlTextReader reader(fd);
    readEveryPiece(reader, length);
  }
  return 0;
}
