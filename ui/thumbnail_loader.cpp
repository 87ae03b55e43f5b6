#include "ui/thumbnail_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/medium_probe.h"
#include "platform/regular_file.h"
#include "ui/picture_size.h"

bool isThumbnailPicture(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  extension += '.';
  // Vector pictures (WMF, EMF) have no decoder here: they show their icon.
  static const std::string kPictures = ".JPG.GIF.TIF.BMP.ICO.JPEG.PNG.TIFF.";
  return extension.size() > 2 && kPictures.find(extension) != std::string::npos;
}

namespace {

// The worker's calls into the file system, watched: `enter` answers false
// when the decode is abandoned (nothing more is read), `leave` follows
// each call that was entered.
struct FileGate {
  std::function<bool()> enter;
  std::function<void()> leave;
};

// Reads `size` bytes at `offset` of the open file `fd` of `fileSize` bytes,
// through the gate.
bool readAt(int fd, std::uint64_t fileSize, const FileGate* gate, std::uint64_t offset, void* buffer,
            std::size_t size) {
  if (offset > fileSize || size > fileSize - offset) return false;
  if (gate && !gate->enter()) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (gate) gate->leave();
  return done == size;
}

// The thumbnail of `path`, with the worker's calls through `gate` (none:
// unwatched). The header is checked here first, the cheap refusal; the
// decode itself runs in a child under its budget, ended by `stop`.
ThumbnailDecode thumbnailOf(ThumbnailDecoder& decoder, const std::string& path, int height, const FileGate* gate,
                            const std::stop_token& stop = {}) {
  // Only a regular file is read, opened without waiting: a pipe or a device
  // named like a picture would keep the reader waiting for ever.
  ThumbnailDecode decode;
  if (height <= 0) return decode;
  if (gate && !gate->enter()) return decode;
  struct stat status {};
  const int fd = platform::openRegularFile(path, &status);
  if (gate) gate->leave();
  if (fd < 0) return decode;
  const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
  // The size first: a few bytes may declare more pixels than memory holds.
  const std::optional<PictureSize> size =
      readPictureSize([&](std::uint64_t offset, void* buffer, std::size_t length) {
        return readAt(fd, fileSize, gate, offset, buffer, length);
      });
  if (!size || !isWithinThumbnailBound(*size, height)) {
    decode.outcome = ThumbnailDecode::Outcome::Refused;
  }
  ::close(fd);
  if (decode.outcome != ThumbnailDecode::Outcome::Refused && (!gate || gate->enter())) {
    // The child reads the file itself: a medium that hangs holds it, and
    // the worker that waits for it is in a file call.
    decode = decoder.decode(path, height, stop);
    if (gate) gate->leave();
  }
  return decode;
}

wxImage fromPixels(const ThumbnailPixels& p) {
  if (p.width <= 0 || p.height <= 0) return {};
  wxImage image(p.width, p.height, false);
  std::copy(p.rgb.begin(), p.rgb.end(), image.GetData());
  if (!p.alpha.empty()) {
    image.SetAlpha();
    std::copy(p.alpha.begin(), p.alpha.end(), image.GetAlpha());
  }
  return image;
}

}  // namespace

wxImage makeThumbnail(const std::string& path, int height) {
  ThumbnailDecoder decoder;
  return fromPixels(thumbnailOf(decoder, path, height, nullptr).pixels);
}

ThumbnailLoader::ThumbnailLoader(Poster poster, Delivery delivery, ThumbnailBudget budget)
    : shared_(std::make_shared<Shared>()) {
  shared_->poster = std::move(poster);
  shared_->delivery = std::move(delivery);
  shared_->budget = budget;
  shared_->alive = std::make_shared<bool>(true);
  worker_ = std::thread(run, shared_);
}

ThumbnailLoader::~ThumbnailLoader() {
  *shared_->alive = false;
  std::unique_lock lock(shared_->mutex);
  // The worker posts under this lock: once it is taken, nothing more is
  // posted to the owner that goes now, and nothing more is read.
  shared_->ending = true;
  shared_->stop.request_stop();  // a decode under way ends with its child
  shared_->requests.clear();
  shared_->wake.notify_all();
  // A decode under way ends soon once its reads fail; a read that a medium
  // holds up is left to the process's end.
  while (!shared_->settled.wait_for(lock, platform::kMediumAnswerLimit, [&] { return shared_->finished; })) {
    if (shared_->inFileCall) {
      shared_->abandoned = true;
      break;
    }
  }
  const bool abandoned = shared_->abandoned;
  lock.unlock();
  if (abandoned) worker_.detach();
  else worker_.join();
}

void ThumbnailLoader::request(std::uint64_t key, const std::string& path, int height) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->requests.push_back({key, path, height});
  }
  shared_->wake.notify_one();
}

void ThumbnailLoader::clear() {
  std::lock_guard lock(shared_->mutex);
  shared_->requests.clear();
}

void ThumbnailLoader::run(std::shared_ptr<Shared> shared) {
  Shared& state = *shared;
  const FileGate gate{[&state] {
                        std::lock_guard lock(state.mutex);
                        if (state.ending) return false;
                        state.inFileCall = true;
                        return true;
                      },
                      [&state] {
                        std::unique_lock lock(state.mutex);
                        state.inFileCall = false;
                        if (!state.abandoned) return;
                        // The loader has gone, and the toolkit may go
                        // any time: never return into it.
                        lock.unlock();
                        for (;;) ::pause();
                      }};
  ThumbnailDecoder decoder({}, state.budget);
  for (;;) {
    Request next;
    {
      std::unique_lock lock(state.mutex);
      if (!state.wake.wait_for(lock, state.budget.idle, [&] { return state.ending || !state.requests.empty(); })) {
        lock.unlock();
        decoder.endChild();
        continue;
      }
      if (state.ending) break;
      next = std::move(state.requests.front());
      state.requests.pop_front();
    }
    // A picture refused once is not looked at again while it stays the same.
    std::string identity;
    struct stat status {};
    if (gate.enter()) {
      if (::stat(next.path.c_str(), &status) == 0)
        identity = next.path + '\n' + std::to_string(status.st_size) + '\n' +
                   std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec);
      gate.leave();
    }
    // So is one whose decode failed or ran out of its budget.
    const bool refused = !identity.empty() && state.refused.contains(identity);
    // The pixels cross to the main thread as plain bytes: the image's
    // shared data is not for two threads.
    auto pixels = std::make_shared<ThumbnailPixels>();
    bool settled = false;
    if (!refused) {
      ThumbnailDecode decode = thumbnailOf(decoder, next.path, next.height, &gate, state.stop.get_token());
      settled = decode.settled();
      *pixels = std::move(decode.pixels);
    }
    if (settled && !identity.empty()) {
      if (state.refused.size() >= 10000) state.refused.clear();
      state.refused.insert(identity);
    }
    std::lock_guard lock(state.mutex);
    if (state.ending) break;
    // Delivered on the main thread, unless the loader has gone by then.
    state.poster([alive = state.alive, delivery = state.delivery, key = next.key, pixels] {
      if (*alive) delivery(key, fromPixels(*pixels));
    });
  }
  std::lock_guard lock(state.mutex);
  state.finished = true;
  state.settled.notify_all();
}
