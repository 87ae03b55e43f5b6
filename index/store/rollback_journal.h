// The rollback journal of an index file that is changed in place (the local
// index under live updates): before a byte of the file is overwritten or
// cut off for the first time since the last commit, the page that holds it
// is saved in the journal beside the file (".bvj" for ".bvt") and the
// journal flushed to the device. A commit flushes the file and removes the
// journal. An open that finds a journal puts the saved pages back and the
// file's length as it was, so that the file is again what it was at the
// last commit, whatever moment a kill, a crash or a power cut interrupted.
//
// The file's format is not touched: an index without a journal is read as
// before. Only pages that really change are written (a table image written
// back whole leaves its unchanged pages alone) and saved.
//
// Journal layout, little-endian:
//   header (56 bytes): "BVJOURN1", u64 the file's length at the start,
//     16 bytes the file's GUID (its header's), u64 device, u64 inode of the
//     file, u32 CRC-32 of the bytes before it, u32 0
//   then records: u64 position, u32 length, u32 CRC-32 of position, length
//     and the bytes, then the saved bytes; a page of zeros (room an
//     enlargement added) has the top bit of its length set and no bytes.
//     A page whose bytes were copied up in the file before it was
//     overwritten (a table moved up: see copied()) has the next bit set
//     and, as its bytes, the u64 position of that copy: the copy is
//     flushed to the device before the record is written and kept as it is
//     until the commit, or, before it changes, the page is saved whole in a
//     later record and this one made void (the third bit set).
// A record cut short or with a wrong CRC ends the journal: its pages were
// never overwritten, as the journal is flushed before the file is written.
// Recovery puts the pages back from the last record to the first; before a
// page that a copy record read from is put back, what was put back so far
// is flushed and cut off the journal, so that a recovery cut short and run
// again never reads a copy that it already overwrote.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "index/store/file_bytes.h"

class RollbackJournal final : public filebytes::WriteJournal {
 public:
  static constexpr uint64_t kPageSize = 4096;

  // Where the journal of an index file lies.
  static std::string pathFor(const std::string& indexPath);

  enum class Recovery {
    None,        // no journal: the file is as it was committed
    RolledBack,  // an unfinished change was undone
    Failed,      // an unfinished change could not be undone: the file is damaged
  };
  // Run at the open of an index file, with `fd` open for reading and writing
  // and held exclusively. A journal left by an unfinished change is applied
  // and removed; one that belongs to another file (the index was replaced
  // since) is removed. `error` tells why it failed.
  static Recovery recover(int fd, const std::string& indexPath, std::string* error);
  // For a file that cannot be written, held exclusively: the rollback of a
  // journal left by an unfinished change is made in `overlay` instead of
  // the file (RolledBack), through which reads see the file as the rollback
  // would leave it. The file and the journal stay as they are, for an open
  // that can write to roll back. None when there is no journal, or a void
  // one (left for a writer to remove).
  static Recovery readBack(int fd, const std::string& indexPath, filebytes::ReadOverlay* overlay,
                           std::string* error);

  // Journals the changes of `fd`, the open index file at `indexPath`, from
  // now on (attached to the descriptor through filebytes).
  RollbackJournal(int fd, std::string indexPath);
  ~RollbackJournal() override;
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Makes the changes since the last commit the file's state: flushes the
  // file and removes the journal. False (the journal kept) on a failure.
  bool commit();
  // Undoes the changes since the last commit at once (the file is being
  // dropped unwritten); false when that failed (the journal is kept for
  // the next open).
  bool rollBack();
  bool hasChanges() const { return journalFd_ >= 0; }
  const std::string& lastError() const { return error_; }

  bool write(uint64_t pos, const void* data, size_t n) override;
  bool writeRuns(uint64_t pos, const uint8_t* data, std::span<const filebytes::Run> runs) override;
  bool resize(uint64_t size) override;
  // The file's flushes wait for the commit, which makes all of them at once.
  bool sync() override;
  void copied(uint64_t from, uint64_t n, uint64_t to) override;

 private:
  bool begin();
  // `known` holds the file's bytes from `knownAt` on, `knownBytes` of them
  // (read by the caller just before): a page that lies inside is taken from
  // there instead of being read again.
  bool savePage(uint64_t page, const uint8_t* known = nullptr, uint64_t knownAt = 0, size_t knownBytes = 0);
  // Writes the gathered records to the journal; flushRecords also flushes it.
  bool writeRecords();
  bool flushRecords();
  bool fail(std::string text);
  // Before the bytes [from, to) of the file change: every page saved as a
  // pointer into them is saved whole (and its pointer record made void),
  // and no page is pointed there any more.
  bool keepCopiesOf(uint64_t from, uint64_t to);

  // Bytes copied up in the file: those of [from, from + n) stand at `to`.
  struct Copy {
    uint64_t from, n, to;
  };
  // A page saved as a pointer to a copy: where its record lies in the
  // journal, the page's position and length.
  struct Pointer {
    uint64_t record, page;
    uint32_t length;
  };

  int fd_;
  std::string indexPath_;
  std::string path_;
  int journalFd_ = -1;
  uint64_t journalEnd_ = 0;
  uint64_t startSize_ = 0;
  std::unordered_set<uint64_t> saved_;  // pages saved since the last commit
  std::vector<uint8_t> records_;        // saved pages not yet written to the journal
  std::vector<uint8_t> compared_;       // the file's bytes a write compares with (until the commit)
  std::vector<Copy> copies_;            // copies still as they were made (until the commit)
  std::map<uint64_t, Pointer> pointers_;  // by the position of the copy they point to
  bool unsynced_ = false;
  std::string error_;
};
