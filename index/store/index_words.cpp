// The words of an index: entering the words of a text line with the file
// that holds them, reading a word's file ids back, and opening the tables a
// search reads.

#include <algorithm>
#include <array>
#include <cstring>

#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "index/store/packed_number.h"
#include "index/store/posting_list.h"
#include "index/text/text_folds.h"
#include "wlib/crc32.h"

namespace {

// The match of the index side's word look-ups: a slot belongs to the word
// when its head carries the word's CRC and at least one posting. Nothing is
// collected, so a look-up costs one head read whatever the list's length.
struct WordCrcMatch {
  BVlist* heads;
  uint32_t crc;
};

int matchWordCrc(uint32_t slotValue, const HashKey&, void* data) {
  auto* match = static_cast<WordCrcMatch*>(data);
  const BVlist::Block block = match->heads->read(slotValue, WordHead::kSize);
  if (!block) return 0;
  const WordHead head = WordHead::load(block.data());
  return head.crc == match->crc && head.used > 0;
}

void growNeed(uint32_t& need, uint64_t amount) {
  need = static_cast<uint32_t>(std::max<uint64_t>(need, std::min<uint64_t>(amount, UINT32_MAX)));
}

// Calls `take(word, length)` for every word of a folded line whose length
// the index keeps, until it answers false; false then.
template <class Take>
bool forEachWord(char* line, size_t shortest, size_t longest, Take take) {
  char* p = line;
  while (*p) {
    while (*p && isWordSeparator(*p)) ++p;
    if (!*p) break;
    char* word = p;
    while (*p && !isWordSeparator(*p)) ++p;
    const size_t length = static_cast<size_t>(p - word);
    if (length >= shortest && length <= longest && !take(word, length)) return false;
  }
  return true;
}

}  // namespace

bool IndexDatabase::openLoaded(IndexTable table, int keyLength) {
  if (!isOpen()) return false;
  if (withTable(table, [](auto& t) { return t.isInMemory(); })) return true;
  // A table on disk is opened again, loaded, once what it keeps outside
  // the file (a string table's header) is written.
  if (!withTable(table, [](auto& t) { return t.flush(); })) return false;
  withTable(table, [](auto& t) { t.discard(); });
  return openTableAt(static_cast<int>(table), true, keyLength);
}

bool IndexDatabase::fitsBudget(uint64_t bytes) {
  return memoryBudget_ == UINT64_MAX || bytesInMemory() + bytes <= memoryBudget_;
}

bool IndexDatabase::openForWork(IndexTable table) {
  if (memoryBudget_ == UINT64_MAX) return openLoaded(table);
  if (!isOpen()) return false;
  if (withTable(table, [](auto& t) { return t.isOpen(); })) return true;
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  const int i = static_cast<int>(table);
  return openTableAt(i, fitsBudget(sizes[i]), kOnDemandKeyLength);
}

// The tables a line's words go into.
bool IndexDatabase::openWordTables() {
  if (!isOpen()) return false;
  // On first use the word hash may have been opened on disk for a search.
  if (tablesOnFirstUse_ ? !openForWork(IndexTable::bvWord)
                        : !bvWord_.isOpen() && !openTable(IndexTable::bvWord, loadTables_))
    return false;
  return openForWork(IndexTable::bvWL) && openForWork(IndexTable::bvHead) && openForWork(IndexTable::bvArr);
}

uint32_t IndexDatabase::findWordHashed(uint32_t crc) {
  WordCrcMatch match{&bvHead_, crc};
  HashKey key;
  return bvWord_.lookupHashed(crc, key, HashIndex::Find, matchWordCrc, &match) == 1 ? key.value : 0;
}

uint32_t IndexDatabase::findWord(const char* word) {
  if (!word || !isOpen()) return 0;
  // A look-up needs the hash and the heads only, which may stay on disk.
  if (!bvWord_.isOpen() && !openTable(IndexTable::bvWord, loadTables_)) return 0;
  if (!bvHead_.isOpen() && !openTable(IndexTable::bvHead, loadTables_)) return 0;
  return findWordHashed(StringCrc32(word));
}

int IndexDatabase::addWordText(const char* word) {
  if (!openForWork(IndexTable::bvWL)) return -1;
  const int entry = bvWL_.add(word);
  if (entry < 0) {
    growNeed(roomNeed_.wordEntries, 1);
    growNeed(roomNeed_.wordText, std::strlen(word) + 1);
  } else {
    wordsChanged_ = true;
  }
  return entry;
}

uint32_t IndexDatabase::newWordHead(uint32_t crc) {
  if (!openWordTables()) return 0;
  const uint32_t size = PostingHeap::kNewBlockSize;
  PostingHeap postings = postingHeap();
  const uint32_t block = postings.allocateBlock(size);
  if (block == 0) {
    growNeed(roomNeed_.postingBytes, size + 100);
    return 0;
  }
  WordHead head;
  head.blockOffset = static_cast<int32_t>(block);
  head.crc = crc;
  head.allocated = static_cast<int32_t>(size);
  const uint32_t id = WordHeadList(bvHead_).addHead(head);
  if (id == 0) {
    postings.releaseBlock(block, size);
    growNeed(roomNeed_.headBytes, WordHead::kSize + 100);
    return 0;
  }
  wordsChanged_ = true;
  return id;
}

bool IndexDatabase::appendPosting(uint32_t wordId, int32_t fileId) {
  WordHeadList heads(bvHead_);
  WordHead head;
  if (!heads.readHead(wordId, &head)) return damaged(__LINE__, "a word head lies outside its table");
  PostingHeap postings = postingHeap();
  PostingCursor::Append result = postings.append(head, fileId);
  if (result == PostingCursor::Append::NoRoom) {
    // An id put among the others needs at most one code more.
    const uint32_t newSize = std::max<uint32_t>(
        filling_ ? PostingHeap::grownSize(static_cast<uint32_t>(head.allocated), 0, 0)
                 : PostingHeap::grownSize(static_cast<uint32_t>(head.allocated), filesInList(), filesDone()),
        static_cast<uint32_t>(head.used) + PackedNumber::kMaxBytes + 1);
    const uint32_t moved = postings.growBlock(head, newSize);
    if (moved == 0) {
      growNeed(roomNeed_.postingBytes, uint64_t{newSize} + 100);
      return false;
    }
    head.blockOffset = static_cast<int32_t>(moved);
    head.allocated = static_cast<int32_t>(newSize);
    result = postings.append(head, fileId);
  }
  if (result == PostingCursor::Append::Damaged)
    return damaged(__LINE__, "the list of a word does not hold what its head tells");
  if (result == PostingCursor::Append::Refused)
    return fail(__LINE__, "the file id " + std::to_string(fileId) + " cannot be stored in the lists of " + path_);
  if (result != PostingCursor::Append::Stored) return false;
  wordsChanged_ = true;
  return heads.writeHead(wordId, head);
}

bool IndexDatabase::addWords(int fileId, char* line) {
  if (!line) return true;
  const char* end = normalizeWordChars(line);
  const uint32_t length = static_cast<uint32_t>(end - line);
  if (!openWordTables()) return false;

  // Room for the line's words, checked before any of them is entered, so
  // that most full tables are met between lines.
  uint32_t count = 0, freeEntries = 0, freeText = 0;
  bvWL_.statistics(nullptr, &count, &freeEntries, nullptr, nullptr, &freeText);
  const uint64_t freeSlots = bvWord_.slotCount().U64() > count ? bvWord_.slotCount().U64() - count : 0;
  if (freeText < length || freeEntries < length / 5 || freeSlots < length / 5) {
    if (freeText < length) growNeed(roomNeed_.wordText, length);
    if (freeEntries < length / 5) growNeed(roomNeed_.wordEntries, length / 5);
    if (freeSlots < length / 5) growNeed(roomNeed_.wordSlots, length / 5);
    return false;
  }

  return forEachWord(line, header_.minWordLength, header_.maxWordLength, [&](char* word, size_t wordLength) {
    const uint32_t crc = StringCrc32(std::string_view(word, wordLength));
    uint32_t id = findWordHashed(crc);
    if (id != 0) return appendPosting(id, fileId);
    const char saved = word[wordLength];
    word[wordLength] = '\0';
    const int entry = addWordText(word);
    word[wordLength] = saved;
    if (entry < 0) return false;
    id = newWordHead(crc);
    if (id == 0) {
      // A word is entered whole or not at all: the file is added again
      // once the index has grown, and would list the word twice.
      bvWL_.removeLast();
      return false;
    }
    // The first posting goes in before the word is made findable, so that
    // no live head is ever left without postings.
    if (!appendPosting(id, fileId)) return false;
    HashKey key;
    key.value = id;
    if (bvWord_.lookupHashed(crc, key, HashIndex::Insert, nullptr, nullptr) == 1) return true;
    growNeed(roomNeed_.wordSlots, 1);
    return false;
  });
}

void IndexDatabase::tallyWordNeed(int fileId, char* line, WordNeedTally& tally) {
  if (!line || !openWordTables()) return;
  tally.longestLine = std::max<uint64_t>(tally.longestLine, std::strlen(line));
  forEachWord(line, header_.minWordLength, header_.maxWordLength, [&](const char* word, size_t wordLength) {
    const uint32_t crc = StringCrc32(std::string_view(word, wordLength));
    if (!tally.counted.insert(crc).second) return true;
    const uint32_t id = findWordHashed(crc);
    if (id == 0) {
      tally.wordEntries += 1;
      tally.wordText += wordLength + 1;
      tally.wordSlots += 1;
      tally.headBytes += WordHead::kSize;
      tally.postingBytes += PostingHeap::kNewBlockSize;
      return true;
    }
    WordHead head;
    if (!WordHeadList(bvHead_).readHead(id, &head) || (head.used > 0 && head.lastId == fileId)) return true;
    // An id put among the others (or after a damaged last id) counts as the
    // longest code.
    uint8_t code[PackedNumber::kMaxBytes];
    size_t length = head.lastId >= 0 && fileId > head.lastId
                        ? PackedNumber::encode(static_cast<uint32_t>(int64_t{fileId} - head.lastId), code)
                        : PackedNumber::kMaxBytes;
    if (length == 0) length = PackedNumber::kMaxBytes;
    if (int64_t{head.used} + int64_t(length) >= int64_t{head.allocated})
      tally.postingBytes += PostingHeap::grownSize(static_cast<uint32_t>(head.allocated), filesInList(), filesDone());
    return true;
  });
}

void IndexDatabase::needRoomFor(const WordNeedTally& tally) {
  // A heap's tail keeps 100 bytes of its own.
  growNeed(roomNeed_.wordEntries, tally.wordEntries + tally.longestLine / 5);
  growNeed(roomNeed_.wordText, tally.wordText + tally.longestLine);
  growNeed(roomNeed_.wordSlots, tally.wordSlots + tally.longestLine / 5);
  if (tally.headBytes) growNeed(roomNeed_.headBytes, tally.headBytes + 100);
  if (tally.postingBytes) growNeed(roomNeed_.postingBytes, tally.postingBytes + 100);
}

int IndexDatabase::lookupInd(HashKey& key, int mode) {
  if (!bvInd_.isOpen() && !openTable(IndexTable::bvInd, loadTables_, kOnDemandKeyLength)) return 0;
  return bvInd_.lookup(key, mode, nullptr, nullptr);
}

bool IndexDatabase::readPostings(uint32_t wordId, std::vector<int32_t>* ids) {
  ids->clear();
  if (!isOpen()) return false;
  if (!bvHead_.isOpen() && !openTable(IndexTable::bvHead, loadTables_)) return false;
  if (!bvArr_.isOpen() && !openTable(IndexTable::bvArr, loadTables_)) return false;
  WordHead head;
  if (!WordHeadList(bvHead_).readHead(wordId, &head)) return false;
  BVlist::Block block;
  PostingCursor cursor;
  if (!PostingHeap(bvArr_).attach(head, &block, &cursor)) return false;
  while (!cursor.atEnd()) ids->push_back(cursor.next());
  return true;
}

bool IndexDatabase::openQueryTables() {
  if (!isOpen()) return false;
  if (!bvWL_.isInMemory() && !openLoaded(IndexTable::bvWL)) return false;
  if (!bvFN_.isInMemory() && !openLoaded(IndexTable::bvFN)) return false;
  // A search reads a few slots, heads and lists of these: from the file,
  // through the page cache, rather than a copy of each whole table.
  if (!bvWord_.isOpen() && !openTable(IndexTable::bvWord, false)) return false;
  if (!bvHead_.isOpen() && !openTable(IndexTable::bvHead, false)) return false;
  return bvArr_.isOpen() || openTable(IndexTable::bvArr, false);
}

bool IndexDatabase::queryTablesOpen() const {
  return isOpen() && bvWL_.isInMemory() && bvFN_.isInMemory() && bvWord_.isOpen() && bvHead_.isOpen() &&
         bvArr_.isOpen();
}

std::shared_lock<std::shared_mutex> IndexDatabase::lockForQuery(bool* opened,
                                                                const std::function<void()>& betweenLocks) {
  {
    // Tables open already need only the read lock: a search then passes
    // a reader that holds the index long (the start's integrity check).
    auto read = readLock();
    if (queryTablesOpen()) {
      *opened = !isCancelled();
      return read;
    }
  }
  for (;;) {
    {
      auto write = writeLock();
      *opened = !isCancelled() && openQueryTables();
    }
    if (betweenLocks) betweenLocks();
    auto read = readLock();
    if (!*opened || isCancelled() || queryTablesOpen()) return read;
  }
}

char* IndexDatabase::getWord(int position, char* buffer, size_t size) {
  if (!isOpen() || size == 0) return nullptr;
  if (!bvWL_.isOpen() && !openLoaded(IndexTable::bvWL)) return nullptr;
  return bvWL_.get(position, buffer, size);
}
