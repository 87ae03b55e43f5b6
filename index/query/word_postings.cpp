/*
 * Looks up a folded word in the word hash and returns the file ids of its posting list.
 * collectPostings is the per-slot callback. It accepts a slot only when the slot's word head reads
 * back, carries the CRC-32 of the key text and has a non-empty posting list; it then stores the
 * ids and returns 1.
 */
#include "index/query/word_postings.h"

#include <vector>

#include "index/store/index_database.h"
#include "index/store/posting_list.h"
#include "index/text/text_folds.h"
#include "wlib/crc32.h"

namespace {

constexpr size_t kLongestLookedUpWord = 10000;

}  // namespace

int collectPostings(uint32_t wordId, const HashKey& key, void* collector) {
  auto* record = static_cast<PostingCollector*>(collector);
  WordHead head;
  if (!key.text || !WordHeadList(record->index->bvHead()).readHead(wordId, &head)) return 0;
  if (head.crc != StringCrc32(key.text)) return 0;
  std::vector<int32_t> ids;
  if (!record->index->readPostings(wordId, &ids) || ids.empty()) return 0;
  *record->ids = FileIdSet(std::move(ids));
  return 1;
}

FileIdSet WordPostings(IndexDatabase& index, const std::string& word) {
  FileIdSet ids;
  // Words of kLongestLookedUpWord characters or more, and a word that folds to nothing, give an
  // empty set without touching the tables.
  if (word.size() >= kLongestLookedUpWord || !index.isOpen()) return ids;
  std::string folded = word;
  normalizeWordChars(folded);
  if (folded.empty()) return ids;
  if (!index.openQueryTables()) return ids;
  PostingCollector collector{&index, &ids};
  HashKey key;
  key.text = folded.c_str();
  index.bvWord().lookup(key, HashIndex::Find, collectPostings, &collector);
  return ids;
}
