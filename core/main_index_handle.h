// MainIndexHandle: the open local index of the application (theMainIndex).
// Searches, the refresh thread and the index thread each take their own
// reference for as long as they use the index; the index thread replaces it
// at the end of a full build, and the replaced index is closed when its
// last user lets go, never under a reader.
#pragma once

#include <memory>
#include <mutex>

class IndexDatabase;

class MainIndexHandle {
 public:
  MainIndexHandle() = default;
  MainIndexHandle(const MainIndexHandle&) = delete;
  MainIndexHandle& operator=(const MainIndexHandle&) = delete;

  // A reference of the caller's own; null when there is no local index.
  std::shared_ptr<IndexDatabase> get() const {
    std::lock_guard lock(mutex_);
    return index_;
  }
  // Makes `index` the local index (null: none) and returns the one it
  // replaces.
  std::shared_ptr<IndexDatabase> reset(std::shared_ptr<IndexDatabase> index = nullptr) {
    std::lock_guard lock(mutex_);
    index_.swap(index);
    return index;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<IndexDatabase> index_;
};
