// What a table of an index file (hash index, string table, list heap) keeps
// of its section: the file's descriptor, the section's base offset and, for
// a table loaded into memory, the image of the section, of which the pages
// that changed are written back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/store/file_bytes.h"
#include "wlib/int64value.h"

// Built with the address checker (whose builds keep images in the heap).
#if defined(__SANITIZE_ADDRESS__)
#define BRISVANE_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRISVANE_ADDRESS_CHECKED 1
#endif
#endif
#ifndef BRISVANE_ADDRESS_CHECKED
#define BRISVANE_ADDRESS_CHECKED 0
#endif

// The bytes of a table's image, in memory mapped for it alone: a resize
// remaps it instead of copying it, and the pages it gains come zeroed from
// the system and take no memory until they are written. Growing the
// posting heap of a large index in a vector copied the whole heap and
// zeroed its new room on every enlargement.
class ImageBytes {
 public:
  ImageBytes() = default;
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;
  ~ImageBytes() { clear(); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // The bytes mapped: the size rounded up to whole pages (the size itself
  // in address-checked builds).
  size_t capacity() const { return mapped_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  std::span<uint8_t> bytes() { return {data_, size_}; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

  // Gives the image `bytes` bytes; the kept ones keep their values, the
  // new ones are zeros when `zeroed`, otherwise left as they come (for
  // bytes read over right after). Throws std::bad_alloc when the memory
  // cannot be had.
  void resize(size_t bytes, bool zeroed);
  void clear();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
  // From here to the end of the mapping every byte is zero (pages the
  // system gave and nothing wrote); never below size_.
  size_t clean_ = 0;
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

  // The section's bytes were moved whole to `base` after the image was
  // written back: the table reads and writes there from now on, and its
  // image stays as it is instead of being read again.
  void followMove(FilePos base) { base_ = base; }

 protected:
  SectionImage() = default;
  ~SectionImage();

  // Reads `bytes` bytes of the section at `base` of `fd` into the image.
  // False when they cannot be read.
  bool loadImage(int fd, FilePos base, size_t bytes);
  // Gives the image `bytes` bytes, new ones set to `fill`.
  void resizeImage(size_t bytes, uint8_t fill = 0);

  // Writes the changed pages of a loaded image back at the base and syncs
  // them. True when nothing needed writing (a table held only in memory has
  // no descriptor yet); a failed write is reported with `failure`.
  bool writeImageBack(std::string_view failure);

  // Every change of a loaded image names the bytes it changed, so that a
  // write-back writes those pages (and the rollback journal compares and
  // keeps only those) instead of the whole image: a page of the image that
  // was not named holds the bytes of the file at the base.
  void markChanged(size_t offset, size_t bytes);
  // The whole image is to be written (its place in the file is new, or it
  // was made in memory).
  void markAllChanged();
  // The table changed without a byte of its image changing yet (the
  // operations that follow name their bytes): only the flag is set.
  void markTouched() { dirty_ = true; }
  // The image and the file agree again.
  void markWrittenBack();
  bool dirty() const { return dirty_; }

  // The write-back of a close: `fd` (unless -1) becomes the descriptor, and
  // a new base other than 0 moves the section there and marks it changed; a
  // changed image is then written through `flush`. False when the image had
  // to be written and could not be.
  template <typename Flush>
  bool writeBackAtClose(int fd, FilePos newBase, Flush flush) {
    // Another file or another place holds none of the changes: the image
    // goes there whole.
    if (fd != -1 && fd != fd_ && dirty_) markAllChanged();
    if (fd != -1) fd_ = fd;
    if (newBase.U64() != 0 && newBase != base_) {
      base_ = newBase;
      markAllChanged();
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
  ImageBytes image_;
  bool inMemory_ = false;

 private:
  // The unit in which changes are kept.
  static constexpr size_t kChangePage = 4096;
  std::vector<filebytes::Run> changedRuns() const;

  bool dirty_ = false;
  // Which pages (kChangePage bytes of the image each) changed since the
  // last write-back, one bit each, unless all of them did.
  std::vector<uint64_t> changedPages_;
  bool allChanged_ = false;

  // Brings the count of bytes held up to date with the image.
  void accountImage();
  size_t accounted_ = 0;
};
