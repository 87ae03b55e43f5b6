#include "index/store/section_image.h"

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"

namespace {

thread_local uint64_t loadedByThisThread = 0;

}  // namespace

uint64_t SectionImage::bytesLoadedByThisThread() { return loadedByThisThread; }

bool SectionImage::loadImage(int fd, FilePos base, size_t bytes) {
  image_.resize(bytes);
  if (!filebytes::readAt(fd, base.U64(), image_.data(), image_.size())) return false;
  loadedByThisThread += bytes;
  return true;
}

bool SectionImage::writeImageBack(std::string_view failure) {
  if (!inMemory_ || !dirty_ || fd_ < 0) return true;
  if (!filebytes::writeAt(fd_, base_.U64(), image_.data(), image_.size()) || !filebytes::sync(fd_)) {
    reportIndexError(__LINE__, failure);
    return false;
  }
  dirty_ = false;
  return true;
}

void SectionImage::releaseImage() {
  image_.clear();
  image_.shrink_to_fit();
  inMemory_ = false;
  dirty_ = false;
  fd_ = -1;
}
