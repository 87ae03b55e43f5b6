// Opens a file for the media preview player away from the window's thread:
// the open, and the local copy of a file on a medium that may stop answering
// (MediaPreviewPlayer::openFile), run on a worker, and the open file is
// handed to the window's thread. A medium that has not answered within
// platform::kMediumAnswerLimit is given up: the copy is called off, and
// the caller hears so at once instead of the file.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// An open file handed over by the worker, closed unless taken.
class OpenedMediaFile {
 public:
  explicit OpenedMediaFile(int fd) : fd_(fd) {}
  ~OpenedMediaFile();
  OpenedMediaFile(const OpenedMediaFile&) = delete;
  OpenedMediaFile& operator=(const OpenedMediaFile&) = delete;
  // The descriptor (-1: no regular file, or nothing opened), now the caller's.
  int take();

 private:
  int fd_;
};

// What the window's thread is told: the file (`gaveUp` false), or that its
// medium did not answer in time (`gaveUp` true, no file).
using MediaFileOpened = std::function<void(OpenedMediaFile& file, bool gaveUp)>;
// Starts opening `path`; `opened` runs once on the window's thread, unless
// the window kit has ended meanwhile. False when no worker could be had
// (nothing runs then).
bool openMediaFileAway(const std::string& path, MediaFileOpened opened);

// The call that opens a file on the worker; MediaPreviewPlayer::openFile
// unless a test sets one (empty: the default again).
using MediaFileOpener = std::function<int(const std::string& path, const std::atomic<bool>* stop)>;
void setMediaFileOpener(MediaFileOpener opener);
