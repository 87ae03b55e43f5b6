/*
 * Routes every positioned read, write, length change and flush of an index descriptor. Two
 * process-wide registries map descriptors to an attached write journal and to a read overlay; each
 * is guarded by a mutex, and an atomic count beside it lets lookups skip the lock while nothing is
 * attached. Writes, resizes and syncs go to the descriptor's journal when there is one, else
 * straight to the file followed by the step hook; reads and sizes go through the overlay when
 * there is one. Attach and detach must bracket the descriptor's use.
 */
#include "index/store/file_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace filebytes {

namespace {

std::mutex journalsMutex;
std::vector<std::pair<int, WriteJournal*>> journals;
// Mirrors journals.size(), stored with release after each change and read with acquire by
// journalOf.
std::atomic<int> journalCount{0};
std::atomic<StepHook> stepHook{nullptr};

std::mutex overlaysMutex;
std::vector<std::pair<int, std::shared_ptr<const ReadOverlay>>> overlays;
std::atomic<int> overlayCount{0};

// Returns a shared_ptr copy, so an overlay detached during a read stays alive until the read ends.
std::shared_ptr<const ReadOverlay> overlayOf(int fd) {
  if (overlayCount.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(overlaysMutex);
  for (const auto& [read, overlay] : overlays)
    if (read == fd) return overlay;
  return nullptr;
}

// Retries on EINTR and stops at end of file or on an error; the result is the count read so far.
size_t readFile(int fd, uint64_t pos, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

// Saved pages win over the file. With pos 4000, n 200 and only page 0 saved (4096 bytes): 96 bytes
// come from the page, then 104 from the file at 4096, each file read reaching no further than the
// next saved page.
size_t readThrough(const ReadOverlay& overlay, int fd, uint64_t pos, void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  constexpr uint64_t kPage = 4096;
  if (pos >= overlay.size) return 0;
  // Nothing at or past the overlay's size is read, however long the file now is.
  n = static_cast<size_t>(std::min<uint64_t>(n, overlay.size - pos));
  size_t done = 0;
  while (done < n) {
    const uint64_t at = pos + done;
    const uint64_t page = at / kPage * kPage;
    if (const auto saved = overlay.pages.find(page); saved != overlay.pages.end()) {
      const uint64_t inPage = at - page;
      // A saved page shorter than the position within it ends the read there.
      if (inPage >= saved->second.size()) break;
      const size_t part = static_cast<size_t>(std::min<uint64_t>(n - done, saved->second.size() - inPage));
      std::memcpy(out + done, saved->second.data() + inPage, part);
      done += part;
      continue;
    }
    const auto next = overlay.pages.lower_bound(page + kPage);
    const size_t part = static_cast<size_t>(
        next == overlay.pages.end() ? n - done : std::min<uint64_t>(n - done, next->first - at));
    const size_t got = readFile(fd, at, out + done, part);
    done += got;
    if (got < part) break;
  }
  return done;
}

namespace {

// The journal is not owned here; its owner keeps it alive until detachJournal.
WriteJournal* journalOf(int fd) {
  if (journalCount.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(journalsMutex);
  for (const auto& [journaled, journal] : journals)
    if (journaled == fd) return journal;
  return nullptr;
}

}  // namespace

// An fd already present just gets the new journal; the count changes only when an entry is added.
void attachJournal(int fd, WriteJournal* journal) {
  std::lock_guard lock(journalsMutex);
  for (auto& entry : journals)
    if (entry.first == fd) {
      entry.second = journal;
      return;
    }
  journals.emplace_back(fd, journal);
  journalCount.store(static_cast<int>(journals.size()), std::memory_order_release);
}

void detachJournal(int fd) {
  std::lock_guard lock(journalsMutex);
  std::erase_if(journals, [fd](const auto& entry) { return entry.first == fd; });
  journalCount.store(static_cast<int>(journals.size()), std::memory_order_release);
}

void noteCopied(int fd, uint64_t from, uint64_t n, uint64_t to) {
  if (WriteJournal* journal = journalOf(fd)) journal->copied(from, n, to);
}

void setStepHook(StepHook hook) { stepHook.store(hook); }

void step() {
  if (const StepHook hook = stepHook.load()) hook();
}

void attachReadOverlay(int fd, std::shared_ptr<const ReadOverlay> overlay) {
  std::lock_guard lock(overlaysMutex);
  for (auto& entry : overlays)
    if (entry.first == fd) {
      entry.second = std::move(overlay);
      return;
    }
  overlays.emplace_back(fd, std::move(overlay));
  overlayCount.store(static_cast<int>(overlays.size()), std::memory_order_release);
}

void detachReadOverlay(int fd) {
  std::lock_guard lock(overlaysMutex);
  std::erase_if(overlays, [fd](const auto& entry) { return entry.first == fd; });
  overlayCount.store(static_cast<int>(overlays.size()), std::memory_order_release);
}

size_t readUpTo(int fd, uint64_t pos, void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (const std::shared_ptr<const ReadOverlay> overlay = overlayOf(fd)) return readThrough(*overlay, fd, pos, out, n);
  return readFile(fd, pos, out, n);
}

bool readAt(int fd, uint64_t pos, void* buffer, size_t n) {
  // Refuses a range whose end would pass the largest signed 64-bit offset, which pread's off_t
  // takes.
  if (pos > static_cast<uint64_t>(INT64_MAX) - n) return false;
  return readUpTo(fd, pos, buffer, n) == n;
}

bool writeAt(int fd, uint64_t pos, const void* data, size_t n) {
  // With a journal attached the journal does the write and the step hook is not called here.
  if (WriteJournal* journal = journalOf(fd)) return journal->write(pos, data, n);
  const bool written = writeDirect(fd, pos, data, n);
  step();
  return written;
}

// Without a journal the runs are written one by one and the first failure stops the loop; the runs
// before it stay written.
bool writeRuns(int fd, uint64_t pos, const uint8_t* data, std::span<const Run> runs) {
  if (WriteJournal* journal = journalOf(fd)) return journal->writeRuns(pos, data, runs);
  for (const Run& run : runs) {
    const bool written = writeDirect(fd, pos + run.offset, data + run.offset, static_cast<size_t>(run.bytes));
    step();
    if (!written) return false;
  }
  return true;
}

bool writeDirect(int fd, uint64_t pos, const void* data, size_t n) {
  if (pos > static_cast<uint64_t>(INT64_MAX) - n) return false;
  const auto* in = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd, in + done, n - done, static_cast<off_t>(pos + done));
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure so the loop cannot spin.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Passes through writeAt, so a journal sees every block: 10000 bytes go as 4096, 4096 and 1808.
bool fill(int fd, uint64_t pos, uint8_t byte, uint64_t n) {
  uint8_t block[4096];
  std::fill(std::begin(block), std::end(block), byte);
  while (n > 0) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(n, sizeof block));
    if (!writeAt(fd, pos, block, part)) return false;
    pos += part;
    n -= part;
  }
  return true;
}

namespace {

bool resize(int fd, uint64_t size) {
  if (WriteJournal* journal = journalOf(fd)) return journal->resize(size);
  const bool resized = resizeDirect(fd, size);
  step();
  return resized;
}

}  // namespace

bool resizeDirect(int fd, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// Compares with the file's own length as fstat reports it, not an overlay's size, and never
// shortens.
bool extendTo(int fd, uint64_t end) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) >= end) return true;
  return resize(fd, end);
}

bool cutTo(int fd, uint64_t end) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) <= end) return true;
  return resize(fd, end);
}

bool sync(int fd) {
  if (WriteJournal* journal = journalOf(fd)) return journal->sync();
  const bool synced = ::fdatasync(fd) == 0;
  step();
  return synced;
}

uint64_t sizeOf(int fd) {
  if (const std::shared_ptr<const ReadOverlay> overlay = overlayOf(fd)) return overlay->size;
  struct stat st {};
  // A failed fstat and a negative size both give 0.
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace filebytes
