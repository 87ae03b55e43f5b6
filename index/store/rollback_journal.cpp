#include "index/store/rollback_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "index/store/index_error.h"
#include "platform/descriptor.h"
#include "platform/files.h"
#include "wlib/crc32.h"

namespace {

constexpr char kMagic[8] = {'B', 'V', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr size_t kHeaderSize = 56;
constexpr size_t kRecordHeaderSize = 16;
// Where the file keeps its GUID: behind the length field, 12 bytes into
// the header.
constexpr uint64_t kGuidOffset = 16;
constexpr size_t kGuidSize = 16;
// How much of a long write is compared at a time, and how many saved bytes
// are gathered before they go to the journal.
constexpr uint64_t kChunk = 1 << 20;
constexpr size_t kRecordBatch = 1 << 20;
// The length of a record of a page of zeros (the room an enlargement gave a
// table, say) carries this bit and no bytes follow.
constexpr uint32_t kZeroPage = 0x80000000u;
// The length of a record of a page that was copied up before it changed
// carries this bit; the u64 position of the copy follows. A record made
// void (the page saved whole in a later one) carries the next bit too.
constexpr uint32_t kCopiedPage = 0x40000000u;
constexpr uint32_t kVoidRecord = 0x20000000u;
constexpr uint32_t kLengthBits = 0x1FFFFFFFu;
constexpr size_t kCopyPositionSize = 8;

uint32_t checksum(uint32_t crc, const uint8_t* bytes, size_t n) { return Crc32Update(crc, bytes, n); }

using platform::Descriptor;

// The journal is gone, also from the folder's entries on the device.
void removeJournal(const std::string& path) {
  ::unlink(path.c_str());
  platform::syncFolderOf(path);
}

struct SavedPage {
  enum Kind { Bytes, Zeros, Copied } kind;
  uint64_t at;  // where its bytes lie in the journal
  uint64_t position;
  uint32_t length;
  uint64_t copyAt;     // where a copied page's bytes lie in the file
  uint64_t recordEnd;  // where the next record begins in the journal
};

// The header and CRC of a record whose bytes (`stored` of them) follow it.
void sealRecord(uint8_t* record, uint64_t position, uint32_t field, size_t stored) {
  filebytes::storeU64(record, position);
  filebytes::storeU32(record + 8, field);
  const uint32_t crc = checksum(0xFFFFFFFF, record, 12);
  filebytes::storeU32(record + 12, checksum(crc, record + kRecordHeaderSize, stored));
}

}  // namespace

std::string RollbackJournal::pathFor(const std::string& indexPath) {
  constexpr std::string_view kIndexExtension = ".bvt";
  if (indexPath.size() > kIndexExtension.size() && indexPath.ends_with(kIndexExtension))
    return indexPath.substr(0, indexPath.size() - kIndexExtension.size()) + ".bvj";
  return indexPath + ".bvj";
}

namespace {

// What a journal left beside a file holds: whether it undoes anything, the
// file's length at its start and the pages it saved.
struct LeftJournal {
  RollbackJournal::Recovery state = RollbackJournal::Recovery::None;
  // The journal is void (it never got past its start, or it belongs to a
  // file that replaced the one it was written for): removed when it can be.
  bool isVoid = false;
  uint64_t startSize = 0;
  std::vector<SavedPage> pages;
};

LeftJournal readLeftJournal(int fd, const Descriptor& journal, const std::string& path, std::string* error) {
  LeftJournal left;
  const auto failed = [&](const std::string& why) {
    if (error) *error = why;
    left.state = RollbackJournal::Recovery::Failed;
    return left;
  };
  uint8_t header[kHeaderSize];
  if (filebytes::readUpTo(journal.get(), 0, header, sizeof header) != sizeof header ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
      filebytes::loadU32(header + 48) != checksum(0xFFFFFFFF, header, 48)) {
    // The journal never got past its start: nothing of the file was changed.
    left.isVoid = true;
    return left;
  }
  uint8_t guid[kGuidSize] = {};
  filebytes::readAt(fd, kGuidOffset, guid, sizeof guid);
  if (std::memcmp(guid, header + 16, kGuidSize) != 0) {
    // The journal of an index that was replaced since (a new build).
    left.isVoid = true;
    return left;
  }
  struct stat file {};
  if (::fstat(fd, &file) != 0 || filebytes::loadU64(header + 32) != static_cast<uint64_t>(file.st_dev) ||
      filebytes::loadU64(header + 40) != static_cast<uint64_t>(file.st_ino))
    return failed("an update did not finish, and its journal " + path + " was written for another copy of the file");

  std::vector<uint8_t> bytes(RollbackJournal::kPageSize);
  for (uint64_t at = kHeaderSize;;) {
    uint8_t record[kRecordHeaderSize];
    if (filebytes::readUpTo(journal.get(), at, record, sizeof record) != sizeof record) break;
    const uint64_t position = filebytes::loadU64(record);
    const uint32_t field = filebytes::loadU32(record + 8);
    const uint32_t length = field & kLengthBits;
    const SavedPage::Kind kind = field & kZeroPage     ? SavedPage::Zeros
                                 : field & kCopiedPage ? SavedPage::Copied
                                                       : SavedPage::Bytes;
    const uint32_t stored = kind == SavedPage::Zeros ? 0 : kind == SavedPage::Copied ? kCopyPositionSize : length;
    if (length == 0 || length > RollbackJournal::kPageSize ||
        filebytes::readUpTo(journal.get(), at + sizeof record, bytes.data(), stored) != stored)
      break;
    const uint32_t crc = checksum(0xFFFFFFFF, record, 12);
    if (filebytes::loadU32(record + 12) != checksum(crc, bytes.data(), stored)) break;
    const uint64_t end = at + sizeof record + stored;
    if (!(field & kVoidRecord))
      left.pages.push_back({kind, at + sizeof record, position, length,
                            kind == SavedPage::Copied ? filebytes::loadU64(bytes.data()) : 0, end});
    at = end;
  }
  left.startSize = filebytes::loadU64(header + 8);
  left.state = RollbackJournal::Recovery::RolledBack;
  return left;
}

}  // namespace

RollbackJournal::Recovery RollbackJournal::recover(int fd, const std::string& indexPath, std::string* error) {
  const std::string path = pathFor(indexPath);
  const auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return Recovery::Failed;
  };
  const Descriptor journal(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (journal.get() < 0) {
    if (errno == ENOENT) return Recovery::None;
    return failed("its journal " + path + " cannot be read: " + platform::errnoText(errno));
  }
  const LeftJournal left = readLeftJournal(fd, journal, path, error);
  if (left.isVoid) removeJournal(path);
  if (left.state != Recovery::RolledBack) return left.state;
  // Each page was saved once, before its first change: the order does not
  // matter; the last saved goes back first all the same.
  std::vector<uint8_t> bytes(kPageSize);
  std::vector<uint8_t> now(kPageSize);
  std::unordered_set<uint64_t> restored;
  // The bytes of the file that copied pages were put back from since the
  // journal was last cut.
  std::vector<std::pair<uint64_t, uint64_t>> readFrom;
  for (auto page = left.pages.rbegin(); page != left.pages.rend(); ++page) {
    const uint64_t end = page->position + page->length;
    if (std::any_of(readFrom.begin(), readFrom.end(),
                    [&](const auto& range) { return page->position < range.second && range.first < end; })) {
      // This page was read as a copy: what was put back goes to the device
      // and off the journal first, so that no copy record outlives it.
      if (::fdatasync(fd) != 0 || !filebytes::resizeDirect(journal.get(), page->recordEnd) ||
          ::fdatasync(journal.get()) != 0)
        return failed("an update did not finish and cannot be undone: " + platform::errnoText(errno));
      filebytes::step();
      readFrom.clear();
    }
    if (page->kind == SavedPage::Copied) {
      if (restored.contains(page->position)) continue;
      if (!filebytes::readAt(fd, page->copyAt, bytes.data(), page->length))
        return failed("an update did not finish, and the copy its journal " + path + " points to cannot be read");
      readFrom.emplace_back(page->copyAt, page->copyAt + page->length);
    } else if (page->kind == SavedPage::Zeros) {
      // A page of zeros that still reads as zeros (room the growth left
      // unwritten, a hole of the file) stays as it is: writing it would take
      // a new block of a disk that may be full.
      if (filebytes::readUpTo(fd, page->position, now.data(), page->length) == page->length &&
          std::all_of(now.begin(), now.begin() + page->length, [](uint8_t byte) { return byte == 0; }))
        continue;
      std::fill(bytes.begin(), bytes.begin() + page->length, 0);
    } else if (!filebytes::readAt(journal.get(), page->at, bytes.data(), page->length))
      return failed("an update did not finish, and its journal " + path + " cannot be read");
    if (!filebytes::writeDirect(fd, page->position, bytes.data(), page->length))
      return failed("an update did not finish and cannot be undone: " + platform::errnoText(errno));
    restored.insert(page->position);
    filebytes::step();
  }
  // The copies pointed to may lie beyond the length put back: the journal
  // keeps no record that reads them once it is cut.
  if (!readFrom.empty() && (::fdatasync(fd) != 0 || !filebytes::resizeDirect(journal.get(), kHeaderSize) ||
                            ::fdatasync(journal.get()) != 0))
    return failed("an update did not finish and cannot be undone: " + platform::errnoText(errno));
  if (!filebytes::resizeDirect(fd, left.startSize) || ::fdatasync(fd) != 0)
    return failed("an update did not finish and cannot be undone: " + platform::errnoText(errno));
  filebytes::step();
  removeJournal(path);
  return Recovery::RolledBack;
}

RollbackJournal::Recovery RollbackJournal::readBack(int fd, const std::string& indexPath,
                                                    filebytes::ReadOverlay* overlay, std::string* error) {
  const std::string path = pathFor(indexPath);
  const Descriptor journal(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (journal.get() < 0) {
    if (errno == ENOENT) return Recovery::None;
    if (error) *error = "its journal " + path + " cannot be read: " + platform::errnoText(errno);
    return Recovery::Failed;
  }
  const LeftJournal left = readLeftJournal(fd, journal, path, error);
  if (left.state != Recovery::RolledBack) return left.state;
  const auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return Recovery::Failed;
  };
  // The pages go back in the order recover() writes them, the last saved
  // first, and a copied page is read through what was put back so far: the
  // file then reads as recover() would leave it. Until the end the file
  // keeps its length now (a copy may lie beyond the length at the start).
  overlay->pages.clear();
  overlay->size = filebytes::sizeOf(fd);
  std::vector<uint8_t> now(kPageSize);
  std::unordered_set<uint64_t> restored;
  for (auto page = left.pages.rbegin(); page != left.pages.rend(); ++page) {
    std::vector<uint8_t> bytes(page->length, 0);
    if (page->kind == SavedPage::Copied) {
      if (restored.contains(page->position)) continue;
      if (filebytes::readThrough(*overlay, fd, page->copyAt, bytes.data(), page->length) != page->length)
        return failed("an update did not finish, and the copy its journal " + path + " points to cannot be read");
    } else if (page->kind == SavedPage::Zeros) {
      if (filebytes::readThrough(*overlay, fd, page->position, now.data(), page->length) == page->length &&
          std::all_of(now.begin(), now.begin() + page->length, [](uint8_t byte) { return byte == 0; }))
        continue;
    } else if (!filebytes::readAt(journal.get(), page->at, bytes.data(), page->length)) {
      return failed("an update did not finish, and its journal " + path + " cannot be read");
    }
    overlay->size = std::max(overlay->size, page->position + page->length);
    overlay->pages.insert_or_assign(page->position, std::move(bytes));
    restored.insert(page->position);
  }
  // Beyond the length at the start nothing counts: it is cut off.
  overlay->pages.erase(overlay->pages.lower_bound(left.startSize), overlay->pages.end());
  overlay->size = left.startSize;
  return Recovery::RolledBack;
}

RollbackJournal::RollbackJournal(int fd, std::string indexPath)
    : fd_(fd), indexPath_(std::move(indexPath)), path_(pathFor(indexPath_)) {
  filebytes::attachJournal(fd_, this);
}

RollbackJournal::~RollbackJournal() {
  filebytes::detachJournal(fd_);
  // Changes not committed stay undoable: the next open rolls them back.
  if (journalFd_ >= 0) ::close(journalFd_);
}

bool RollbackJournal::fail(std::string text) {
  reportIndexError(__LINE__, text);
  error_ = std::move(text);
  return false;
}

bool RollbackJournal::begin() {
  if (journalFd_ >= 0) return true;
  struct stat file {}, named {};
  if (::fstat(fd_, &file) != 0) return fail("cannot read the state of " + indexPath_ + ": " + platform::errnoText(errno));
  // A file that was replaced (or removed) meanwhile is written no more: its
  // journal would be taken for that of the file now in its place.
  if (::stat(indexPath_.c_str(), &named) != 0 || named.st_dev != file.st_dev || named.st_ino != file.st_ino)
    return fail("the index file " + indexPath_ + " was replaced; the old one is not written");
  startSize_ = static_cast<uint64_t>(file.st_size);
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  filebytes::storeU64(header + 8, startSize_);
  filebytes::readAt(fd_, kGuidOffset, header + 16, kGuidSize);
  filebytes::storeU64(header + 32, static_cast<uint64_t>(file.st_dev));
  filebytes::storeU64(header + 40, static_cast<uint64_t>(file.st_ino));
  filebytes::storeU32(header + 48, checksum(0xFFFFFFFF, header, 48));
  const int journal = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (journal < 0) return fail("cannot create the journal " + path_ + ": " + platform::errnoText(errno));
  // The journal, and its entry in the folder, are on the device before the
  // first byte of the file changes.
  if (!filebytes::writeDirect(journal, 0, header, sizeof header) || ::fdatasync(journal) != 0 ||
      !platform::syncFolderOf(path_)) {
    const int cause = errno;
    ::close(journal);
    removeJournal(path_);
    return fail("cannot write the journal " + path_ + ": " + platform::errnoText(cause));
  }
  journalFd_ = journal;
  journalEnd_ = sizeof header;
  copies_.clear();
  pointers_.clear();
  saved_.clear();
  records_.clear();
  unsynced_ = false;
  filebytes::step();
  return true;
}

bool RollbackJournal::savePage(uint64_t page, const uint8_t* known, uint64_t knownAt, size_t knownBytes) {
  if (saved_.contains(page)) return true;
  const uint64_t start = page * kPageSize;
  // Beyond the length at the start nothing is saved: the length is put back.
  if (start < startSize_) {
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(kPageSize, startSize_ - start));
    // A page not changed yet that a move copied up whole is kept as a
    // pointer to its copy.
    const auto copy = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) {
      return c.from <= start && start + length <= c.from + c.n;
    });
    if (copy != copies_.end()) {
      const uint64_t copyAt = copy->to + (start - copy->from);
      const size_t at = records_.size();
      records_.resize(at + kRecordHeaderSize + kCopyPositionSize);
      filebytes::storeU64(records_.data() + at + kRecordHeaderSize, copyAt);
      sealRecord(records_.data() + at, start, length | kCopiedPage, kCopyPositionSize);
      pointers_[copyAt] = Pointer{journalEnd_ + at, start, length};
      saved_.insert(page);
      return records_.size() < kRecordBatch || writeRecords();
    }
    const size_t at = records_.size();
    records_.resize(at + kRecordHeaderSize + length);
    uint8_t* record = records_.data() + at;
    if (known && start >= knownAt && start + length <= knownAt + knownBytes) {
      std::memcpy(record + kRecordHeaderSize, known + (start - knownAt), length);
    } else if (!filebytes::readAt(fd_, start, record + kRecordHeaderSize, length)) {
      records_.resize(at);
      return fail("cannot read " + indexPath_ + " to keep what a change overwrites");
    }
    uint8_t* const bytes = record + kRecordHeaderSize;
    const bool zeros = std::all_of(bytes, bytes + length, [](uint8_t byte) { return byte == 0; });
    if (zeros) records_.resize(at + kRecordHeaderSize);
    filebytes::storeU64(record, start);
    filebytes::storeU32(record + 8, zeros ? length | kZeroPage : length);
    const uint32_t crc = checksum(0xFFFFFFFF, record, 12);
    filebytes::storeU32(record + 12, checksum(crc, bytes, zeros ? 0 : length));
    if (records_.size() >= kRecordBatch && !writeRecords()) return false;
  }
  saved_.insert(page);
  return true;
}

bool RollbackJournal::writeRecords() {
  if (records_.empty()) return true;
  if (!filebytes::writeDirect(journalFd_, journalEnd_, records_.data(), records_.size()))
    return fail("cannot write the journal " + path_ + ": " + platform::errnoText(errno));
  journalEnd_ += records_.size();
  records_.clear();
  unsynced_ = true;
  filebytes::step();
  return true;
}

bool RollbackJournal::flushRecords() {
  if (!writeRecords()) return false;
  if (unsynced_) {
    if (::fdatasync(journalFd_) != 0) return fail("cannot flush the journal " + path_ + ": " + platform::errnoText(errno));
    unsynced_ = false;
    filebytes::step();
  }
  return true;
}

bool RollbackJournal::write(uint64_t pos, const void* data, size_t n) {
  const filebytes::Run whole{0, n};
  return writeRuns(pos, static_cast<const uint8_t*>(data), std::span(&whole, 1));
}

bool RollbackJournal::writeRuns(uint64_t pos, const uint8_t* data, std::span<const filebytes::Run> runs) {
  uint64_t longest = 0;
  for (const filebytes::Run& run : runs) {
    if (run.bytes == 0) continue;
    if (pos > static_cast<uint64_t>(INT64_MAX) - run.offset ||
        pos + run.offset > static_cast<uint64_t>(INT64_MAX) - run.bytes)
      return false;
    longest = std::max(longest, run.bytes);
  }
  if (longest == 0) return true;
  // The pages whose bytes change, in runs of the file; a page that keeps
  // its bytes is neither saved nor written. Every page of every run is
  // saved, and the journal flushed, before the first byte is written.
  std::vector<std::pair<uint64_t, uint64_t>> changed;
  // The file's bytes, compared with the new ones: kept from one write to
  // the next (a new megabyte each time cost more than its reading).
  std::vector<uint8_t>& old = compared_;
  if (old.size() < std::min<uint64_t>(longest, kChunk)) old.resize(static_cast<size_t>(std::min<uint64_t>(longest, kChunk)));
  for (const filebytes::Run& run : runs) {
    const uint64_t start = pos + run.offset;
    const uint64_t end = start + run.bytes;
    const uint8_t* const in = data + run.offset;
    for (uint64_t at = start; at < end;) {
      const uint64_t chunkEnd = std::min(end, (at / kChunk + 1) * kChunk);
      const size_t got = filebytes::readUpTo(fd_, at, old.data(), static_cast<size_t>(chunkEnd - at));
      for (uint64_t from = at; from < chunkEnd;) {
        const uint64_t to = std::min(chunkEnd, (from / kPageSize + 1) * kPageSize);
        const auto offset = static_cast<size_t>(from - at);
        const auto count = static_cast<size_t>(to - from);
        if (offset + count > got || std::memcmp(old.data() + offset, in + (from - start), count) != 0) {
          // The journal begins with the first byte that changes.
          if (!begin() || !savePage(from / kPageSize, old.data(), at, got)) return false;
          if (!changed.empty() && changed.back().second == from)
            changed.back().second = to;
          else
            changed.emplace_back(from, to);
        }
        from = to;
      }
      at = chunkEnd;
    }
  }
  if (changed.empty()) return true;
  for (const auto& [from, to] : changed)
    if (!keepCopiesOf(from, to)) return false;
  if (!flushRecords()) return false;
  for (const auto& [from, to] : changed) {
    if (!filebytes::writeDirect(fd_, from, data + (from - pos), static_cast<size_t>(to - from)))
      return fail("cannot write " + indexPath_ + ": " + platform::errnoText(errno));
    filebytes::step();
  }
  return true;
}

bool RollbackJournal::resize(uint64_t size) {
  const uint64_t current = filebytes::sizeOf(fd_);
  if (size == current) return true;
  if (!begin()) return false;
  if (size < current) {
    if (!keepCopiesOf(size, current)) return false;
    const uint64_t saveEnd = std::min(current, startSize_);
    for (uint64_t page = size / kPageSize; page * kPageSize < saveEnd; ++page)
      if (!savePage(page)) return false;
    if (!flushRecords()) return false;
  }
  if (!filebytes::resizeDirect(fd_, size))
    return fail("cannot set the length of " + indexPath_ + ": " + platform::errnoText(errno));
  filebytes::step();
  return true;
}

void RollbackJournal::copied(uint64_t from, uint64_t n, uint64_t to) {
  // A copy is pointed to only once it is on the device: a page's record
  // must never reach it before the copy does.
  if (journalFd_ < 0 || n == 0 || ::fdatasync(fd_) != 0) return;
  filebytes::step();
  // A move copies its blocks from the end down: each joins the one before.
  if (!copies_.empty() && copies_.back().from == from + n && copies_.back().to == to + n) {
    copies_.back() = Copy{from, copies_.back().n + n, to};
    return;
  }
  copies_.push_back(Copy{from, n, to});
}

bool RollbackJournal::keepCopiesOf(uint64_t from, uint64_t to) {
  // No page is pointed into the bytes about to change from now on.
  std::vector<Copy> kept;
  for (const Copy& copy : copies_) {
    const uint64_t end = copy.to + copy.n;
    if (end <= from || to <= copy.to) {
      kept.push_back(copy);
      continue;
    }
    if (copy.to < from) kept.push_back(Copy{copy.from, from - copy.to, copy.to});
    if (to < end) kept.push_back(Copy{copy.from + (to - copy.to), end - to, to});
  }
  copies_ = std::move(kept);
  // The pages pointed there already are saved whole, from their copies as
  // they still stand. Such a page is then put back before the pointers
  // recorded earlier are read: those that point into it are saved whole
  // too, and so on down the move.
  std::vector<std::pair<uint64_t, Pointer>> voided;
  std::vector<std::pair<uint64_t, uint64_t>> ranges{{from, to}};
  while (!ranges.empty()) {
    const auto [start, end] = ranges.back();
    ranges.pop_back();
    for (auto it = pointers_.lower_bound(start > kPageSize ? start - kPageSize : 0);
         it != pointers_.end() && it->first < end;) {
      const auto& [copyAt, pointer] = *it;
      if (copyAt + pointer.length <= start) {
        ++it;
        continue;
      }
      const size_t at = records_.size();
      records_.resize(at + kRecordHeaderSize + pointer.length);
      if (!filebytes::readAt(fd_, copyAt, records_.data() + at + kRecordHeaderSize, pointer.length)) {
        records_.resize(at);
        return fail("cannot read " + indexPath_ + " to keep what a change overwrites");
      }
      sealRecord(records_.data() + at, pointer.page, pointer.length, pointer.length);
      ranges.emplace_back(pointer.page, pointer.page + pointer.length);
      voided.emplace_back(copyAt, pointer);
      it = pointers_.erase(it);
      if (records_.size() >= kRecordBatch && !writeRecords()) return false;
    }
  }
  if (voided.empty()) return true;
  // Their pointer records are made void once the whole pages are on the
  // device, and before the copies change.
  if (!flushRecords()) return false;
  for (const auto& [copyAt, pointer] : voided) {
    uint8_t record[kRecordHeaderSize + kCopyPositionSize];
    filebytes::storeU64(record + kRecordHeaderSize, copyAt);
    sealRecord(record, pointer.page, pointer.length | kCopiedPage | kVoidRecord, kCopyPositionSize);
    if (!filebytes::writeDirect(journalFd_, pointer.record, record, sizeof record))
      return fail("cannot write the journal " + path_ + ": " + platform::errnoText(errno));
  }
  if (::fdatasync(journalFd_) != 0) return fail("cannot flush the journal " + path_ + ": " + platform::errnoText(errno));
  filebytes::step();
  return true;
}

bool RollbackJournal::sync() {
  if (journalFd_ >= 0) return true;
  const bool synced = ::fdatasync(fd_) == 0;
  filebytes::step();
  return synced;
}

bool RollbackJournal::commit() {
  // The compare buffer is not held at rest.
  std::vector<uint8_t>().swap(compared_);
  if (journalFd_ < 0) return true;
  if (::fdatasync(fd_) != 0) return fail("cannot flush " + indexPath_ + ": " + platform::errnoText(errno));
  filebytes::step();
  ::close(journalFd_);
  journalFd_ = -1;
  saved_.clear();
  records_.clear();
  copies_.clear();
  pointers_.clear();
  unsynced_ = false;
  // A journal that stayed would undo the changes at the next open: when it
  // cannot be removed, it is emptied, which makes it void.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    const int emptied = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (emptied < 0 || ::fdatasync(emptied) != 0) {
      if (emptied >= 0) ::close(emptied);
      return fail("cannot remove the journal " + path_ + ": " + platform::errnoText(errno));
    }
    ::close(emptied);
  }
  platform::syncFolderOf(path_);
  filebytes::step();
  return true;
}

bool RollbackJournal::rollBack() {
  std::vector<uint8_t>().swap(compared_);
  if (journalFd_ < 0) return true;
  // Pages gathered but not written to the journal were not overwritten yet.
  records_.clear();
  ::close(journalFd_);
  journalFd_ = -1;
  saved_.clear();
  copies_.clear();
  pointers_.clear();
  unsynced_ = false;
  std::string why;
  if (recover(fd_, indexPath_, &why) == Recovery::Failed) return fail("the index file " + indexPath_ + ": " + why);
  return true;
}
