// The compacted copy of an index: written table by table straight into a
// new file at the size a compacting close would leave, so that the disk
// needs room for the compacted index beside the old one, never for a
// second copy of the old one. The old file is only read: until the copy is
// moved over it (index_growth.cpp), a stop at any moment leaves it whole.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "index/store/file_bytes.h"
#include "index/store/index_database.h"
#include "index/store/posting_list.h"
#include "platform/files.h"

namespace {

constexpr size_t kCopyBlock = 1 << 20;

// Copies `n` bytes at `from` of `fromFd` to `to` of `toFd`.
bool copyBytes(int fromFd, uint64_t from, int toFd, uint64_t to, uint64_t n) {
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(n, kCopyBlock)));
  for (uint64_t done = 0; done < n;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(n - done, block.size()));
    if (!filebytes::readAt(fromFd, from + done, block.data(), part) ||
        !filebytes::writeAt(toFd, to + done, block.data(), part))
      return false;
    done += part;
  }
  return true;
}

// The work file, removed again unless it was written whole.
class WorkFile {
 public:
  explicit WorkFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  ~WorkFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  int fd() const { return fd_; }
  // Flushed to the device and closed: it may take the index's place.
  bool keep() {
    kept_ = filebytes::sync(fd_) && ::close(fd_) == 0;
    fd_ = -1;
    return kept_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

bool IndexDatabase::compactWordList(StringTable& list, uint64_t placeSize) {
  uint32_t capacity = 0, count = 0, freeText = 0;
  Int64Value tableSize;
  list.statistics(&capacity, &count, nullptr, nullptr, &tableSize, &freeText);
  if (uint64_t{capacity} < uint64_t{count} + 10) return false;
  const uint64_t next = tableSize.U64() - 1 - freeText;
  const uint64_t kept = next - uint64_t{4} * (capacity - count - 10);
  const uint64_t spare = std::min<uint64_t>(100, placeSize > kept ? placeSize - kept : 0);
  list.compact(10, static_cast<uint32_t>(spare));
  return true;
}

bool IndexDatabase::writeCompactedCopy(const std::string& workPath, uint64_t memoryBudget) {
  if (!isOpen() || readOnly_ || !flush()) return false;
  const auto failed = [&](int line, const std::string& why) {
    return fail(line, "the compacted copy " + workPath + " could not be written: " + why);
  };
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  WorkFile work(workPath);
  const int to = work.fd();
  if (to < 0) return failed(__LINE__, platform::errnoText(errno));
  const auto at = [this](IndexTable table) { return positions_[static_cast<int>(table)].U64(); };
  const auto wrote = [&](int line, bool ok) {
    return ok || failed(line, "cannot write it: " + platform::errnoText(errno));
  };
  std::array<FilePos, kIndexTableCount> target{};

  // The header, and the file names and their hashes as they are.
  uint64_t end = positions_[0].U64();
  if (!wrote(__LINE__, copyBytes(fd_, 0, to, 0, end))) return false;
  for (int i = 0; i < 4; ++i) {
    target[i] = FilePos::fromU64(end);
    if (!wrote(__LINE__, copyBytes(fd_, positions_[i].U64(), to, end, sizes[i]))) return false;
    end += sizes[i];
  }

  // The word list, sorted, with 10 spare entries and up to 100 spare bytes.
  {
    target[4] = FilePos::fromU64(end);
    StringTable words;
    std::string why;
    if (!words.open(fd_, positions_[4], true, positions_[5], &why)) return failed(__LINE__, why);
    words.sort();
    compactWordList(words, sizes[4]);
    end += words.tableSize();
    if (!wrote(__LINE__, words.closeAt(to, target[4]))) return false;
  }

  // The word hash: one oversized for its words is made again at 5/4 of
  // them (from the tables of this index, loaded while they fit), any other
  // copied.
  target[5] = FilePos::fromU64(end);
  {
    const TablesOpenedRelease opened(*this);
    const LoadedTablesRelease loaded(*this);
    if (!openTable(IndexTable::bvWL, false) || !openTable(IndexTable::bvWord, false))
      return failed(__LINE__, lastError_);
    const uint64_t words = static_cast<uint64_t>(bvWL_.count());
    const uint64_t slots = bvWord_.slotCount().U64();
    const uint64_t smallerSlots = std::max<uint64_t>(words * 5 / 4, words + 16);
    if (slots > words * 3 / 2 && smallerSlots < slots) {
      if (!openForWork(IndexTable::bvWL) || !openForWork(IndexTable::bvWord) || !openForWork(IndexTable::bvHead))
        return failed(__LINE__, lastError_);
      HashIndex smaller;
      if (!smaller.createInMemory(bvWord_.slotSize(), Int64Value::fromU64(smallerSlots), bvWord_.matchFn(),
                                  bvWord_.matchData()))
        return failed(__LINE__, "no memory for the word hash");
      copyWords(smaller);
      end += smaller.tableSize();
      if (!wrote(__LINE__, smaller.closeAt(to, target[5]).U64() != 0)) return false;
    } else {
      if (!wrote(__LINE__, copyBytes(fd_, at(IndexTable::bvWord), to, end, sizes[5]))) return false;
      end += sizes[5];
    }
  }
  target[6] = FilePos::fromU64(end);
  if (!wrote(__LINE__, copyBytes(fd_, at(IndexTable::bvWordUpd), to, end, sizes[6]))) return false;
  end += sizes[6];

  // The word heads, their free tail cut to 100 bytes, then behind them
  // every posting list in a block of exactly its size, the heads pointed at
  // their new blocks. The heads are copied up to their tail and worked in
  // the copy.
  target[7] = FilePos::fromU64(end);
  {
    std::string why;
    BVlist heads, lists;
    if (!heads.open(fd_, positions_[7], false, positions_[8], &why)) return failed(__LINE__, why);
    const FilePos place = FilePos::fromU64(end + heads.size());
    const uint64_t kept = heads.trimmedSize();
    heads.discard();
    if (!wrote(__LINE__, copyBytes(fd_, at(IndexTable::bvHead), to, end, kept))) return false;
    if (!heads.open(to, target[7], false, place, &why)) return failed(__LINE__, why);
    heads.trimTail(0);
    if (!wrote(__LINE__, heads.close().U64() != 0)) return false;
    const bool load = kept + sizes[8] <= memoryBudget;
    if (!heads.open(to, target[7], load, FilePos::fromU64(end + kept), &why) ||
        !lists.open(fd_, positions_[8], load, FilePos(), &why))
      return failed(__LINE__, why);
    target[8] = FilePos::fromU64(end + kept);
    uint64_t listsEnd = 0;
    if (!writePackedPostings(to, target[8].U64(), heads, lists, &listsEnd))
      return failed(__LINE__, "the posting lists could not be packed");
    lists.discard();
    if (!wrote(__LINE__, heads.closeAt(to, target[7]).U64() != 0)) return false;
  }

  if (!wrote(__LINE__, writeTablePositions(to, target))) return false;
  if (!work.keep()) return failed(__LINE__, platform::errnoText(errno));
  // Only a copy whose header, positions and tables open may take the
  // index's place.
  IndexDatabase copy;
  if (!copy.open(workPath, true, nullptr, nullptr, nullptr, 30, false)) {
    ::unlink(workPath.c_str());
    return failed(__LINE__, copy.lastError());
  }
  copy.close();
  return true;
}
