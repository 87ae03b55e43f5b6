#include "kit/media_file_opening.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "kit/media_preview_player.h"
#include "kit/window_thread_road.h"
#include "platform/medium_probe.h"

namespace {

std::mutex openerMutex;
MediaFileOpener testOpener;

MediaFileOpener currentOpener() {
  const std::lock_guard lock(openerMutex);
  if (testOpener) return testOpener;
  return [](const std::string& path, const std::atomic<bool>* stop) { return MediaPreviewPlayer::openFile(path, stop); };
}

// What the opening worker and the worker that watches its time share.
struct Opening {
  std::mutex mutex;
  std::condition_variable settled;
  bool finished = false;
  std::atomic<bool> stop{false};
  // The window's thread hears once: of the file or of the give-up.
  std::atomic<bool> told{false};
};

void tell(const std::shared_ptr<Opening>& opening, const MediaFileOpened& opened, int fd, bool gaveUp) {
  auto file = std::make_shared<OpenedMediaFile>(fd);
  if (opening->told.exchange(true)) return;  // `file` closes the late descriptor
  // A call dropped by a closed road closes the file with it.
  handToWindowThread([opened, file, gaveUp] { opened(*file, gaveUp); });
}

}  // namespace

OpenedMediaFile::~OpenedMediaFile() {
  if (fd_ >= 0) ::close(fd_);
}

int OpenedMediaFile::take() { return std::exchange(fd_, -1); }

bool openMediaFileAway(const std::string& path, MediaFileOpened opened) {
  auto opening = std::make_shared<Opening>();
  const MediaFileOpener opener = currentOpener();
  try {
    std::thread([opening, opened, opener, path] {
      const int fd = opener(path, &opening->stop);
      {
        const std::lock_guard lock(opening->mutex);
        opening->finished = true;
      }
      opening->settled.notify_all();
      tell(opening, opened, fd, false);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  // The opener may be held by its medium for good: its time is watched
  // apart from it. Without a watcher the file is still told when it opens.
  try {
    std::thread([opening, opened] {
      std::unique_lock lock(opening->mutex);
      if (opening->settled.wait_for(lock, platform::kMediumAnswerLimit, [&] { return opening->finished; })) return;
      lock.unlock();
      opening->stop = true;
      tell(opening, opened, -1, true);
    }).detach();
  } catch (const std::system_error&) {
  }
  return true;
}

void setMediaFileOpener(MediaFileOpener opener) {
  const std::lock_guard lock(openerMutex);
  testOpener = std::move(opener);
}
