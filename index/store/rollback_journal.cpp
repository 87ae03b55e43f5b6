#include "index/store/rollback_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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

uint32_t checksum(uint32_t crc, const uint8_t* bytes, size_t n) { return Crc32Update(crc, bytes, n); }

using platform::Descriptor;

// The journal is gone, also from the folder's entries on the device.
void removeJournal(const std::string& path) {
  ::unlink(path.c_str());
  platform::syncFolderOf(path);
}

struct SavedPage {
  uint64_t at;  // where its bytes lie in the journal
  uint64_t position;
  uint32_t length;
};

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
    const uint32_t length = field & ~kZeroPage;
    const uint32_t stored = field & kZeroPage ? 0 : length;
    if (length == 0 || length > RollbackJournal::kPageSize ||
        filebytes::readUpTo(journal.get(), at + sizeof record, bytes.data(), stored) != stored)
      break;
    const uint32_t crc = checksum(0xFFFFFFFF, record, 12);
    if (filebytes::loadU32(record + 12) != checksum(crc, bytes.data(), stored)) break;
    left.pages.push_back({stored ? at + sizeof record : 0, position, length});
    at += sizeof record + stored;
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
  const Descriptor journal(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
  for (auto page = left.pages.rbegin(); page != left.pages.rend(); ++page) {
    if (page->at == 0) {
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
    filebytes::step();
  }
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
  overlay->size = left.startSize;
  overlay->pages.clear();
  for (const SavedPage& page : left.pages) {
    // Beyond the length at the start nothing counts: it is cut off.
    if (page.position >= left.startSize) continue;
    std::vector<uint8_t> bytes(page.length, 0);
    if (page.at != 0 && !filebytes::readAt(journal.get(), page.at, bytes.data(), page.length)) {
      if (error) *error = "an update did not finish, and its journal " + path + " cannot be read";
      return Recovery::Failed;
    }
    // Each page was saved once; a second record of one keeps the first.
    overlay->pages.emplace(page.position, std::move(bytes));
  }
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
  unsynced_ = false;
  std::string why;
  if (recover(fd_, indexPath_, &why) == Recovery::Failed) return fail("the index file " + indexPath_ + ": " + why);
  return true;
}
