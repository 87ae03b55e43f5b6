// WordPostings: the ids of the files that hold one word of an index. The
// word is looked up in the word hash (bvWord) with a collector of this call
// (collectPostings), so searches and the index thread never share one.
// A word is known by its CRC-32: of two index words with the same CRC-32,
// the first one found answers.
#pragma once

#include <cstdint>
#include <string>

#include "index/query/file_id_set.h"
#include "index/store/hash_index.h"

class IndexDatabase;

// What collectPostings fills: the ids of the first slot whose word head
// carries the key's CRC-32 and yields at least one id.
struct PostingCollector {
  IndexDatabase* index = nullptr;
  FileIdSet* ids = nullptr;
};

// The match callback of bvWord for a PostingCollector.
int collectPostings(uint32_t wordId, const HashKey& key, void* collector);

// The ids of the word (folded again to the word form); empty for a word the
// index lacks and for words of 10 000 characters or more.
FileIdSet WordPostings(IndexDatabase& index, const std::string& word);
