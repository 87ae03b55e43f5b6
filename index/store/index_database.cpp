#include "index/store/index_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"
#include "index/store/index_trace.h"
#include "platform/files.h"

namespace {

constexpr const char* kTableNames[kIndexTableCount] = {"bvInd",  "bvIndUpd", "bvFNind", "bvFN", "bvWL",
                                                       "bvWord", "bvWordUpd", "bvHead", "bvArr"};

// Header length field values beyond this are no index file of ours.
constexpr uint32_t kLongestHeader = 1u << 20;

void closeDescriptor(int fd) {
  if (fd < 0) return;
  // The number may be given to another file next.
  filebytes::detachReadOverlay(fd);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace

const char* indexTableName(IndexTable table) { return kTableNames[static_cast<int>(table)]; }

namespace {

// The tables in the order a fill under a memory budget loads them: those it
// works in for every word first, bvWL (only appended to) last, then those it
// leaves alone.
constexpr IndexTable kFillLoadOrder[kIndexTableCount] = {
    IndexTable::bvWord, IndexTable::bvHead,    IndexTable::bvArr, IndexTable::bvFNind,  IndexTable::bvFN,
    IndexTable::bvWL,   IndexTable::bvWordUpd, IndexTable::bvInd, IndexTable::bvIndUpd};

}  // namespace

uint64_t getMaxMemToUse(int percentage) {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0 || percentage <= 0) return 0;
  return uint64_t(pages) * uint64_t(pageSize) / 100 * uint64_t(percentage);
}

IndexDatabase::IndexDatabase(const std::string& path) { openFile(path, true); }

IndexDatabase::~IndexDatabase() {
  if (!closed_.load() && isOpen()) close();
}

int IndexDatabase::openIndexFile(const std::string& path, bool readOnly, std::string* error) {
  // Opened without waiting and kept only when it is a regular file: a FIFO
  // named like an index (on a medium, or given to the CD viewer) would hold
  // the open for good.
  const int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + platform::errnoText(errno);
    return -1;
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    if (error) *error = "cannot open " + path + ": it is not a regular file";
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // No sharing: one opener at a time, in this process or another.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (error)
      *error = "cannot open " + path + ": " +
               (e == EWOULDBLOCK ? std::string("the index is in use") : platform::errnoText(e));
    return -1;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return fd;
}

bool IndexDatabase::fail(int line, std::string text) {
  reportIndexError(line, text);
  lastError_ = std::move(text);
  return false;
}

bool IndexDatabase::damaged(int line, const std::string& what) {
  damaged_.store(true);
  return fail(line, "the index file " + path_ + " is damaged: " + what);
}

bool IndexDatabase::writeTablePositions(int fd, const std::array<FilePos, kIndexTableCount>& positions) {
  uint8_t bytes[8 * kIndexTableCount];
  for (int i = 0; i < kIndexTableCount; ++i) filebytes::storeU64(bytes + 8 * i, positions[i].U64());
  // The positions lie right before table 0, which never moves: behind the
  // header, whose length a file may give longer than ours.
  return filebytes::writeAt(fd, positions[0].U64() - sizeof bytes, bytes, sizeof bytes);
}

bool IndexDatabase::create(const std::string& path, const IndexOrigin& origin, Int64Value tokenSlots,
                           Int64Value words, uint32_t files, uint32_t nameBytes, uint32_t postingBytes,
                           std::string* error, uint64_t wordSlots) {
  auto refuse = [&](int line, std::string text) {
    reportIndexError(line, text);
    if (error) *error = std::move(text);
    return false;
  };
  const uint64_t W = words.U64();
  const uint64_t T = tokenSlots.U64();
  const uint64_t F = files;
  if (wordSlots == 0) wordSlots = W;
  // Sizes the table formats cannot hold are refused before anything is written.
  if (T > (uint64_t{1} << 40) || W > UINT32_MAX / 16 || 20 * W > BVlist::kMaxSize || postingBytes > BVlist::kMaxSize ||
      wordSlots > (uint64_t{1} << 40) ||
      16 + 8 * F + nameBytes > UINT32_MAX || 5 * F > (uint64_t{1} << 40))
    return refuse(__LINE__, "cannot create " + path + ": the expected sizes are too large for an index file");

  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return refuse(__LINE__, "cannot create " + path + ": " + platform::errnoText(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return refuse(__LINE__, "cannot create " + path + ": the index is in use");
  }
  auto abandonFile = [&](int line, const std::string& what) {
    closeDescriptor(fd);
    ::unlink(path.c_str());
    return refuse(line, "cannot create " + path + ": " + what);
  };
  if (::ftruncate(fd, 0) != 0) return abandonFile(__LINE__, platform::errnoText(errno));
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

  IndexHeader header;
  header.version = IndexHeader::kVersion;
  header.tableCount = kIndexTableCount;
  header.tokenIndex = 0;
  header.minWordLength = 2;
  header.maxWordLength = 25;
  header.drivelessPaths = 1;
  header.guid = origin.guid;
  header.description = origin.description;
  header.volumeSerial = origin.volumeSerial;
  header.volumeLabel = origin.volumeLabel;
  header.rootFolderTime = origin.rootFolderTime;

  uint8_t start[kFirstTablePosition] = {};
  filebytes::storeU32(start, kHeaderLength);
  header.encode(start + 4);
  if (!filebytes::writeAt(fd, 0, start, sizeof start)) return abandonFile(__LINE__, "cannot write the header");

  std::array<FilePos, kIndexTableCount> positions{};
  FilePos end = FilePos(kFirstTablePosition);
  for (int i = 0; i < kIndexTableCount; ++i) {
    positions[i] = end;
    switch (static_cast<IndexTable>(i)) {
      case IndexTable::bvInd: end = HashIndex::create(fd, end, 2, Int64Value::fromU64(T)); break;
      case IndexTable::bvIndUpd: end = HashIndex::create(fd, end, 2, Int64Value::fromU64(T / 10)); break;
      case IndexTable::bvFNind: end = HashIndex::create(fd, end, 4, Int64Value::fromU64(5 * F)); break;
      case IndexTable::bvFN: end = StringTable::create(fd, end, static_cast<uint32_t>(2 * F), nameBytes); break;
      case IndexTable::bvWL:
        end = StringTable::create(fd, end, static_cast<uint32_t>(W), static_cast<uint32_t>(12 * W));
        break;
      case IndexTable::bvWord: end = HashIndex::create(fd, end, 4, Int64Value::fromU64(wordSlots)); break;
      case IndexTable::bvWordUpd: end = HashIndex::create(fd, end, 4, Int64Value::fromU64(W / 10)); break;
      case IndexTable::bvHead: end = BVlist::create(fd, end, static_cast<uint32_t>(20 * W)); break;
      case IndexTable::bvArr: end = BVlist::create(fd, end, postingBytes); break;
    }
    // A table that cannot be written ends the creation: the next one would
    // otherwise be laid over the header at offset 0.
    if (end.U64() == 0) return abandonFile(__LINE__, std::string("cannot write the table ") + kTableNames[i]);
  }
  if (!writeTablePositions(fd, positions) || !filebytes::sync(fd))
    return abandonFile(__LINE__, "cannot write the table positions");
  closeDescriptor(fd);
  // The journal of a file this one replaces is void.
  ::unlink(RollbackJournal::pathFor(path).c_str());
  return true;
}

namespace {

// Applies a journal left beside the file by an update that did not finish.
// A file opened for reading only is written through a descriptor of its
// own for that (the lock on `fd` keeps other openers out). One that may not
// be written (a file system mounted read-only, no write right) is undone
// in memory only: `fd` reads the file as the journal's rollback leaves it,
// and the file and its journal wait for an open that can write.
RollbackJournal::Recovery undoUnfinishedUpdate(int fd, const std::string& path, bool readOnly, std::string* why) {
  if (!readOnly) return RollbackJournal::recover(fd, path, why);
  struct stat journal {};
  if (::stat(RollbackJournal::pathFor(path).c_str(), &journal) != 0) return RollbackJournal::Recovery::None;
  const int writable = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (writable < 0) {
    const int error = errno;
    if (error == EROFS || error == EACCES || error == EPERM) {
      auto overlay = std::make_shared<filebytes::ReadOverlay>();
      const RollbackJournal::Recovery recovery = RollbackJournal::readBack(fd, path, overlay.get(), why);
      if (recovery == RollbackJournal::Recovery::RolledBack) filebytes::attachReadOverlay(fd, std::move(overlay));
      return recovery;
    }
    *why = "an update did not finish, and the file cannot be written to undo it: " + platform::errnoText(error);
    return RollbackJournal::Recovery::Failed;
  }
  const RollbackJournal::Recovery recovery = RollbackJournal::recover(writable, path, why);
  ::close(writable);
  return recovery;
}

}  // namespace

bool IndexDatabase::openFile(const std::string& path, bool readOnly) {
  if (isOpen()) {
    lastError_ = "the database is already open";
    return false;
  }
  std::string error;
  const int fd = openIndexFile(path, readOnly, &error);
  if (fd < 0) return fail(__LINE__, error);
  path_ = path;
  readOnly_ = readOnly;
  std::string why;
  switch (undoUnfinishedUpdate(fd, path, readOnly, &why)) {
    case RollbackJournal::Recovery::Failed:
      closeDescriptor(fd);
      return fail(__LINE__, "the index file " + path + " is damaged: " + why);
    case RollbackJournal::Recovery::RolledBack:
      traceIndex("an update of " + path + " that did not finish was undone");
      break;
    case RollbackJournal::Recovery::None:
      break;
  }
  if (!readHeader(fd)) return false;
  if (journaled_ && !readOnly_) journal_ = std::make_unique<RollbackJournal>(fd_, path_);
  return true;
}

bool IndexDatabase::readHeader(int fd) {
  auto refuse = [&](int line, const std::string& why) {
    closeDescriptor(fd);
    fd_ = -1;
    return fail(line, "the index file " + path_ + " cannot be used: " + why);
  };
  const uint64_t size = filebytes::sizeOf(fd);
  uint8_t lengthBytes[4];
  if (!filebytes::readAt(fd, 0, lengthBytes, 4)) return refuse(__LINE__, "its header cannot be read");
  const uint32_t length = filebytes::loadU32(lengthBytes);
  if (length < kHeaderLength || length > kLongestHeader || 4 + uint64_t{length} + 8 * kIndexTableCount > size)
    return refuse(__LINE__, "it is no index file (header length " + std::to_string(length) + ")");
  uint8_t headerBytes[IndexHeader::kSize];
  if (!filebytes::readAt(fd, 4, headerBytes, sizeof headerBytes)) return refuse(__LINE__, "its header cannot be read");
  IndexHeader header = IndexHeader::decode(headerBytes);
  if (!header.versionAccepted())
    return refuse(__LINE__, "its version " + std::to_string(header.version) + " is not supported");
  uint8_t positionBytes[8 * kIndexTableCount];
  if (!filebytes::readAt(fd, 4 + uint64_t{length}, positionBytes, sizeof positionBytes))
    return refuse(__LINE__, "its table positions cannot be read");
  std::array<FilePos, kIndexTableCount> positions{};
  for (int i = 0; i < kIndexTableCount; ++i) positions[i] = FilePos::fromU64(filebytes::loadU64(positionBytes + 8 * i));
  // Table 0 follows the positions; the tables ascend and lie inside the file.
  if (positions[0].U64() != 4 + uint64_t{length} + 8 * kIndexTableCount)
    return refuse(__LINE__, "its first table is not in its place");
  for (int i = 1; i < kIndexTableCount; ++i)
    if (positions[i] <= positions[i - 1]) return refuse(__LINE__, "its table positions do not ascend");
  if (positions[kIndexTableCount - 1].U64() >= size) return refuse(__LINE__, "its tables run past the end of the file");
  fd_ = fd;
  header_ = std::move(header);
  positions_ = positions;
  lastError_.clear();
  closed_.store(false);
  damaged_.store(false);
  return true;
}

FilePos IndexDatabase::sectionEnd(int table) const {
  if (table + 1 < kIndexTableCount) return positions_[table + 1];
  return FilePos::fromU64(filebytes::sizeOf(fd_));
}

uint64_t IndexDatabase::sectionSizes(std::array<uint64_t, kIndexTableCount>* sizes,
                                     std::array<FilePos, kIndexTableCount>* positions) const {
  if (!isOpen()) return 0;
  const uint64_t fileSize = filebytes::sizeOf(fd_);
  if (positions) *positions = positions_;
  if (sizes)
    for (int i = 0; i < kIndexTableCount; ++i) (*sizes)[i] = sectionEnd(i).U64() - positions_[i].U64();
  return fileSize;
}

bool IndexDatabase::openTableAt(int table, bool load, int keyLength) {
  std::string why;
  const FilePos base = positions_[table];
  const FilePos end = sectionEnd(table);
  bool opened = false;
  switch (static_cast<IndexTable>(table)) {
    case IndexTable::bvInd:
      opened = bvInd_.isOpen() || bvInd_.open(fd_, base, indMatch_, matchData_, keyLength, load, end, &why);
      break;
    case IndexTable::bvIndUpd:
      opened = bvIndUpd_.isOpen() || bvIndUpd_.open(fd_, base, indMatch_, matchData_, keyLength, load, end, &why);
      break;
    case IndexTable::bvFNind:
      opened = bvFNind_.isOpen() || bvFNind_.open(fd_, base, compareFileNameEntry, &bvFN_, keyLength, load, end, &why);
      break;
    case IndexTable::bvFN: opened = bvFN_.isOpen() || bvFN_.open(fd_, base, load, end, &why); break;
    case IndexTable::bvWL: opened = bvWL_.isOpen() || bvWL_.open(fd_, base, load, end, &why); break;
    case IndexTable::bvWord:
      opened = bvWord_.isOpen() || bvWord_.open(fd_, base, wordMatch_, wordMatchData_, keyLength, load, end, &why);
      break;
    case IndexTable::bvWordUpd:
      opened = bvWordUpd_.isOpen() || bvWordUpd_.open(fd_, base, wordMatch_, wordMatchData_, keyLength, load, end, &why);
      break;
    case IndexTable::bvHead: opened = bvHead_.isOpen() || bvHead_.open(fd_, base, load, end, &why); break;
    case IndexTable::bvArr: opened = bvArr_.isOpen() || bvArr_.open(fd_, base, load, end, &why); break;
  }
  // A table opened on first use may show damage its header did not: it is
  // noted as damage met while the index is worked, so that the index is set
  // aside as one that could not be opened would be.
  if (!opened) return damaged(__LINE__, std::string("table ") + kTableNames[table] + ": " + why);
  return true;
}

bool IndexDatabase::openTable(IndexTable table, bool load, int keyLength) {
  if (!isOpen()) return false;
  return openTableAt(static_cast<int>(table), load, keyLength);
}

bool IndexDatabase::open(const std::string& path, bool readOnly, HashMatchFn indMatch, HashMatchFn wordMatch,
                         void* matchData, int keyLength, bool loadTables) {
  if (!openFile(path, readOnly)) return false;
  indMatch_ = indMatch;
  wordMatch_ = wordMatch;
  matchData_ = matchData;
  wordMatchData_ = matchData;
  loadTables_ = loadTables;
  keyLength_ = keyLength;
  std::array<bool, kIndexTableCount> load{};
  load.fill(true);
  if (memoryBudget_ != UINT64_MAX) {
    std::array<uint64_t, kIndexTableCount> sizes{};
    sectionSizes(&sizes, nullptr);
    uint64_t used = 0;
    for (IndexTable table : kFillLoadOrder) {
      const int i = static_cast<int>(table);
      load[i] = used + sizes[i] <= memoryBudget_;
      if (load[i]) used += sizes[i];
    }
  }
  // On first use, each table's header is checked here and the table closed
  // again, to be opened (and loaded) by the first operation that needs it.
  const bool deferred = loadTables && tablesOnFirstUse_;
  for (int i = 0; i < kIndexTableCount; ++i) {
    if (!openTableAt(i, load[i] && !deferred, keyLength)) {
      const std::string error = lastError_;
      abandon();
      lastError_ = error;
      return false;
    }
    if (deferred) withTable(IndexTable(i), [](auto& t) { t.discard(); });
  }
  return true;
}

bool IndexDatabase::openWithMemoryBudget(int fd, bool readOnly, HashMatchFn indMatch, HashMatchFn wordMatch,
                                         void* matchData, int keyLength, uint64_t budget) {
  if (isOpen()) {
    closeDescriptor(fd);
    lastError_ = "the database is already open";
    return false;
  }
  readOnly_ = readOnly;
  if (!readHeader(fd)) return false;
  indMatch_ = indMatch;
  wordMatch_ = wordMatch;
  matchData_ = matchData;
  wordMatchData_ = matchData;
  loadTables_ = !readOnly;
  keyLength_ = keyLength;
  bool load = loadTables_;
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  uint64_t used = 0;
  auto openOne = [&](IndexTable table, bool counted) {
    const int i = static_cast<int>(table);
    if (counted && load) {
      used += sizes[i];
      load = budget > used;
    }
    return openTableAt(i, load, keyLength);
  };
  // bvWordUpd follows bvWord's choice and, like the two token tables, is not counted.
  const bool opened = openOne(IndexTable::bvInd, false) && openOne(IndexTable::bvIndUpd, false) &&
                      openOne(IndexTable::bvFNind, true) && openOne(IndexTable::bvFN, true) &&
                      openOne(IndexTable::bvWL, true) && openOne(IndexTable::bvWord, true) &&
                      openOne(IndexTable::bvWordUpd, false) && openOne(IndexTable::bvHead, true) &&
                      openOne(IndexTable::bvArr, true);
  if (!opened) {
    const std::string error = lastError_;
    abandon();
    lastError_ = error;
  }
  return opened;
}

bool IndexDatabase::reopen(bool readOnly) {
  const std::string path = path_;
  const HashMatchFn wordMatch = wordMatch_;
  void* const wordMatchData = wordMatchData_;
  if (!close()) return false;
  if (!open(path, readOnly, indMatch_, wordMatch_, matchData_, keyLength_, loadTables_)) return false;
  setWordCallback(wordMatch, wordMatchData);
  return true;
}

bool IndexDatabase::flush() {
  bool written = true;
  written &= bvFNind_.flush();
  written &= bvFN_.flush();
  written &= bvWL_.flush();
  written &= bvWord_.flush();
  written &= bvHead_.flush();
  written &= bvArr_.flush();
  if (!written) {
    lastError_ = "the index file " + path_ + " cannot be written";
    return false;
  }
  return commit();
}

bool IndexDatabase::commit() {
  if (!journal_ || journal_->commit()) return true;
  lastError_ = journal_->lastError();
  return false;
}

void IndexDatabase::abandon() {
  closed_.store(true);
  if (journal_) journal_->rollBack();
  bvInd_.discard();
  bvIndUpd_.discard();
  bvFNind_.discard();
  bvFN_.discard();
  bvWL_.discard();
  bvWord_.discard();
  bvWordUpd_.discard();
  bvHead_.discard();
  bvArr_.discard();
  closeFile();
}

uint64_t IndexDatabase::bytesInMemory() {
  uint64_t bytes = 0;
  for (int i = 0; i < kIndexTableCount; ++i)
    bytes += withTable(IndexTable(i), [](auto& t) { return t.imageBytes(); });
  return bytes;
}

bool IndexDatabase::unloadTable(IndexTable table) {
  if (!withTable(table, [](auto& t) { return t.isInMemory(); })) return true;
  if (!withTable(table, [](auto& t) { return t.flush(); })) return false;
  const int keyLength = withTable(table, [](auto& t) {
    if constexpr (std::is_same_v<std::decay_t<decltype(t)>, HashIndex>) return t.longestKeyLength();
    return kOnDemandKeyLength;
  });
  withTable(table, [](auto& t) { t.discard(); });
  return openTableAt(static_cast<int>(table), false, keyLength);
}

std::array<bool, kIndexTableCount> IndexDatabase::tablesInMemory() {
  std::array<bool, kIndexTableCount> inMemory{};
  for (int i = 0; i < kIndexTableCount; ++i) inMemory[i] = withTable(IndexTable(i), [](auto& t) { return t.isInMemory(); });
  return inMemory;
}

std::array<bool, kIndexTableCount> IndexDatabase::tablesOpen() {
  std::array<bool, kIndexTableCount> open{};
  for (int i = 0; i < kIndexTableCount; ++i)
    open[i] = withTable(IndexTable(i), [](auto& t) { return t.isOpen() || t.isInMemory(); });
  return open;
}

void IndexDatabase::closeTablesOpenedSince(const std::array<bool, kIndexTableCount>& before) {
  for (int i = 0; i < kIndexTableCount; ++i) {
    if (before[i]) continue;
    withTable(IndexTable(i), [](auto& t) {
      if (!t.isDirty()) t.discard();
    });
  }
}

void IndexDatabase::releaseTablesLoadedSince(const std::array<bool, kIndexTableCount>& before) {
  for (int i = 0; i < kIndexTableCount; ++i) {
    if (before[i]) continue;
    withTable(IndexTable(i), [](auto& t) {
      if (t.isInMemory() && !t.isDirty()) t.discard();
    });
  }
}

bool IndexDatabase::unloadTables() {
  if (!isOpen()) return false;
  bool unloaded = true;
  for (int i = 0; i < kIndexTableCount; ++i) unloaded &= unloadTable(IndexTable(i));
  return unloaded && commit();
}

bool IndexDatabase::close(bool compact) {
  if (!isOpen()) return true;
  if (readOnly_) compact = false;
  // Compaction moves the tables behind the word list down: each one is
  // opened first, and loaded (within a memory budget, where it fits).
  for (IndexTable table : {IndexTable::bvWL, IndexTable::bvWord, IndexTable::bvWordUpd, IndexTable::bvHead,
                           IndexTable::bvArr})
    if (compact && !(memoryBudget_ == UINT64_MAX ? openLoaded(table) : openForWork(table))) compact = false;
  const bool wordListChanged = bvWL_.isDirty() || wordsChanged_;
  const bool heapsChanged = bvHead_.isDirty() || bvArr_.isDirty() || wordsChanged_;
  const bool wordHashChanged = bvWord_.isDirty() || wordsChanged_;
  const bool changed = wordListChanged || heapsChanged || compact;
  bool ok = filebytes::sync(fd_) || readOnly_;
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  std::array<FilePos, kIndexTableCount> target = positions_;

  for (HashIndex* table : {&bvInd_, &bvIndUpd_, &bvFNind_})
    if (table->isOpen() || table->isInMemory()) ok &= table->close().U64() != 0;
  ok &= bvFN_.close();

  // Sorting and compacting the word list and rebuilding the word hash work
  // on whole tables: under a memory budget the heaps make room for them.
  const uint64_t words = bvWL_.isOpen() ? static_cast<uint64_t>(bvWL_.count()) : 0;
  const uint64_t smallerHashSlots = std::max<uint64_t>(words * 5 / 4, words + 16);
  if (compact) {
    makeRoom((bvWL_.isInMemory() ? 0 : sizes[4]) + HashIndex::kHeaderSize + 4 * smallerHashSlots);
    if (!openLoaded(IndexTable::bvWL)) compact = false;
  }

  // The word list, sorted for the prefix and fuzzy searches; compacted it
  // never outgrows its place, so the tables behind it only move down.
  if (wordListChanged && bvWL_.isInMemory()) {
    bvWL_.sort();
    if (compact && compactWordList(bvWL_, sizes[4])) {
      const int64_t delta = static_cast<int64_t>(sizes[4]) - static_cast<int64_t>(bvWL_.tableSize());
      if (delta > 0)
        for (int i = 5; i < kIndexTableCount; ++i) target[i] = FilePos::fromU64(positions_[i].U64() - uint64_t(delta));
    }
  }

  // A hash table or heap closed at its new place: an image is written
  // there, one worked on disk has its bytes moved (the tables behind the
  // word list only move down, each before the next).
  const auto closeAtTarget = [&](auto& table, FilePos to, uint64_t bytes) -> FilePos {
    if (!table.isInMemory() && table.isOpen() && table.base() != to) {
      if (!moveSection(table.base().U64(), to.U64(), bytes)) return FilePos();
      table.close();
      return FilePos::fromU64(to.U64() + bytes);
    }
    return table.closeAt(fd_, to);
  };

  // The word hash, rebuilt smaller when it is oversized; a rebuilt hash
  // always keeps free slots.
  int64_t hashDelta = 0;
  if (compact && wordHashChanged && bvWord_.isOpen()) {
    const uint64_t slots = bvWord_.slotCount().U64();
    if (slots > words * 3 / 2 && smallerHashSlots < slots) {
      HashIndex smaller;
      if (smaller.createInMemory(bvWord_.slotSize(), Int64Value::fromU64(smallerHashSlots), bvWord_.matchFn(),
                                 bvWord_.matchData())) {
        copyWords(smaller);
        hashDelta = int64_t(bvWord_.tableSize()) - int64_t(smaller.tableSize());
        bvWord_.discard();
        ok &= smaller.closeAt(fd_, target[5]).U64() != 0;
      }
    }
  }
  if (bvWord_.isOpen() || bvWord_.isInMemory())
    ok &= closeAtTarget(bvWord_, target[5], bvWord_.tableSize()).U64() != 0;
  ok &= bvWL_.close();
  if (bvWordUpd_.isOpen() || bvWordUpd_.isInMemory())
    ok &= closeAtTarget(bvWordUpd_, target[6], bvWordUpd_.tableSize()).U64() != 0;

  if (compact && heapsChanged) {
    // Every posting block goes into a new heap at exactly its used size,
    // the heads following their blocks. Written straight to its place
    // behind the heads when both heaps are images; otherwise behind the end
    // of the file first, as the old heaps are read from their places.
    if (!bvHead_.isInMemory() && fitsBudget(sizes[7])) openLoaded(IndexTable::bvHead);
    bvHead_.trimTail(0);
    target[8] = FilePos::fromU64(target[7].U64() + bvHead_.size());
    const bool direct = bvHead_.isInMemory() && bvArr_.isInMemory();
    const uint64_t packedAt = direct ? target[8].U64() : filebytes::sizeOf(fd_);
    uint64_t packedEnd = 0;
    const bool packed = writePackedPostings(fd_, packedAt, bvHead_, bvArr_, &packedEnd);
    if (!packed) ok = fail(__LINE__, "the posting lists of " + path_ + " could not be compacted");
    bvArr_.discard();
    ok &= closeAtTarget(bvHead_, target[7], bvHead_.size()).U64() != 0;
    const uint64_t heapEnd = target[8].U64() + (packedEnd - packedAt);
    if (packed && !direct) ok &= moveSection(packedAt, target[8].U64(), packedEnd - packedAt);
    if (ok) ok &= filebytes::cutTo(fd_, heapEnd);
    if (ok && hashDelta > 0) {
      // The tables behind the smaller word hash move down to meet it.
      positions_ = target;
      std::array<uint64_t, kIndexTableCount> moved{};
      sectionSizes(&moved, nullptr);
      moved[5] -= uint64_t(hashDelta);
      ok &= relocateTables(moved);
      target = positions_;
      ok &= filebytes::cutTo(fd_, target[8].U64() + moved[8]);
    }
  } else if (heapsChanged && bvHead_.isInMemory() && bvArr_.isInMemory()) {
    target[8] = bvHead_.closeAt(fd_, target[7]);
    const FilePos heapEnd = bvArr_.closeAt(fd_, target[8]);
    ok &= target[8].U64() != 0 && heapEnd.U64() != 0;
    if (ok) ok &= filebytes::cutTo(fd_, heapEnd.U64());
  } else {
    if (bvHead_.isOpen() || bvHead_.isInMemory()) ok &= closeAtTarget(bvHead_, target[7], bvHead_.size()).U64() != 0;
    if (bvArr_.isOpen() || bvArr_.isInMemory()) ok &= closeAtTarget(bvArr_, target[8], bvArr_.size()).U64() != 0;
  }
  if (changed && !readOnly_) {
    positions_ = target;
    ok &= writeTablePositions(fd_, positions_);
  }
  if (!readOnly_) ok &= filebytes::sync(fd_);
  if (ok) ok = commit();
  wordsChanged_ = false;
  roomNeed_ = RoomNeed();
  closeFile();
  if (!ok) fail(__LINE__, "the index file " + path_ + " could not be written back completely");
  return ok;
}

void IndexDatabase::closeFile() {
  // The journal lets go of the descriptor before its number can be reused.
  journal_.reset();
  closeDescriptor(fd_);
  fd_ = -1;
  spareBlocks_.clear();
}

char* IndexDatabase::getFilePath(int entry, char* buffer, size_t size) {
  if (!openForWork(IndexTable::bvFN)) return nullptr;
  return bvFN_.getPath(entry, buffer, size);
}

int IndexDatabase::fileEntryCount() {
  if (!openForWork(IndexTable::bvFN)) return 0;
  return bvFN_.count();
}

void IndexDatabase::getWordCallback(HashMatchFn* match, void** data) {
  // Its match function needs only the table's header: read on first use,
  // the table is not read whole for it.
  if (!bvWord_.isOpen() && isOpen())
    openTable(IndexTable::bvWord, loadTables_ && !tablesOnFirstUse_, kOnDemandKeyLength);
  if (match) *match = bvWord_.matchFn();
  if (data) *data = bvWord_.matchData();
}

void IndexDatabase::setWordCallback(HashMatchFn match, void* data) {
  wordMatch_ = match;
  wordMatchData_ = data;
  bvWord_.setMatch(match, data);
}
