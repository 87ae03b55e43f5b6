// IndexDatabase: one open index file: its descriptor, a copy of its header,
// its nine tables and their positions, and the state words that the threads
// using it share.
//
// File layout (little-endian): u32 header length (204), the IndexHeader,
// nine u64 table positions at offset 208, then the nine tables back to back
// from offset 280 in table order; the last runs to the end of the file.
// Everything read from a file is checked before use: index files of
// external sources come from removable media, and a damaged or foreign file
// is refused with a clear error (lastError()).
//
// Sharing: an index file is held by one IndexDatabase at a time (an
// exclusive flock; a second opener fails). Threads that share one database
// (the local index: main thread, search thread, index thread) hold
// readLock() while they read it and writeLock() while they change it
// (indexing, table growth, close, reopen). The operations themselves take no
// lock, so that one lock can span a sequence of them; a database used by a
// single thread needs none. The state flags are atomic. Cursors and
// collectors belong to each call, never to the database.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "index/store/bvlist.h"
#include "index/store/capacity_plan.h"
#include "index/store/hash_index.h"
#include "index/store/index_header.h"
#include "index/store/posting_list.h"
#include "index/store/rollback_journal.h"
#include "index/store/string_table.h"
#include "index/text/text_line_source.h"
#include "wlib/int64value.h"

// The tables of an index file, in file order.
enum class IndexTable { bvInd, bvIndUpd, bvFNind, bvFN, bvWL, bvWord, bvWordUpd, bvHead, bvArr };
inline constexpr int kIndexTableCount = 9;
const char* indexTableName(IndexTable table);

// What a new index file records about its origin. The caller takes the
// volume values of the indexed root from the volume layer (the root folder
// time is the FILETIME as it is to be stored) and a new GUID, in its 16-byte
// Windows form.
struct IndexOrigin {
  std::string description;
  std::array<uint8_t, 16> guid{};
  uint32_t volumeSerial = 0;
  std::string volumeLabel;
  uint64_t rootFolderTime = 0;
};

// Where the diagnostics of an index go: "integrity.txt" into `tempFolder`
// and "dupFNindTable.txt" into `traceFolder`; both are written only when a
// trace folder is set.
struct IndexTraceFolders {
  std::string tempFolder;
  std::string traceFolder;
};

// Called once per text line while a file is added.
using IndexProgressFn = void (*)(void* data);

// The memory budget for loading tables: the given percentage of physical
// memory (the MaxMemoryPercentageToUse setting).
uint64_t getMaxMemToUse(int percentage);

class IndexDatabase {
 public:
  static constexpr uint32_t kHeaderLength = 204;
  static constexpr uint32_t kFirstTablePosition = 4 + kHeaderLength + 8 * kIndexTableCount;  // 280
  // The key length of tables opened on demand.
  static constexpr int kOnDemandKeyLength = 30000;

  IndexDatabase() = default;
  // A closed database, which then opens `path` read-only (header only).
  explicit IndexDatabase(const std::string& path);
  IndexDatabase(const IndexDatabase&) = delete;
  IndexDatabase& operator=(const IndexDatabase&) = delete;
  ~IndexDatabase();

  // Creates a new index file (an existing one is replaced) with tables for
  // T token slots, W words, F files, N bytes of file-name text and P bytes
  // of postings; the word hash gets `wordSlots` slots when given, W
  // otherwise. On any failure the partial file is deleted and false
  // returned, with the reason in `error`.
  static bool create(const std::string& path, const IndexOrigin& origin, Int64Value tokenSlots, Int64Value words,
                     uint32_t files, uint32_t nameBytes, uint32_t postingBytes, std::string* error = nullptr,
                     uint64_t wordSlots = 0);

  // Opens an index file for reading, or reading and writing, without
  // sharing; -1 (with `error`) when it cannot be opened or is held by
  // another opener.
  static int openIndexFile(const std::string& path, bool readOnly, std::string* error = nullptr);

  static uint32_t headerLength() { return kHeaderLength; }
  static FilePos tablePositionOffset(int table) { return FilePos::fromU64(4 + kHeaderLength + 8 * uint64_t(table)); }
  static bool writeTablePositions(int fd, const std::array<FilePos, kIndexTableCount>& positions);

  // Opens the file and reads its header and positions; no table is opened.
  // False when this database is already open. A journal left beside the
  // file by an update that did not finish is applied first (the file is
  // again as its last commit left it); one that cannot be applied makes the
  // file count as damaged.
  bool openFile(const std::string& path, bool readOnly);
  // Adopts an open descriptor and reads header and positions; on failure
  // the descriptor is closed.
  bool readHeader(int fd);
  // openFile, then all nine tables loaded into memory. A damaged table
  // closes the file again and fails.
  bool open(const std::string& path, bool readOnly, HashMatchFn indMatch, HashMatchFn wordMatch, void* matchData,
            int keyLength, bool loadTables);
  // Adopts an open descriptor and opens the tables, loading them in file
  // order while they fit `budget` bytes; the rest are worked on disk.
  bool openWithMemoryBudget(int fd, bool readOnly, HashMatchFn indMatch, HashMatchFn wordMatch, void* matchData,
                            int keyLength, uint64_t budget);
  // Opens one table if it is not open (for operations that need it), with
  // the database's match functions; loaded when `load` is set.
  bool openTable(IndexTable table, bool load, int keyLength = kOnDemandKeyLength);

  // A memory budget for the tables of this database, in bytes (none by
  // default); it stays set when the database is closed and opened again.
  // Under a budget, open() loads the tables that filling an index works in
  // most while they fit, in this order: bvWord, bvHead, bvArr, bvFNind,
  // bvFN, bvWL (then the tables a fill leaves alone); the others are worked
  // on disk, and a table opened later for an operation is loaded only when
  // it fits. Reordering or rebuilding a whole table (sorting the word list,
  // rebuilding a hash table, growing a string table) still loads that
  // table, once the others it does not need are written back.
  void setMemoryBudget(uint64_t bytes) { memoryBudget_ = bytes; }
  // Changes the file in place only undoably (see RollbackJournal): what a
  // write overwrites is kept until the next commit, which flush(), close()
  // and unloadTables() make once all their writes succeeded. The caller
  // commits only where the tables hold a whole state (every file with all
  // its words). Set before the database is opened for writing; it stays
  // set when it is closed and opened again.
  void setJournaled(bool journaled) { journaled_ = journaled; }
  // Opening with tables loaded then reads and checks only each table's
  // header: a table is read whole when an operation first needs it in
  // memory, and a search reads the word hash, the word heads and the
  // postings from the file where they lie (openQueryTables). Set before the
  // database is opened; it stays set when it is closed and opened again.
  void setTablesOnFirstUse(bool onFirstUse) { tablesOnFirstUse_ = onFirstUse; }
  bool tablesOnFirstUse() const { return tablesOnFirstUse_; }
  bool isJournaled() const { return journaled_; }
  uint64_t memoryBudget() const { return memoryBudget_; }
  // The bytes the tables of this database hold in memory.
  uint64_t bytesInMemory();
  // Writes every table held in memory back and works it on disk from then
  // on; false when a write failed (that table stays in memory).
  bool unloadTables();
  // Which tables are held in memory now.
  std::array<bool, kIndexTableCount> tablesInMemory();
  // Closes the tables held in memory now but not in `before` that hold no
  // change, to be opened again when next needed (a pass of the refresh or
  // of an update lets go so of what it read whole).
  void releaseTablesLoadedSince(const std::array<bool, kIndexTableCount>& before);

  bool isOpen() const { return fd_ >= 0; }
  // Damage met while the index was worked (a word's list that does not hold
  // what its head tells): reported when met, and counted by checkIntegrity
  // from then on, so that the index is set aside and built again.
  bool isDamaged() const { return damaged_.load(); }
  // Writes every table back (the word list sorted) and closes the file;
  // false when a write failed. With `compact` (after a full build) the
  // spare room is given back first: the word list keeps 10 spare entries
  // and 100 spare bytes, an oversized word hash is rebuilt at 5/4 of the
  // word count, every posting block is cut to its content and the heaps
  // keep 100 free bytes.
  bool close(bool compact = false);
  // Writes every table back and commits, as close() does, and opens the
  // file again at its path as it was opened (match functions, key length,
  // memory budget), for reading only or for writing. Opened for reading, it
  // writes nothing and keeps no journal from then on, so that its users can
  // go on reading it after a new file was put in its place. False when the
  // write-back or the open failed; the database is then closed.
  bool reopen(bool readOnly);
  // Writes the dirty images of bvFNind, bvFN, bvWL, bvWord, bvHead and
  // bvArr back (and commits them); all stay open.
  bool flush();
  // Drops every table without writing (undoing what was written since the
  // last commit) and closes the file.
  void abandon();

  // The size of each table's place in the file and their positions; returns
  // the file size (0 when closed).
  uint64_t sectionSizes(std::array<uint64_t, kIndexTableCount>* sizes,
                        std::array<FilePos, kIndexTableCount>* positions) const;
  FilePos tablePosition(IndexTable table) const { return positions_[static_cast<int>(table)]; }

  const IndexHeader& header() const { return header_; }
  bool tokenIndexEnabled() const { return header_.tokenIndex != 0; }
  const std::string& path() const { return path_; }
  bool isReadOnly() const { return readOnly_; }
  int fileDescriptor() const { return fd_; }
  const std::string& lastError() const { return lastError_; }

  // The file-name table, opened loaded on demand.
  char* getFilePath(int entry, char* buffer, size_t size);
  int fileEntryCount();

  // --- Words and posting lists ---
  // Like every operation here these take no lock. Those that add or grow
  // change the database, and so does opening a table on demand (which any
  // of them may do): on a shared database they need writeLock(); look-ups
  // need only readLock() once the tables they use are open.
  // Folds the line in place and enters each of its words with the file id;
  // false when a table had no room (roomNeed() tells what was missing) or
  // the id cannot be stored. The words entered before stay.
  bool addWords(int fileId, char* line);
  // The word's bvWL entry, -1 when bvWL is full.
  int addWordText(const char* word);
  // A new word head with an empty block of PostingHeap::kNewBlockSize
  // bytes; its id, 0 when a heap has no room.
  uint32_t newWordHead(uint32_t crc);
  // Adds the file id to the word's list, growing its block when needed;
  // false when the block cannot grow or the id cannot be stored.
  bool appendPosting(uint32_t wordId, int32_t fileId);
  // Adds to `tally` what the words of a folded line need to be entered for
  // the file: a new word an entry, its text, a slot, a head and a first
  // posting block; a known word whose block is full a larger block.
  void tallyWordNeed(int fileId, char* foldedLine, WordNeedTally& tally);
  // Raises roomNeed() to what a tally counted.
  void needRoomFor(const WordNeedTally& tally);
  int lookupInd(HashKey& key, int mode);
  // The id of a (folded) word, 0 when the index has none. This look-up
  // accepts a slot by the word head's CRC alone and collects nothing.
  uint32_t findWord(const char* word);
  // The file ids of a word's list, read through a cursor of this call.
  bool readPostings(uint32_t wordId, std::vector<int32_t>* ids);

  // --- Files ---
  // Registers a file or folder line ("path TAB time SP size"; a folder's
  // path ends with '/') under `storedName` and indexes the words of its name
  // and its text: the lines that follow in `wordFile` up to "<>", or else
  // the text `openText` gives for the path (by default the text front of
  // the text handlers). False when a table had no room;
  // the word file is then set back to this file's first line.
  bool addFile(IndexProgressFn progress, void* progressData, int filesDone, const char* fileLine,
               const char* storedName, Int64Value* textSize, FILE* wordFile,
               const TextSourceOpener& openText = {});
  // The short form: `path` is the file line and the stored name.
  bool addFile(IndexProgressFn progress, void* progressData, int filesDone, const char* path) {
    return addFile(progress, progressData, filesDone, path, path, nullptr, nullptr);
  }
  int addFileNameEntry(int parent, const char* component);
  int lookupFileName(HashKey& key, int mode);
  // Flags a file's entry as deleted; folder entries are never deleted, as
  // the paths below them are built from them.
  void deleteFile(const char* path);
  void deleteFileEntry(int entry);
  // A file's entry deleted so that it can be put back as it was: what an
  // update keeps while it adds the file's new text, for when it does not
  // fit (restoreFile). No entry (-1) when the path had no live file entry.
  struct RemovedFile {
    int entry = -1;
    std::array<uint8_t, 2> bytes{};
  };
  RemovedFile removeFile(const char* path);
  void restoreFile(const RemovedFile& removed);
  // The file id of a stored path (cut at its TAB), -1 when none is live.
  int findFile(const char* path);

  // --- Capacity, expansion and consolidation ---
  // Writes an enlarged copy of the index into the new file `workPath` when
  // some table is short of room (by the fill rules and by roomNeed());
  // false, with no file written, when nothing is short or the copy fails.
  bool ensureCapacity(const std::string& workPath, const IndexTraceFolders& folders = {},
                      uint64_t memoryBudget = UINT64_MAX);
  // Enlarges a journaled index where it lies, by the same rules: the tables
  // behind the first that grows move up in the file, each grown table gains
  // zeros, and the tables are grown as in the copy; the tables that neither
  // grew nor moved stay as they are held (in memory or on disk). The growth
  // is committed at its end: a failure (Failed) or a kill before then leaves
  // the file as the commit before it, which the database's caller must then
  // take up again (abandon and open it). Needs the disk room of
  // enlargementDiskNeed, far less than a copy of the file.
  enum class InPlaceGrowth { Grown, NothingGrown, Failed };
  InPlaceGrowth growInPlace(const IndexTraceFolders& folders = {});
  // The free disk space the next enlargement needs at least (by the fill
  // rules and roomNeed()): in place, the growth and the journal of what it
  // overwrites; otherwise the enlarged copy written beside the file. 0 when
  // nothing is short.
  uint64_t enlargementDiskNeed();
  bool expandTables(int targetFd, const std::array<uint64_t, kIndexTableCount>& newSizes);
  bool relocateTables(const std::array<uint64_t, kIndexTableCount>& newSizes);
  bool moveSection(uint64_t from, uint64_t to, uint64_t count);
  void copyWords(HashIndex& target);
  void rebuildFileNameHash(HashIndex& target, const std::string& traceFolder = {});
  const RoomNeed& roomNeed() const { return roomNeed_; }
  void clearRoomNeed() { roomNeed_ = RoomNeed(); }

  // What the file takes now, what a compacting close would leave of it, and
  // what the first enlargement of that compacted file would add (by the
  // fill rules). All 0 when the tables cannot be read. With tables read on
  // first use, the tables it loaded are let go again.
  struct SizeEstimate {
    uint64_t fileSize = 0;
    uint64_t compactedSize = 0;
    uint64_t firstGrowth = 0;
  };
  SizeEstimate estimateCompactedSize();
  // Writes a compacted copy of the index (as the compacting close after a
  // full build leaves it) into the new file `workPath`, table by table, so
  // that the disk holds no more than the compacted index beside this one
  // (estimateCompactedSize's compactedSize); false, with no file left, when
  // it cannot be written. The database itself is flushed, not changed. The
  // heads and lists being packed are held in memory while they fit
  // `memoryBudget`.
  bool writeCompactedCopy(const std::string& workPath, uint64_t memoryBudget = UINT64_MAX);

  // --- Statistics and integrity ---
  std::string statistics(const char* path = nullptr);
  // The check changes nothing in the database: a table it reads whole that
  // the database does not hold in memory is read into a copy of the
  // check's own, let go when it ends. So it needs only readLock() on a
  // shared database, and searches read the index while it runs.
  // 1: a heap's free list is corrupt or a word head cannot be what it
  // tells; 2: the word hash, the word list or the file names cannot be
  // opened, or the word hash holds a value out of range; 4: damage was met
  // while the index was worked (isDamaged); their sum, 0 when sound.
  // `stopped` is asked between two steps (a table read and checked): when
  // it says so the check ends there with kIntegrityCheckStopped, having
  // changed nothing.
  static constexpr int kIntegrityCheckStopped = -1;
  int checkIntegrity(FILE* report, int level = 3, const std::function<bool()>& stopped = {});
  // Whether a word head cannot be what it tells (the heaps opened as
  // operations open them).
  bool checkWordHeads(FILE* report);
  void fileNameStats(uint32_t* capacity, uint32_t* count, double* percentUsed, Int64Value* tableSize);
  void wordListStats(uint32_t* capacity, uint32_t* count, double* percentUsed, Int64Value* tableSize);

  // --- The tables a search reads ---
  // Like the word look-ups these take no lock: the search thread holds
  // readLock() from prepareQuery to the end of evaluateQuery (index/query/).
  // The tables are opened on first use, which changes the database;
  // openQueryTables opens them all at once (the word and file-name lists
  // loaded; the word hash, word heads and postings, when they are not open
  // yet, read from the file where they lie), so that on a shared database it is done once under writeLock()
  // and the queries after it only read.
  bool openQueryTables();
  // The tables a search reads are all open, as openQueryTables leaves them.
  bool queryTablesOpen() const;
  // The read lock a search holds from prepareQuery to the end of
  // evaluateQuery, with the tables it reads open: they are opened under the
  // write lock, which is let go for the read lock. An index reopened in
  // between (compacted, enlarged by a copy, set aside) has closed them again,
  // and the look-ups would open them under the shared lock, each loaded
  // whole: they are opened again first. `opened` tells whether
  // openQueryTables succeeded (false: the index is closed, or a table cannot
  // be read). A cancelled search gets its lock at once. Tables open
  // already are not opened again: the read lock alone is taken. `betweenLocks` runs
  // each time the write lock has been let go (tests reopen the index there).
  std::shared_lock<std::shared_mutex> lockForQuery(bool* opened, const std::function<void()>& betweenLocks = {});
  // The word at a position of bvWL copied into the buffer; null past the end.
  char* getWord(int position, char* buffer, size_t size);

  void getWordCallback(HashMatchFn* match, void** data);
  void setWordCallback(HashMatchFn match, void* data);

  // The tables.
  HashIndex& bvInd() { return bvInd_; }
  HashIndex& bvIndUpd() { return bvIndUpd_; }
  HashIndex& bvFNind() { return bvFNind_; }
  StringTable& bvFN() { return bvFN_; }
  StringTable& bvWL() { return bvWL_; }
  HashIndex& bvWord() { return bvWord_; }
  HashIndex& bvWordUpd() { return bvWordUpd_; }
  BVlist& bvHead() { return bvHead_; }
  BVlist& bvArr() { return bvArr_; }

  // Shared state of the threads that use the database.
  std::shared_lock<std::shared_mutex> readLock() const { return std::shared_lock(mutex_); }
  std::unique_lock<std::shared_mutex> writeLock() const { return std::unique_lock(mutex_); }
  bool isCancelled() const { return cancelled_.load(); }
  void setCancelled(bool cancelled) { cancelled_.store(cancelled); }
  bool isSearching() const { return searching_.load() != 0; }
  void setSearching(bool searching) { searching_.store(searching ? 1 : 0); }
  bool isBusy() const { return busy_.load(); }
  void setBusy(bool busy) { busy_.store(busy); }
  bool isWaitingForIdle() const { return waitingForIdle_.load(); }
  void setWaitingForIdle(bool waiting) { waitingForIdle_.store(waiting); }
  bool loadTables() const { return loadTables_; }
  void setFilesInList(int files) { filesInList_.store(files); }
  int filesInList() const { return filesInList_.load(); }
  void setFilesDone(int files) { filesDone_.store(files); }
  int filesDone() const { return filesDone_.load(); }
  // An index being built, and compacted when it is closed, lays out its
  // posting blocks for that compaction: a full block grows by 7/4 whatever
  // the build's progress, and the block it leaves waits for the next list
  // that grows to its size (SpareBlocks) instead of going to the heap's free
  // list. Most words of a build get one or two ids (a new word's block holds
  // a few): the heap stays near the size of its content. The lists hold the
  // same ids either way.
  void setFilling(bool filling) {
    filling_ = filling;
    spareBlocks_.clear();
  }
  bool isFilling() const { return filling_; }
  // The index of an external source: its paths are relative to the mount
  // point of its medium. Set by whoever opens it for a search.
  void setExternal(bool external) { external_ = external; }
  bool isExternal() const { return external_; }

 private:
  bool fail(int line, std::string text);
  // Fails as fail() does, noting the damage (isDamaged).
  bool damaged(int line, const std::string& what);
  PostingHeap postingHeap() { return PostingHeap(bvArr_, filling_ ? &spareBlocks_ : nullptr); }
  // Calls f with the table object.
  template <typename F>
  decltype(auto) withTable(IndexTable table, F&& f);
  // Opens a table loaded into memory, reopening it when it is open on disk.
  bool openLoaded(IndexTable table, int keyLength = kOnDemandKeyLength);
  // Opens a table an operation works in: loaded, or under a memory budget
  // where it is, and when it is not open yet loaded only if it fits.
  bool openForWork(IndexTable table);
  bool fitsBudget(uint64_t bytes);
  // Writes a table held in memory back and works it on disk from then on.
  bool unloadTable(IndexTable table);
  void makeRoom(uint64_t bytes);
  bool openWordTables();
  uint32_t findWordHashed(uint32_t crc);
  bool addFileText(IndexProgressFn progress, void* progressData, int fileId, const char* path, uint64_t size,
                   Int64Value* textSize, FILE* wordFile, const TextSourceOpener& openText);
  // What the file needs from its name on, as measureRestOfFile counts it.
  void measureFile(int fileId, std::string_view name, const char* path, uint64_t size, FILE* wordFile,
                   const TextSourceOpener& openText);
  void measureRestOfFile(int fileId, std::vector<char>& buffer, FILE* wordFile, TextLineSource* source);
  int registerFileName(const char* storedName);
  bool addNameWords(int fileId, std::string_view name, Int64Value* textSize);
  void traceReport(const IndexTraceFolders& folders, const char* title);
  // An enlargement's plan: the growth of each table by the fill rules and
  // roomNeed(), the tables' sizes now and after it, and the slot counts of
  // the two hash tables before it.
  struct GrowthPlan {
    CapacityGrowth growth;
    std::array<uint64_t, kIndexTableCount> sizes{}, newSizes{};
    uint64_t wordSlots = 0, nameSlots = 0;
  };
  // False when nothing is short or a table would outgrow its format (then
  // with an error).
  bool planCapacity(GrowthPlan* plan);
  // Grows the tables of this database, laid out with the new sizes, by the
  // plan. The string tables it loads are closed after, or with `keepLoaded`
  // stay loaded, to be written back with the rest.
  bool growTables(const GrowthPlan& plan, const std::string& traceFolder, bool keepLoaded);
  // A new file at `workPath` holding a copy of the index with tables of
  // `sizes` (expandTables); its descriptor, or -1 with no file left.
  int copyIntoNewFile(const std::string& workPath, const std::array<uint64_t, kIndexTableCount>& sizes);
  // Compacts a word list held in memory as a compacting close does: 10
  // spare entries and up to 100 spare text bytes, within `placeSize` (the
  // size of its place in the file). False when it has no more spare
  // entries than that, and stays as it is.
  static bool compactWordList(StringTable& list, uint64_t placeSize);
  // Writes at `base` of `fd` a posting heap holding exactly the lists of
  // `heads` (read from `from`), for a compacting close.
  static bool writePackedPostings(int fd, uint64_t base, BVlist& heads, BVlist& from, uint64_t* end);
  FilePos sectionEnd(int table) const;
  bool openTableAt(int table, bool load, int keyLength);
  // For the checks and estimates that read whole tables: with tables read on
  // first use, the clean tables they loaded are let go again when it goes.
  class LoadedTablesRelease {
   public:
    explicit LoadedTablesRelease(IndexDatabase& db) : db_(db), before_(db.tablesInMemory()) {}
    ~LoadedTablesRelease() {
      if (db_.tablesOnFirstUse_) db_.releaseTablesLoadedSince(before_);
    }
    LoadedTablesRelease(const LoadedTablesRelease&) = delete;
    LoadedTablesRelease& operator=(const LoadedTablesRelease&) = delete;

   private:
    IndexDatabase& db_;
    std::array<bool, kIndexTableCount> before_;
  };
  // For the estimates made from the tables' headers: the tables they opened
  // (on disk) are closed again when it goes, as they were not open before.
  class TablesOpenedRelease {
   public:
    explicit TablesOpenedRelease(IndexDatabase& db) : db_(db), before_(db.tablesOpen()) {}
    ~TablesOpenedRelease() { db_.closeTablesOpenedSince(before_); }
    TablesOpenedRelease(const TablesOpenedRelease&) = delete;
    TablesOpenedRelease& operator=(const TablesOpenedRelease&) = delete;

   private:
    IndexDatabase& db_;
    std::array<bool, kIndexTableCount> before_;
  };
  // Which tables are open now (on disk or in memory), and closing those
  // open now but not in `before` that hold no change.
  std::array<bool, kIndexTableCount> tablesOpen();
  void closeTablesOpenedSince(const std::array<bool, kIndexTableCount>& before);
  // Makes what was written the file's committed state; true without a journal.
  bool commit();
  void closeFile();

  HashIndex bvInd_, bvIndUpd_, bvFNind_;
  StringTable bvFN_, bvWL_;
  HashIndex bvWord_, bvWordUpd_;
  BVlist bvHead_, bvArr_;
  IndexHeader header_;
  int fd_ = -1;
  std::string path_;
  bool readOnly_ = false;
  std::array<FilePos, kIndexTableCount> positions_{};
  uint64_t fileSize_ = 0;
  HashMatchFn indMatch_ = nullptr;
  HashMatchFn wordMatch_ = nullptr;
  void* matchData_ = nullptr;
  void* wordMatchData_ = nullptr;
  bool loadTables_ = false;
  int keyLength_ = kOnDemandKeyLength;
  uint64_t memoryBudget_ = UINT64_MAX;
  bool journaled_ = false;
  bool tablesOnFirstUse_ = false;
  std::unique_ptr<RollbackJournal> journal_;
  bool filling_ = false;
  SpareBlocks spareBlocks_;  // of bvArr as it is open now
  bool wordsChanged_ = false;
  RoomNeed roomNeed_;
  std::string lastError_;

  mutable std::shared_mutex mutex_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> damaged_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<int> searching_{0};
  std::atomic<bool> busy_{false};
  std::atomic<bool> waitingForIdle_{false};
  std::atomic<int> filesInList_{0};
  std::atomic<int> filesDone_{0};
  bool external_ = false;
};

template <typename F>
decltype(auto) IndexDatabase::withTable(IndexTable table, F&& f) {
  switch (table) {
    case IndexTable::bvInd: return f(bvInd_);
    case IndexTable::bvIndUpd: return f(bvIndUpd_);
    case IndexTable::bvFNind: return f(bvFNind_);
    case IndexTable::bvFN: return f(bvFN_);
    case IndexTable::bvWL: return f(bvWL_);
    case IndexTable::bvWord: return f(bvWord_);
    case IndexTable::bvWordUpd: return f(bvWordUpd_);
    case IndexTable::bvHead: return f(bvHead_);
    case IndexTable::bvArr: break;
  }
  return f(bvArr_);
}
