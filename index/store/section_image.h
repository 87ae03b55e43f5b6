// What a table of an index file (hash index, string table, list heap) keeps
// of its section: the file's descriptor, the section's base offset and, for
// a table loaded into memory, the image of the section, written back whole
// when it changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wlib/int64value.h"

// Bytes of an image that a resize leaves as they come, for those read from
// the file right after: zeroing a large table first only to overwrite it
// cost as much as reading it.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

class SectionImage {
 public:
  // The bytes of sections the calling thread has loaded into memory so far
  // (what a memory budget keeps small).
  static uint64_t bytesLoadedByThisThread();
  // The bytes all table images of the process hold now, and the most they
  // have held since the last resetPeakBytesHeld (which starts the count at
  // what is held now): what a memory budget bounds.
  static uint64_t bytesHeld();
  static uint64_t peakBytesHeld();
  static void resetPeakBytesHeld();

  SectionImage(const SectionImage&) = delete;
  SectionImage& operator=(const SectionImage&) = delete;

  // The bytes the image holds (0 for a table on disk).
  uint64_t imageBytes() const { return image_.capacity(); }

 protected:
  SectionImage() = default;
  ~SectionImage();

  // Reads `bytes` bytes of the section at `base` of `fd` into the image.
  // False when they cannot be read.
  bool loadImage(int fd, FilePos base, size_t bytes);
  // Gives the image `bytes` bytes, new ones set to `fill`.
  void resizeImage(size_t bytes, uint8_t fill = 0);

  // Writes a loaded, changed image back at the base and syncs it. True when
  // nothing needed writing (a table held only in memory has no descriptor
  // yet); a failed write is reported with `failure`.
  bool writeImageBack(std::string_view failure);

  // The write-back of a close: `fd` (unless -1) becomes the descriptor, and
  // a new base other than 0 moves the section there and marks it changed; a
  // changed image is then written through `flush`. False when the image had
  // to be written and could not be.
  template <typename Flush>
  bool writeBackAtClose(int fd, FilePos newBase, Flush flush) {
    if (fd != -1) fd_ = fd;
    if (newBase.U64() != 0 && newBase != base_) {
      base_ = newBase;
      dirty_ = true;
    }
    if (!inMemory_ || !dirty_) return true;
    return fd_ >= 0 && flush();
  }

  // Drops the image and the descriptor.
  void releaseImage();

  // The steps every table's open shares. A refusal resets the table (with
  // `reset`) and names its reason in `error`; a header or image that cannot
  // be read is also reported as an index error. `name` names the kind of
  // table in both ("hash table").
  class Opening {
   public:
    Opening(SectionImage& table, std::function<void()> reset, std::string name, std::string* error);
    // Reads the table's header of `size` bytes at `base`; false (refused)
    // when it cannot be read.
    bool readHeader(int fd, FilePos base, uint8_t* header, size_t size);
    // Where the table's place ends: `sectionEnd`, or the end of the file
    // when it is 0.
    static uint64_t placeEnd(int fd, FilePos sectionEnd);
    // Loads `bytes` bytes at `base` as the table's image; false (refused)
    // when they cannot be read.
    bool load(int fd, FilePos base, size_t bytes);
    // Refuses the table: always false.
    bool refuse(const std::string& why);

   private:
    SectionImage& table_;
    std::function<void()> reset_;
    std::string name_;
    std::string* error_;
  };

  FilePos base_;
  int fd_ = -1;
  std::vector<uint8_t, UninitializedAllocator<uint8_t>> image_;
  bool inMemory_ = false;
  bool dirty_ = false;

 private:
  // Brings the count of bytes held up to date with the image.
  void accountImage();
  size_t accounted_ = 0;
};
