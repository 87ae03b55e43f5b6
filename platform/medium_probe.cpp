#include "platform/medium_probe.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// One look at a medium, shared by its worker and the caller waiting on it.
struct Look {
  bool done = false;
};

// Every medium whose look hangs, with that look. One lock and one signal
// for all: looks are few and short, and a hanging one is never waited on
// again. Made once and never destroyed, as a worker that hangs may come
// back while the process ends.
struct Media {
  std::mutex mutex;
  std::condition_variable lookEnded;
  std::map<std::string, std::shared_ptr<Look>> hanging;

  static Media& instance() {
    static Media* media = new Media;
    return *media;
  }
};

// Looks started on a worker, for the tests' count.
std::atomic<uint64_t> looksStarted{0};

}  // namespace

bool mayHang(const VolumeInfo& volume) {
  return fileSystemMayHang(volume.driveType, volume.fsType);
}

bool mediumAnswers(const std::string& mountPoint) {
  Media& media = Media::instance();
  std::lock_guard lock(media.mutex);
  return media.hanging.find(mountPoint) == media.hanging.end();
}

namespace detail {

bool lookAtMedium(const std::string& mountPoint, std::function<void()> look, std::chrono::milliseconds limit) {
  Media& media = Media::instance();
  auto shared = std::make_shared<Look>();
  {
    std::lock_guard lock(media.mutex);
    if (media.hanging.count(mountPoint) != 0) return false;
  }
  try {
    std::thread([&media, shared, mountPoint, look = std::move(look)] {
      // The kernel answers a stat (and a listing) from its cache for a
      // while after the driver last did: a FUSE driver that has stopped
      // looks alive so. Its medium's size always comes from the driver
      // itself, so a driver that does not answer holds the look here.
      struct statfs size {};
      ::statfs(mountPoint.c_str(), &size);
      look();
      std::lock_guard lock(media.mutex);
      shared->done = true;
      // The medium answers again once the look that hung comes back.
      const auto found = media.hanging.find(mountPoint);
      if (found != media.hanging.end() && found->second == shared) media.hanging.erase(found);
      media.lookEnded.notify_all();
    }).detach();
    ++looksStarted;
  } catch (const std::system_error&) {
    return false;  // no thread to be had: better no answer than a look that may hang
  }
  std::unique_lock lock(media.mutex);
  if (media.lookEnded.wait_for(lock, limit, [&] { return shared->done; })) return true;
  media.hanging.emplace(mountPoint, shared);
  return false;
}

}  // namespace detail

uint64_t mediumLooksStarted() { return looksStarted; }

bool anyMediumSilent() {
  Media& media = Media::instance();
  std::lock_guard lock(media.mutex);
  return !media.hanging.empty();
}

bool pathMayHang(const std::string& path) {
  const std::optional<VolumeInfo> volume = volumeOfPath(path);
  return volume && mayHang(*volume);
}

bool pathExists(const std::string& path) {
  return probePath(path, [path] {
           struct stat info {};
           return ::stat(path.c_str(), &info) == 0;
         }).value_or(false);
}

}  // namespace platform
