// Any bytes opened as the index file of an external source, as a search
// opens one from a medium: the header and table positions, then the tables
// a search reads (word list, word hash, file names, word heads and posting
// lists), a search with words, with fuzzy words and by names alone, and the
// integrity check over the heaps. A damaged file must be refused or worked
// without reading outside its tables.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/memory_file.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"

namespace {

constexpr int kMostWords = 64;
constexpr size_t kMostPaths = 16;

void quiet(int, std::string_view) {}

void search(IndexDatabase& index, SearchRequest& request) {
  prepareQuery(index, request);
  int running = 0;
  evaluateQuery(index, request, nullptr, nullptr, nullptr, &running, "/media/stick");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setIndexErrorHandler(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  IndexDatabase index;
  if (!index.openFile(file.path(), true)) return 0;
  index.setExternal(true);
  if (!index.openQueryTables()) return 0;

  char buffer[2100];
  std::vector<int32_t> ids;
  for (int position = 0; position < kMostWords; ++position) {
    if (!index.getWord(position, buffer, sizeof buffer)) break;
    const uint32_t word = index.findWord(buffer);
    if (!word || !index.readPostings(word, &ids)) continue;
    for (size_t i = 0; i < ids.size() && i < kMostPaths; ++i) index.getFilePath(ids[i], buffer, sizeof buffer);
  }
  const int entries = index.fileEntryCount();
  for (int entry = -1; entry <= entries && entry < kMostWords; ++entry)
    index.getFilePath(entry, buffer, sizeof buffer);

  SearchRequest words;
  words.allWordsText.emplace("alpha beta");
  words.noneOfThoseText.emplace("gamma");
  search(index, words);
  SearchRequest fuzzy;
  fuzzy.anyWordText.emplace("alpah delta");
  fuzzy.isFuzzy = true;
  search(index, fuzzy);
  SearchRequest names;
  names.fileNamePatterns.emplace("*.txt|f*");
  search(index, names);

  index.checkIntegrity(nullptr);
  return 0;
}
