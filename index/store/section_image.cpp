/*
 * Holds the in-memory images of an index file's table sections and records which of their pages
 * changed, so that a write-back writes only those. Image bytes live in a private anonymous mapping
 * that mremap grows and shrinks, or in the heap at their exact size in address-checked builds.
 * Each change of an image's capacity goes through accountImage, which keeps the process-wide count
 * of bytes held, and its peak, in step. Opening gathers the steps of a table's open and resets the
 * table on construction and on any refusal.
 */
#include "index/store/section_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"

namespace {

thread_local uint64_t loadedByThisThread = 0;
std::atomic<uint64_t> held{0};
std::atomic<uint64_t> peakHeld{0};

}  // namespace

#if BRISVANE_ADDRESS_CHECKED

// Address-checked builds keep images in the heap at their exact size, so
// that a read or write past a table's end is reported (the last page of a
// mapping would take it silently).
void ImageBytes::resize(size_t bytes, bool zeroed) {
  if (bytes == 0) {
    clear();
    return;
  }
  void* place = std::realloc(data_, bytes);
  if (!place) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(place);
  if (zeroed && bytes > size_) std::memset(data_ + size_, 0, bytes - size_);
  // Heap blocks have no zero pages to rely on, so clean_ follows the size and the memset above
  // zeroes every growth.
  size_ = mapped_ = clean_ = bytes;
}

void ImageBytes::clear() {
  std::free(data_);
  data_ = nullptr;
  size_ = mapped_ = clean_ = 0;
}

#else

namespace {

size_t wholePages(size_t bytes) {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, 5000 bytes map 8192 and 8192 bytes map 8192.
  return (bytes + page - 1) / page * page;
}

}  // namespace

void ImageBytes::resize(size_t bytes, bool zeroed) {
  if (bytes == 0) {
    clear();
    return;
  }
  const size_t mapped = wholePages(bytes);
  if (!data_) {
    void* place = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (place == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(place);
    mapped_ = mapped;
    // A fresh anonymous mapping is zero from its first byte, so clean_ starts at 0.
    size_ = clean_ = 0;
  } else if (mapped != mapped_) {
    // Pages gained come zeroed, so what was clean stays clean up to the
    // new end; pages given back take their bytes along.
    void* place = ::mremap(data_, mapped_, mapped, MREMAP_MAYMOVE);
    if (place == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(place);
    mapped_ = mapped;
    clean_ = std::min(clean_, mapped_);
  }
  // Only bytes left behind by an earlier, larger size may need zeroing.
  if (zeroed && bytes > size_ && clean_ > size_) std::memset(data_ + size_, 0, std::min(bytes, clean_) - size_);
  // Bytes between size_ and clean_ may be stale. Example: 10000 bytes shrunk to 5000 keep 8192
  // mapped, with clean_ at 8192. Growing them zeroed to 9000 then clears 5000..8192, and the page
  // remapped beyond that is already zero.
  size_ = bytes;
  clean_ = std::max(clean_, size_);
}

void ImageBytes::clear() {
  if (data_) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = clean_ = 0;
}

#endif

uint64_t SectionImage::bytesLoadedByThisThread() { return loadedByThisThread; }

uint64_t SectionImage::bytesHeld() { return held.load(); }

uint64_t SectionImage::peakBytesHeld() { return peakHeld.load(); }

void SectionImage::resetPeakBytesHeld() { peakHeld.store(held.load()); }

SectionImage::~SectionImage() {
  image_.clear();
  // With the image cleared, accountImage takes back everything this table still had counted.
  accountImage();
}

void SectionImage::accountImage() {
  const size_t now = image_.capacity();
  if (now >= accounted_) {
    // fetch_add returns the old count, so the new total adds the difference again: 100 held plus
    // 4096 gives 4196. A failed compare_exchange_weak reloads peak, and the loop stops once the
    // peak is at least the total.
    const uint64_t total = held.fetch_add(now - accounted_) + (now - accounted_);
    uint64_t peak = peakHeld.load();
    while (total > peak && !peakHeld.compare_exchange_weak(peak, total)) {
    }
  } else {
    held.fetch_sub(accounted_ - now);
  }
  accounted_ = now;
}

bool SectionImage::loadImage(int fd, FilePos base, size_t bytes) {
  // Every byte is read over: the new ones are left unset.
  image_.resize(bytes, false);
  accountImage();
  // On a failed read the image stays sized and counted, and inMemory_ is left to the caller.
  if (!filebytes::readAt(fd, base.U64(), image_.data(), image_.size())) return false;
  loadedByThisThread += bytes;
  return true;
}

void SectionImage::resizeImage(size_t bytes, uint8_t fill) {
  const size_t kept = std::min(bytes, image_.size());
  image_.resize(bytes, true);
  // Example: growing from 100 to 300 bytes with fill 0xFF sets bytes 100..299; a shrink leaves
  // nothing to fill.
  if (fill != 0) std::memset(image_.data() + kept, fill, bytes - kept);
  accountImage();
  // What lies in the file past the old end is not the image's.
  markChanged(kept, bytes - kept);
}

void SectionImage::markChanged(size_t offset, size_t bytes) {
  dirty_ = true;
  if (bytes == 0 || allChanged_) return;
  const size_t first = offset / kChangePage;
  const size_t last = (offset + bytes - 1) / kChangePage;
  if (last / 64 >= changedPages_.size()) changedPages_.resize(last / 64 + 1, 0);
  // Example: offset 4000 with 200 bytes spans pages 0 and 1 and sets bits 0 and 1 of word 0. The
  // vector first grows to hold the last page's word.
  for (size_t page = first; page <= last; ++page) changedPages_[page / 64] |= uint64_t{1} << (page % 64);
}

void SectionImage::markAllChanged() {
  dirty_ = true;
  allChanged_ = true;
  changedPages_.clear();
}

void SectionImage::markWrittenBack() {
  dirty_ = false;
  allChanged_ = false;
  changedPages_.clear();
}

std::vector<filebytes::Run> SectionImage::changedRuns() const {
  const uint64_t size = image_.size();
  std::vector<filebytes::Run> runs;
  if (allChanged_) {
    if (size) runs.push_back({0, size});
    return runs;
  }
  for (size_t word = 0; word < changedPages_.size(); ++word) {
    for (uint64_t bits = changedPages_[word]; bits != 0; bits &= bits - 1) {
      const uint64_t from = (word * 64 + static_cast<size_t>(std::countr_zero(bits))) * kChangePage;
      // Pages past the end of a shrunk image are skipped. Bits come in increasing order, so every
      // later one lies past the end too.
      if (from >= size) return runs;
      const uint64_t to = std::min(size, from + kChangePage);
      // A page starting where the last run ends extends that run: with size 6000 and pages 0 and 1
      // changed, the result is one run {0, 6000}.
      if (!runs.empty() && from == runs.back().offset + runs.back().bytes)
        runs.back().bytes = to - runs.back().offset;
      else
        runs.push_back({from, to - from});
    }
  }
  return runs;
}

bool SectionImage::writeImageBack(std::string_view failure) {
  if (!inMemory_ || !dirty_ || fd_ < 0) return true;
  const std::vector<filebytes::Run> runs = changedRuns();
  // On a failed write or sync the change bits are kept, so a later write-back writes the same
  // pages again.
  if (!filebytes::writeRuns(fd_, base_.U64(), image_.data(), runs) || !filebytes::sync(fd_)) {
    reportIndexError(__LINE__, failure);
    return false;
  }
  markWrittenBack();
  return true;
}

void SectionImage::releaseImage() {
  image_.clear();
  accountImage();
  inMemory_ = false;
  markWrittenBack();
  fd_ = -1;
}

SectionImage::Opening::Opening(SectionImage& table, std::function<void()> reset, std::string name,
                               std::string* error)
    : table_(table), reset_(std::move(reset)), name_(std::move(name)), error_(error) {
  reset_();
}

bool SectionImage::Opening::readHeader(int fd, FilePos base, uint8_t* header, size_t size) {
  if (filebytes::readAt(fd, base.U64(), header, size)) return true;
  reportIndexError(__LINE__, name_ + ": cannot read the header");
  return refuse("the " + name_ + " header cannot be read");
}

uint64_t SectionImage::Opening::placeEnd(int fd, FilePos sectionEnd) {
  return sectionEnd.U64() ? sectionEnd.U64() : filebytes::sizeOf(fd);
}

bool SectionImage::Opening::load(int fd, FilePos base, size_t bytes) {
  if (!table_.loadImage(fd, base, bytes)) {
    reportIndexError(__LINE__, name_ + ": cannot load it");
    return refuse("a " + name_ + " cannot be loaded");
  }
  // Only a successful load marks the table as held in memory, which writeImageBack requires.
  table_.inMemory_ = true;
  return true;
}

bool SectionImage::Opening::refuse(const std::string& why) {
  if (error_) *error_ = why;
  reset_();
  return false;
}
