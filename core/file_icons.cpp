/*
 * Hands out file-type icon indexes from two maps under one mutex: extensions are keyed in lower
 * case without a leading dot, and each new content type gets the next index at once. The image for
 * that index is loaded later through loadOnMainThread, either directly when already on the main
 * thread (or with no poster) or posted there. init and release reset the maps and bump
 * generation_, so queued loads for the old image lists find a different generation and do nothing.
 */
#include "core/file_icons.h"

#include <cctype>

#include "core/message_pump.h"
#include "platform/desktop_files.h"

void FileIconList::init(IconLoader loader, MainThreadPoster post) {
  std::lock_guard lock(mutex_);
  loader_ = std::move(loader);
  post_ = std::move(post);
  ++generation_;
  nextIndex_ = 0;
  byExtension_.clear();
  byContentType_.clear();
}

void FileIconList::release() { init({}, {}); }

void FileIconList::loadOnMainThread(uint64_t generation, int index, std::vector<std::string> iconNames) {
  IconLoader loader;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;  // the lists it was meant for are gone
    loader = loader_;
  }
  // The loader is copied under the lock and called after it is released.
  if (loader) loader(index, iconNames);
}

int FileIconList::getIconIndex(std::string_view extension) {
  if (!extension.empty() && extension[0] == '.') extension.remove_prefix(1);
  std::string key;
  for (char c : extension) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::unique_lock lock(mutex_);
  if (!loader_) return -1;
  if (const auto found = byExtension_.find(key); found != byExtension_.end()) return found->second;
  // Extensions of one content type share one image.
  const std::string type = platform::contentTypeForName("file." + key);
  if (const auto known = byContentType_.find(type); known != byContentType_.end()) {
    byExtension_[key] = known->second;
    return known->second;
  }
  // The index is taken before any image exists.
  const int index = nextIndex_++;
  byContentType_[type] = index;
  byExtension_[key] = index;
  const uint64_t generation = generation_;
  const MainThreadPoster post = post_;
  // The lock is released before the platform lookups and the posting.
  lock.unlock();

  std::vector<std::string> names = platform::iconNamesForContentType(type);
  if (isMainThread() || !post) {
    loadOnMainThread(generation, index, std::move(names));
  } else {
    post([this, generation, index, names = std::move(names)]() mutable {
      loadOnMainThread(generation, index, std::move(names));
    });
  }
  return index;
}
