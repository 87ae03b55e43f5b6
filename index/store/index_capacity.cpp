// Capacity of an index: the growth of a table that is full (an enlarged
// copy, or for a journaled index the tables grown where they lie), the
// moving of tables inside the file, and the compacted heaps that a
// compacting close writes back.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "index/store/file_bytes.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "index/store/posting_list.h"
#include "platform/files.h"
#include "wlib/crc32.h"

namespace {

constexpr size_t kCopyBlock = 65536;
constexpr size_t kMoveBlock = 1 << 20;
constexpr size_t kMinUpBlock = 64 << 10;
constexpr uint32_t kLongestWord = 100;  // bytes read of a word-list entry
constexpr size_t kPathBuffer = 2100;

// The amount a rule asks for, raised to cover what a failed addition needed
// beyond what is free: then at least by the rule's usual step.
uint64_t cover(uint64_t amount, uint64_t needed, uint64_t available, uint64_t step) {
  if (needed <= available || needed - available <= amount) return amount;
  return std::max<uint64_t>(needed - available, std::max(amount, step));
}

// Writes `n` zero bytes at `pos` in large blocks: under a journal each
// write that changes pages waits for the journal to reach the device first.
bool writeZeros(int fd, uint64_t pos, uint64_t n) {
  const std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(n, kMoveBlock)));
  for (uint64_t done = 0; done < n;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(n - done, zeros.size()));
    if (!filebytes::writeAt(fd, pos + done, zeros.data(), part)) return false;
    done += part;
  }
  return true;
}

// The CRC of the word whose head lies at `id` in the heads (`data`); false
// for a head whose list is empty, which no look-up accepts.
bool liveHeadCrc(uint32_t id, uint32_t* crc, void* data) {
  const BVlist::Block block = static_cast<BVlist*>(data)->read(id, WordHead::kSize);
  if (!block) return false;
  const WordHead head = WordHead::load(block.data());
  *crc = head.crc;
  return head.used > 0;
}

}  // namespace

// Writes at `base` of `fd` the posting heap that holds exactly the lists of
// the heads in `heads`, block after block in head order, and points each
// head at its new block (allocated = used). The bytes are those of a new
// heap that allocated the lists in turn and cut its free tail to 100 bytes.
// `end` is the file offset where the written heap ends.
bool IndexDatabase::writePackedPostings(int fd, uint64_t base, BVlist& heads, BVlist& from, uint64_t* end) {
  WordHeadList walk(heads);
  WordHead head;
  uint64_t content = 0;
  walk.rewind();
  while (walk.nextHead(&head)) content += static_cast<uint64_t>(head.used);
  const uint64_t size = BVlist::kHeaderSize + content + BVlist::kTailReserve;
  if (size > BVlist::kMaxSize) return false;

  std::vector<uint8_t> buffer;
  buffer.reserve(kCopyBlock);
  uint64_t written = 0;
  const auto put = [&](const uint8_t* bytes, size_t n) {
    while (n > 0) {
      const size_t room = std::min(n, kCopyBlock - buffer.size());
      buffer.insert(buffer.end(), bytes, bytes + room);
      bytes += room;
      n -= room;
      if (buffer.size() == kCopyBlock) {
        if (!filebytes::writeAt(fd, base + written, buffer.data(), buffer.size())) return false;
        written += buffer.size();
        buffer.clear();
      }
    }
    return true;
  };
  uint8_t header[BVlist::kHeaderSize];
  filebytes::storeU32(header, static_cast<uint32_t>(size));
  filebytes::storeU32(header + 4, static_cast<uint32_t>(BVlist::kHeaderSize + content));
  if (!put(header, sizeof header)) return false;
  uint64_t next = BVlist::kHeaderSize;
  uint32_t offset = 0;
  walk.rewind();
  while (walk.nextHead(&head, &offset)) {
    const auto used = static_cast<uint32_t>(head.used);
    const BVlist::Block block = from.read(static_cast<uint32_t>(head.blockOffset), used);
    if (!block || !put(block.data(), used)) return false;
    head.blockOffset = static_cast<int32_t>(next);
    head.allocated = head.used;
    if (!walk.writeHead(offset, head)) return false;
    next += used;
  }
  // The free tail: one item of 100 bytes, the rest of it zero.
  uint8_t tail[BVlist::kTailReserve] = {};
  filebytes::storeU32(tail + 4, BVlist::kTailReserve);
  if (!put(tail, sizeof tail)) return false;
  if (!buffer.empty() && !filebytes::writeAt(fd, base + written, buffer.data(), buffer.size())) return false;
  *end = base + size;
  return true;
}

CapacityGrowth planGrowth(const CapacityMeasures& m, const RoomNeed& need) {
  CapacityGrowth g;
  if (m.wordCapacity < uint64_t{m.wordCount} + 5000 || m.wordPercentUsed > 75.0) {
    if (m.wordCapacity < uint64_t{m.wordCount} + 10000) g.moreWordEntries = 100000;
    if (m.wordPercentUsed > 50.0) g.moreWordText = std::max<uint64_t>(m.wordTableSize, 100000);
  }
  const uint64_t freeWordEntries = m.wordCapacity > m.wordCount ? m.wordCapacity - m.wordCount : 0;
  g.moreWordEntries = cover(g.moreWordEntries, need.wordEntries, freeWordEntries, 100000);
  g.moreWordText = cover(g.moreWordText, need.wordText, m.wordFreeText, 100000);
  const uint64_t wordTarget = (m.wordCapacity + g.moreWordEntries) * 5 / 4;
  if (m.wordSlots < wordTarget) g.moreWordSlots = wordTarget - m.wordSlots;
  const uint64_t freeSlots = m.wordSlots > m.wordCount ? m.wordSlots - m.wordCount : 0;
  g.moreWordSlots = cover(g.moreWordSlots, need.wordSlots, freeSlots, 100000);

  if (m.nameCapacity < uint64_t{m.nameCount} + 1000 || m.namePercentUsed > 75.0) {
    if (m.nameCapacity < uint64_t{m.nameCount} + 10000) g.moreNameEntries = 100000;
    if (m.namePercentUsed > 50.0) g.moreNameText = std::max<uint64_t>(m.nameTableSize, 100000);
  }
  const uint64_t freeNameEntries = m.nameCapacity > m.nameCount ? m.nameCapacity - m.nameCount : 0;
  g.moreNameEntries = cover(g.moreNameEntries, need.nameEntries, freeNameEntries, 100000);
  if (need.nameSlots) g.moreNameEntries = std::max<uint64_t>(g.moreNameEntries, 100000);
  g.moreNameText = cover(g.moreNameText, need.nameText, m.nameFreeText, 100000);

  const uint64_t headStep = m.headSize / 20 + 10000;
  if (m.headLargestFree < 1000 || m.headLargestFree / 20 < g.moreWordSlots)
    g.headGrowth = std::max<uint64_t>(20 * g.moreWordSlots, headStep);
  // The word hash grows by whole multiples of its slot count, so that it
  // grows where it is in one walk (HashIndex::multiplySlots); the heads
  // keep the step of the words the rule asked for.
  if (g.moreWordSlots && m.wordSlots)
    g.moreWordSlots = (g.moreWordSlots + m.wordSlots - 1) / m.wordSlots * m.wordSlots;
  g.headGrowth = cover(g.headGrowth, need.headBytes, m.headLargestFree, headStep);
  // Half the heap: each file indexed again moves the lists of its words,
  // the frequent words' among them, into larger blocks, so a few hundred
  // changes fill a fifth of it and a small update enlarged the index (a copy
  // of the whole file) again and again.
  const uint64_t postingStep = m.postingSize / 2 + 10000;
  if (m.postingLargestFree < 1000 || m.postingLargestFree < m.postingSize / 10) g.postingGrowth = postingStep;
  g.postingGrowth = cover(g.postingGrowth, need.postingBytes, m.postingLargestFree, postingStep);
  return g;
}

bool IndexDatabase::planCapacity(GrowthPlan* plan) {
  CapacityMeasures measures;
  Int64Value wordTableSize, nameTableSize;
  wordListStats(&measures.wordCapacity, &measures.wordCount, &measures.wordPercentUsed, &wordTableSize);
  fileNameStats(&measures.nameCapacity, &measures.nameCount, &measures.namePercentUsed, &nameTableSize);
  if (!openTable(IndexTable::bvWord, loadTables_) || !openTable(IndexTable::bvFNind, loadTables_) ||
      !openTable(IndexTable::bvHead, true) || !openTable(IndexTable::bvArr, true))
    return false;
  measures.wordTableSize = wordTableSize.U64();
  measures.nameTableSize = nameTableSize.U64();
  bvWL_.statistics(nullptr, nullptr, nullptr, nullptr, nullptr, &measures.wordFreeText);
  bvFN_.statistics(nullptr, nullptr, nullptr, nullptr, nullptr, &measures.nameFreeText);
  measures.wordSlots = bvWord_.slotCount().U64();
  plan->wordSlots = measures.wordSlots;
  plan->nameSlots = bvFNind_.slotCount().U64();
  measures.headLargestFree = bvHead_.largestFreeItem(nullptr);
  measures.headSize = bvHead_.size();
  measures.postingLargestFree = bvArr_.largestFreeItem(nullptr);
  measures.postingSize = bvArr_.size();

  plan->growth = planGrowth(measures, roomNeed_);
  if (!plan->growth.any()) return false;
  const CapacityGrowth& g = plan->growth;
  sectionSizes(&plan->sizes, nullptr);
  auto& newSizes = plan->newSizes;
  newSizes = plan->sizes;
  newSizes[2] += bvFNind_.slotSize() * g.moreNameEntries;
  newSizes[3] += g.moreNameText + 4 * g.moreNameEntries;
  newSizes[4] += g.moreWordText + 4 * g.moreWordEntries;
  newSizes[5] += bvWord_.slotSize() * g.moreWordSlots;
  newSizes[7] += g.headGrowth;
  newSizes[8] += g.postingGrowth;
  if (newSizes[3] > UINT32_MAX || newSizes[4] > UINT32_MAX || newSizes[7] > BVlist::kMaxSize ||
      newSizes[8] > BVlist::kMaxSize)
    return fail(__LINE__, "the index file " + path_ + " cannot grow further: a table would exceed its format");
  return true;
}

bool IndexDatabase::growTables(const GrowthPlan& plan, const std::string& traceFolder, bool keepLoaded) {
  const CapacityGrowth& g = plan.growth;
  const HashMatchFn wordMatch = bvWord_.matchFn();
  void* const wordData = bvWord_.matchData();
  const uint16_t wordSlotSize = bvWord_.slotSize();
  const uint16_t nameSlotSize = bvFNind_.slotSize();
  bool grown = true;
  // A string table grown or read for a rebuilt hash is let go of after,
  // unless the caller keeps it loaded (written back with the rest).
  const auto letGo = [&](StringTable& table) { return keepLoaded || table.close(); };
  if (g.moreWordEntries || g.moreWordText) {
    grown &= openLoaded(IndexTable::bvWL);
    if (grown) bvWL_.grow(static_cast<uint32_t>(g.moreWordEntries), static_cast<uint32_t>(g.moreWordText));
    grown &= letGo(bvWL_);
  }
  if (g.moreNameEntries || g.moreNameText) {
    grown &= openLoaded(IndexTable::bvFN);
    if (grown) bvFN_.grow(static_cast<uint32_t>(g.moreNameEntries), static_cast<uint32_t>(g.moreNameText));
    grown &= letGo(bvFN_);
  }
  if (grown && g.moreWordSlots && plan.wordSlots) {
    // Each slot's word is known by the CRC in its head: neither the word
    // list nor a second table is needed.
    grown = openLoaded(IndexTable::bvWord) && (bvHead_.isOpen() || openTable(IndexTable::bvHead, loadTables_)) &&
            bvWord_.multiplySlots((plan.wordSlots + g.moreWordSlots) / plan.wordSlots, liveHeadCrc, &bvHead_) &&
            bvWord_.close().U64() != 0;
  } else if (grown && g.moreWordSlots) {
    HashIndex larger;
    grown = openLoaded(IndexTable::bvWL) &&
            larger.createInMemory(wordSlotSize, Int64Value::fromU64(plan.wordSlots + g.moreWordSlots), wordMatch,
                                  wordData);
    if (grown) {
      copyWords(larger);
      bvWord_.discard();
      grown = larger.closeAt(fd_, positions_[5]).U64() != 0 && letGo(bvWL_);
    }
  }
  if (grown && g.moreNameEntries) {
    HashIndex larger;
    grown = openLoaded(IndexTable::bvFN) &&
            larger.createInMemory(nameSlotSize, Int64Value::fromU64(plan.nameSlots + g.moreNameEntries),
                                  compareFileNameEntry, &bvFN_);
    if (grown) {
      bvFNind_.discard();
      rebuildFileNameHash(larger, traceFolder);
      grown = larger.closeAt(fd_, positions_[2]).U64() != 0 && letGo(bvFN_);
    }
  }
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  // The heaps grow where they are, in memory or, beyond the budget, on disk;
  // their new room in the file is zeros already.
  if (grown && g.headGrowth) {
    grown = bvHead_.isOpen() || openTable(IndexTable::bvHead, false);
    if (grown) bvHead_.growTail(static_cast<uint32_t>(sizes[7]));
  }
  if (grown && g.postingGrowth) {
    grown = bvArr_.isOpen() || openTable(IndexTable::bvArr, false);
    if (grown) bvArr_.growTail(static_cast<uint32_t>(sizes[8]));
  }
  return grown;
}

bool IndexDatabase::ensureCapacity(const std::string& workPath, const IndexTraceFolders& folders,
                                   uint64_t memoryBudget) {
  if (!isOpen() || readOnly_) return false;
  flush();
  GrowthPlan plan;
  if (!planCapacity(&plan)) return false;
  const CapacityGrowth& g = plan.growth;
  const auto& newSizes = plan.newSizes;

  const HashMatchFn wordMatch = bvWord_.matchFn();
  void* const wordData = bvWord_.matchData();
  if (!flush()) return false;
  const int fd = copyIntoNewFile(workPath, newSizes);
  if (fd < 0) return false;
  // Growing the word list or the file-name table, and rebuilding a hash
  // table from one of them, hold that table and the new hash whole besides
  // what the copy loads: the copy's budget leaves room for the largest.
  uint64_t reserve = 0;
  if (g.moreWordEntries || g.moreWordText || g.moreWordSlots)
    reserve = newSizes[4] + (g.moreWordSlots ? newSizes[5] : 0);
  if (g.moreNameEntries || g.moreNameText)
    reserve = std::max(reserve, newSizes[3] + (g.moreNameEntries ? newSizes[2] : 0));
  // The two heaps only gain a free tail, which is written on disk: loading
  // them whole to write them back unchanged cost most of an enlargement.
  const uint64_t beforeHeaps = newSizes[2] + newSizes[3] + newSizes[4] + newSizes[5] + 1;
  const uint64_t copyBudget = std::min(memoryBudget > reserve ? memoryBudget - reserve : 0, beforeHeaps);
  IndexDatabase work;
  work.path_ = workPath;
  if (!work.openWithMemoryBudget(fd, false, nullptr, wordMatch, wordData, 30, copyBudget)) {
    ::unlink(workPath.c_str());
    return fail(__LINE__, work.lastError());
  }
  work.traceReport(folders, "AFTER RESIZE");
  bool grown = work.growTables(plan, folders.traceFolder, false);
  work.traceReport(folders, "AFTER EXPAND");
  grown &= work.close(false);
  if (!grown) {
    ::unlink(workPath.c_str());
    return fail(__LINE__, "the enlarged copy " + workPath + " could not be written");
  }
  roomNeed_ = RoomNeed();
  return true;
}

namespace {

// The first table a plan enlarges (kIndexTableCount when none): every table
// behind it moves up in the file with its bytes.
int firstGrown(const std::array<uint64_t, kIndexTableCount>& sizes,
               const std::array<uint64_t, kIndexTableCount>& newSizes) {
  for (int i = 0; i < kIndexTableCount; ++i)
    if (newSizes[i] > sizes[i]) return i;
  return kIndexTableCount;
}

// Whether growing a table rewrites its bytes (a string table grown, a hash
// table made larger) rather than only adding room behind them.
bool rewritten(const CapacityGrowth& g, int table) {
  switch (table) {
    case 2: return g.moreNameEntries != 0;
    case 3: return g.moreNameEntries || g.moreNameText;
    case 4: return g.moreWordEntries || g.moreWordText;
    case 5: return g.moreWordSlots != 0;
    default: return false;
  }
}

}  // namespace

IndexDatabase::InPlaceGrowth IndexDatabase::growInPlace(const IndexTraceFolders& folders) {
  if (!isOpen() || readOnly_ || !journal_) return InPlaceGrowth::NothingGrown;
  // The tables stand whole now: this commit is the state a failure or a
  // kill during the growth goes back to. One that fails leaves the journal
  // to undo what it wrote.
  if (!flush()) return InPlaceGrowth::Failed;
  GrowthPlan plan;
  if (!planCapacity(&plan)) return InPlaceGrowth::NothingGrown;
  const int first = firstGrown(plan.sizes, plan.newSizes);

  // How each table is held, to be held so again once it grew or moved.
  std::array<bool, kIndexTableCount> wasOpen{}, wasLoaded{};
  std::array<int, kIndexTableCount> keyLength{};
  for (int i = 0; i < kIndexTableCount; ++i) {
    const IndexTable table = IndexTable(i);
    wasOpen[i] = withTable(table, [](auto& t) { return t.isOpen(); });
    wasLoaded[i] = withTable(table, [](auto& t) { return t.isInMemory(); });
    keyLength[i] = withTable(table, [](auto& t) {
      if constexpr (std::is_same_v<std::decay_t<decltype(t)>, HashIndex>) return t.longestKeyLength();
      return kOnDemandKeyLength;
    });
  }
  const auto reopenAsTheyWere = [&] {
    for (int i = 0; i < kIndexTableCount; ++i) {
      const bool open = withTable(IndexTable(i), [](auto& t) { return t.isOpen(); });
      if (wasOpen[i] && !open && !openTableAt(i, wasLoaded[i], keyLength[i])) return false;
    }
    return true;
  };

  // The tables behind the first that grows move up with their bytes, each
  // written back first. One held in memory keeps its image, which follows
  // the move instead of being read again: written back, it is the bytes
  // that move, and a table that grows gains its room after them (a heap
  // its free tail, a string table its grown text, in memory; a hash table
  // is built anew). The others are let go of and opened again at their new
  // place. The tables before the first stay as they are.
  std::array<bool, kIndexTableCount> kept{};
  bool done = true;
  for (int i = first; i < kIndexTableCount && done; ++i) {
    if (!wasOpen[i]) continue;
    done = withTable(IndexTable(i), [](auto& t) { return t.flush(); });
    kept[i] = wasLoaded[i];
    if (!kept[i]) withTable(IndexTable(i), [](auto& t) { t.discard(); });
  }
  // Every byte moved or overwritten goes through the journal; the room
  // each grown table gains is written as zeros, as a copy would have it.
  done = done && relocateTables(plan.newSizes);
  for (int i = first; i < kIndexTableCount && done; ++i) {
    if (kept[i]) withTable(IndexTable(i), [&](auto& t) { t.followMove(positions_[i]); });
    if (plan.newSizes[i] > plan.sizes[i])
      done = writeZeros(fd_, positions_[i].U64() + plan.sizes[i], plan.newSizes[i] - plan.sizes[i]);
  }
  done = done && writeTablePositions(fd_, positions_) && reopenAsTheyWere();
  if (done) {
    traceReport(folders, "AFTER RESIZE");
    done = growTables(plan, folders.traceFolder, wasLoaded[3] && wasLoaded[4]);
    traceReport(folders, "AFTER EXPAND");
  }
  done = done && reopenAsTheyWere() && flush();
  if (!done) {
    if (lastError_.empty()) fail(__LINE__, "the index file " + path_ + " could not be enlarged in place");
    return InPlaceGrowth::Failed;
  }
  roomNeed_ = RoomNeed();
  return InPlaceGrowth::Grown;
}

uint64_t IndexDatabase::enlargementDiskNeed() {
  if (!isOpen()) return 0;
  GrowthPlan plan;
  if (!planCapacity(&plan)) return 0;
  uint64_t growth = 0;
  for (int i = 0; i < kIndexTableCount; ++i) growth += plan.newSizes[i] - plan.sizes[i];
  if (!journal_) return sectionSizes(nullptr, nullptr) + growth;  // the enlarged copy beside the file
  // In place: the growth, and in the journal every page the move and the
  // rebuilt tables overwrite, each with its record header, besides the
  // pages a table shares with its neighbour and the heaps' headers. The
  // pages overwritten take no room of their own: only their copies do.
  // A table that moves up without being rewritten overwrites what its
  // move copied up already: the journal keeps a pointer for each page, and
  // whole only the pages at its ends (all of them when it moves less than
  // the smallest block of a move). A table rewritten keeps its pages whole.
  const int first = firstGrown(plan.sizes, plan.newSizes);
  uint64_t overwritten = 0, pointed = 0, shift = 0;
  for (int i = 0; i < kIndexTableCount; ++i) {
    if (rewritten(plan.growth, i) || (i > first && shift < kMinUpBlock))
      overwritten += plan.sizes[i];
    else if (i > first) {
      pointed += plan.sizes[i] / RollbackJournal::kPageSize + 1;
      overwritten += 2 * RollbackJournal::kPageSize;
    }
    shift += plan.newSizes[i] - plan.sizes[i];
  }
  const uint64_t pages = overwritten / RollbackJournal::kPageSize + 4 * kIndexTableCount;
  return growth + pages * (RollbackJournal::kPageSize + 16) + pointed * 24 + 4096;
}

IndexDatabase::SizeEstimate IndexDatabase::estimateCompactedSize() {
  SizeEstimate estimate;
  // Asked after each update and at every start: the figures come from the
  // tables' headers, the heads' free tail and the heads themselves (read a
  // piece at a time); no table is loaded for them, and those opened for it
  // are closed again.
  const TablesOpenedRelease release(*this);
  for (IndexTable table : {IndexTable::bvFN, IndexTable::bvWL, IndexTable::bvWord, IndexTable::bvHead})
    if (!isOpen() || !openTable(table, false)) return estimate;
  std::array<uint64_t, kIndexTableCount> sizes{};
  estimate.fileSize = sectionSizes(&sizes, nullptr);
  auto compacted = sizes;

  // The steps of a compacted copy (writeCompactedCopy): the word list keeps
  // 10 spare entries and up to 100 spare bytes, an oversized word hash goes
  // to 5/4 of the words, the heads' free tail is cut to 100 bytes and the
  // posting heap holds the lists cut to their content and a 100-byte tail.
  uint32_t capacity = 0, count = 0, freeText = 0;
  Int64Value tableSize;
  bvWL_.statistics(&capacity, &count, nullptr, nullptr, &tableSize, &freeText);
  const uint64_t next = tableSize.U64() - 1 - freeText;
  uint64_t spareText = freeText;
  if (uint64_t{capacity} >= uint64_t{count} + 10) {
    const uint64_t kept = next - uint64_t{4} * (capacity - count - 10);
    spareText = std::min<uint64_t>(100, sizes[4] > kept ? sizes[4] - kept : 0);
    compacted[4] = kept + spareText;
    capacity = count + 10;
  }
  const uint64_t words = count;
  uint64_t wordSlots = bvWord_.slotCount().U64();
  const uint64_t smallerSlots = std::max<uint64_t>(words * 5 / 4, words + 16);
  if (wordSlots > words * 3 / 2 && smallerSlots < wordSlots) {
    wordSlots = smallerSlots;
    compacted[5] = HashIndex::kHeaderSize + uint64_t{bvWord_.slotSize()} * wordSlots;
  }
  // The free list is walked once: the heads end where its tail begins.
  const uint32_t headsEnd = bvHead_.trimmedSize();
  compacted[7] = std::min<uint64_t>(sizes[7], headsEnd);
  const uint64_t postings = WordHeadList(bvHead_).usedBytes(headsEnd);
  compacted[8] = BVlist::kHeaderSize + postings + BVlist::kTailReserve;
  estimate.compactedSize = positions_[0].U64();
  for (const uint64_t size : compacted) estimate.compactedSize += size;

  CapacityMeasures measures;
  measures.wordCapacity = capacity;
  measures.wordCount = count;
  measures.wordFreeText = static_cast<uint32_t>(spareText);
  const double area = double(compacted[4]) - double(StringTable::headerSize()) - 4.0 * capacity;
  measures.wordPercentUsed = area <= 20000 ? 99.9 : (area - double(spareText)) / area * 100.0;
  measures.wordTableSize = compacted[4];
  Int64Value nameTableSize;
  bvFN_.statistics(&measures.nameCapacity, &measures.nameCount, nullptr, &measures.namePercentUsed, &nameTableSize,
                   &measures.nameFreeText);
  measures.nameTableSize = nameTableSize.U64();
  measures.wordSlots = wordSlots;
  measures.headLargestFree = BVlist::kTailReserve;
  measures.headSize = static_cast<uint32_t>(compacted[7]);
  measures.postingLargestFree = BVlist::kTailReserve;
  measures.postingSize = static_cast<uint32_t>(compacted[8]);
  const CapacityGrowth growth = planGrowth(measures, RoomNeed());
  estimate.firstGrowth = 8 * growth.moreNameEntries + growth.moreNameText + 4 * growth.moreWordEntries +
                         growth.moreWordText + uint64_t{bvWord_.slotSize()} * growth.moreWordSlots + growth.headGrowth +
                         growth.postingGrowth;
  return estimate;
}

int IndexDatabase::copyIntoNewFile(const std::string& workPath, const std::array<uint64_t, kIndexTableCount>& sizes) {
  const int fd = ::open(workPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail(__LINE__, "cannot create " + workPath + ": " + platform::errnoText(errno));
    return -1;
  }
  if (!expandTables(fd, sizes)) {
    ::close(fd);
    ::unlink(workPath.c_str());
    return -1;
  }
  return fd;
}

bool IndexDatabase::expandTables(int targetFd, const std::array<uint64_t, kIndexTableCount>& newSizes) {
  if (!isOpen()) return false;
  if (targetFd == fd_) return relocateTables(newSizes);
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  for (int i = 0; i < kIndexTableCount; ++i)
    if (newSizes[i] < sizes[i]) return fail(__LINE__, "an index table cannot be copied into less room");

  // The length field, the header and the positions (written last).
  // A header may be longer than a copy block (readHeader takes up to 1 MiB):
  // it is copied whole.
  const uint64_t positionsAt = positions_[0].U64() - 8 * kIndexTableCount;
  std::vector<uint8_t> block(std::max<uint64_t>(kCopyBlock, positionsAt));
  if (!filebytes::readAt(fd_, 0, block.data(), positionsAt) || !filebytes::writeAt(targetFd, 0, block.data(), positionsAt) ||
      !filebytes::fill(targetFd, positionsAt, 0, 8 * kIndexTableCount))
    return fail(__LINE__, "cannot copy the header of " + path_);
  std::array<FilePos, kIndexTableCount> positions{};
  uint64_t end = positions_[0].U64();
  for (int i = 0; i < kIndexTableCount; ++i) {
    positions[i] = FilePos::fromU64(end);
    for (uint64_t done = 0; done < sizes[i];) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyBlock, sizes[i] - done));
      if (!filebytes::readAt(fd_, positions_[i].U64() + done, block.data(), n) ||
          !filebytes::writeAt(targetFd, end + done, block.data(), n))
        return fail(__LINE__, std::string("cannot copy the table ") + indexTableName(IndexTable(i)) + " of " + path_);
      done += n;
    }
    if (newSizes[i] > sizes[i] && !filebytes::fill(targetFd, end + sizes[i], 0, newSizes[i] - sizes[i]))
      return fail(__LINE__, "cannot enlarge the copy of " + path_);
    end += newSizes[i];
  }
  uint8_t bytes[8 * kIndexTableCount];
  for (int i = 0; i < kIndexTableCount; ++i) filebytes::storeU64(bytes + 8 * i, positions[i].U64());
  if (!filebytes::writeAt(targetFd, positionsAt, bytes, sizeof bytes) || !filebytes::sync(targetFd))
    return fail(__LINE__, "cannot write the table positions of the copy of " + path_);
  return true;
}

bool IndexDatabase::relocateTables(const std::array<uint64_t, kIndexTableCount>& newSizes) {
  if (!isOpen()) return false;
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  bool growing = false, shrinking = false;
  for (int i = 0; i < kIndexTableCount; ++i) {
    growing |= newSizes[i] > sizes[i];
    shrinking |= newSizes[i] < sizes[i];
  }
  if (growing && shrinking) return fail(__LINE__, "index tables cannot grow and shrink in one move");
  std::array<FilePos, kIndexTableCount> target = positions_;
  for (int i = 1; i < kIndexTableCount; ++i) target[i] = FilePos::fromU64(target[i - 1].U64() + newSizes[i - 1]);
  bool moved = true;
  if (!growing) {
    for (int i = 1; i < kIndexTableCount && moved; ++i)
      moved = moveSection(positions_[i].U64(), target[i].U64(), newSizes[i]);
  } else {
    for (int i = kIndexTableCount - 1; i >= 1 && moved; --i)
      moved = moveSection(positions_[i].U64(), target[i].U64(), sizes[i]);
  }
  if (!moved) return false;
  positions_ = target;
  return filebytes::sync(fd_);
}

bool IndexDatabase::moveSection(uint64_t from, uint64_t to, uint64_t count) {
  if (from == to || count == 0) return true;
  // Large blocks: under a journal each write that changes pages waits for
  // the journal to reach the device first. Each block is read whole before
  // it is written, so that blocks may overlap their own place.
  // Upwards, a block no longer than the distance overwrites only bytes
  // that an earlier block already copied up: the journal points to that
  // copy instead of keeping them, so that a move needs about the room it
  // adds, not its size (a short distance still moves in blocks of
  // kMinUpBlock, keeping part of what it overwrites).
  const uint64_t blockSize =
      to > from ? std::clamp<uint64_t>(to - from, kMinUpBlock, kMoveBlock) : uint64_t{kMoveBlock};
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(blockSize, count)));
  uint8_t* const block = buffer.data();
  const auto copy = [&](uint64_t offset, size_t n) {
    if (!filebytes::readAt(fd_, from + offset, block, n) || !filebytes::writeAt(fd_, to + offset, block, n))
      return fail(__LINE__, "cannot move a table inside " + path_);
    if (to > from) filebytes::noteCopied(fd_, from + offset, n, to + offset);
    return true;
  };
  const uint64_t whole = count / blockSize * blockSize;
  const size_t rest = static_cast<size_t>(count - whole);
  if (to < from) {
    for (uint64_t offset = 0; offset < whole; offset += blockSize)
      if (!copy(offset, static_cast<size_t>(blockSize))) return false;
    if (rest && !copy(whole, rest)) return false;
  } else {
    // Upwards the end goes first, so that no byte is overwritten unread.
    for (uint64_t offset = count; offset >= blockSize; offset -= blockSize)
      if (!copy(offset - blockSize, static_cast<size_t>(blockSize))) return false;
    if (rest && !copy(0, rest)) return false;
  }
  return filebytes::sync(fd_);
}

void IndexDatabase::copyWords(HashIndex& target) {
  // A look-up needs the hash and the word heads only: tables left on disk
  // (beyond a memory budget) are read there.
  if (!isOpen()) return;
  if (!bvWL_.isOpen() && !openTable(IndexTable::bvWL, loadTables_)) return;
  if (!bvWord_.isOpen() && !openTable(IndexTable::bvWord, loadTables_)) return;
  if (!bvHead_.isOpen() && !openTable(IndexTable::bvHead, loadTables_)) return;
  char word[kLongestWord + 1];
  const int count = bvWL_.count();
  for (int i = 0; i < count; ++i) {
    if (!bvWL_.get(i, word, kLongestWord) || !*word) continue;
    const uint32_t crc = StringCrc32(word);
    const uint32_t id = findWordHashed(crc);
    if (id == 0) continue;
    HashKey key;
    key.text = word;
    key.value = id;
    target.lookupHashed(crc, key, HashIndex::Insert, nullptr, nullptr);
  }
}

void IndexDatabase::rebuildFileNameHash(HashIndex& target, const std::string& traceFolder) {
  if (!bvFN_.isInMemory() && !openLoaded(IndexTable::bvFN)) return;
  char buffer[kPathBuffer];
  const int count = bvFN_.count();
  if (!traceFolder.empty()) {
    std::string listing;
    for (int i = 0; i < count; ++i) {
      const char* path = bvFN_.getPath(i, buffer, sizeof buffer);
      if (!path || !*path) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%6d ", i);
      listing.append(number).append(path).append("\n");
    }
    platform::writeFileAtomically(traceFolder + "/dupFNindTable.txt", listing);
  }
  for (int i = 0; i < count; ++i) {
    char* path = bvFN_.getPath(i, buffer, sizeof buffer);
    if (!path || !*path) continue;
    if (char* tab = std::strchr(path, '\t')) *tab = '\0';
    HashKey key;
    key.text = path;
    // A path met twice keeps its first live entry.
    if (target.lookup(key, HashIndex::Find) == 1) continue;
    key.value = static_cast<uint32_t>(i);
    target.lookup(key, HashIndex::Insert);
  }
}

// Writes back what a compacting close does not load again and works the
// largest tables on disk until `bytes` more fit the memory budget.
void IndexDatabase::makeRoom(uint64_t bytes) {
  if (memoryBudget_ == UINT64_MAX) return;
  for (IndexTable table : {IndexTable::bvArr, IndexTable::bvHead, IndexTable::bvWord, IndexTable::bvWordUpd}) {
    if (fitsBudget(bytes)) return;
    if (!withTable(table, [](auto& t) { return t.isInMemory(); })) continue;
    // Only a table still at its place can be reopened from it.
    if (withTable(table, [](auto& t) { return t.base(); }) == positions_[static_cast<int>(table)]) unloadTable(table);
  }
}
