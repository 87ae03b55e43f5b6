// IndexProgress: how far the running index build is (files done and in
// total, time spent and the builder's estimate, a status text). The index
// threads write it and the tray icon reads it, so every field can be read
// while another thread writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class IndexProgress {
 public:
  IndexProgress() = default;
  IndexProgress(const IndexProgress&) = delete;
  IndexProgress& operator=(const IndexProgress&) = delete;
  virtual ~IndexProgress() = default;

  // The four counters back to 0 (the text stays).
  void reset() {
    filesDone = 0;
    filesTotal = 0;
    elapsedMs = 0;
    remainingMs = 0;
  }
  void setText(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::string getText() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

  std::atomic<int32_t> filesDone{0};
  std::atomic<int32_t> filesTotal{0};
  // The files (not the folders) in the index the last build made.
  std::atomic<int32_t> filesIndexed{0};
  std::atomic<int32_t> elapsedMs{0};
  std::atomic<int32_t> remainingMs{0};

 private:
  mutable std::mutex mutex_;
  std::string text_;
};
