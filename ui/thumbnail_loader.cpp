#include "ui/thumbnail_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include <wx/log.h>
#include <wx/stream.h>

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

// A picture file for the decoders, whose every read passes the gate.
class PictureStream : public wxInputStream {
 public:
  PictureStream(int fd, std::uint64_t size, const FileGate* gate) : fd_(fd), size_(size), gate_(gate) {}
  ~PictureStream() override { ::close(fd_); }
  PictureStream(const PictureStream&) = delete;
  PictureStream& operator=(const PictureStream&) = delete;
  bool IsSeekable() const override { return true; }
  wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(size_); }

  // Reads `size` bytes at `offset` without moving the stream.
  bool readAt(std::uint64_t offset, void* buffer, std::size_t size) {
    if (offset > size_ || size > size_ - offset) return false;
    if (gate_ && !gate_->enter()) return false;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (gate_) gate_->leave();
    return done == size;
  }

 protected:
  size_t OnSysRead(void* buffer, size_t size) override {
    if (gate_ && !gate_->enter()) {
      m_lasterror = wxSTREAM_READ_ERROR;
      return 0;
    }
    ssize_t got;
    do got = ::read(fd_, buffer, size);
    while (got < 0 && errno == EINTR);
    if (gate_) gate_->leave();
    if (got <= 0) {
      m_lasterror = got == 0 ? wxSTREAM_EOF : wxSTREAM_READ_ERROR;
      return 0;
    }
    return static_cast<size_t>(got);
  }
  wxFileOffset OnSysSeek(wxFileOffset position, wxSeekMode mode) override {
    const int whence = mode == wxFromStart ? SEEK_SET : mode == wxFromCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(fd_, position, whence);
  }
  wxFileOffset OnSysTell() const override { return ::lseek(fd_, 0, SEEK_CUR); }

 private:
  int fd_;
  std::uint64_t size_;
  const FileGate* gate_;
};

wxBitmapType decoderOf(PictureKind kind) {
  switch (kind) {
    case PictureKind::Png:
      return wxBITMAP_TYPE_PNG;
    case PictureKind::Jpeg:
    case PictureKind::JpegProgressive:
      return wxBITMAP_TYPE_JPEG;
    case PictureKind::Gif:
      return wxBITMAP_TYPE_GIF;
    case PictureKind::Bmp:
      return wxBITMAP_TYPE_BMP;
    case PictureKind::Tiff:
      return wxBITMAP_TYPE_TIFF;
    case PictureKind::Ico:
      return wxBITMAP_TYPE_ICO;
  }
  return wxBITMAP_TYPE_INVALID;
}

// makeThumbnail with its reads through `gate` (none: unwatched). `refused`
// is set when the header declares no picture within the bound.
wxImage thumbnailOf(const std::string& path, int height, const FileGate* gate, bool* refused) {
  // Only a regular file is read, opened without waiting: a pipe or a device
  // named like a picture would keep the reader waiting for ever.
  if (height <= 0) return {};
  if (gate && !gate->enter()) return {};
  struct stat status {};
  const int fd = platform::openRegularFile(path, &status);
  if (gate) gate->leave();
  if (fd < 0) return {};
  PictureStream stream(fd, static_cast<std::uint64_t>(status.st_size), gate);
  // The size first: a few bytes may declare more pixels than memory holds.
  const std::optional<PictureSize> size =
      readPictureSize([&](std::uint64_t offset, void* buffer, std::size_t length) {
        return stream.readAt(offset, buffer, length);
      });
  if (!size || !isWithinThumbnailBound(*size, height)) {
    *refused = true;
    return {};
  }
  // The decoder of the kind measured, not the first that claims the file.
  auto* handler = wxImage::FindHandler(decoderOf(size->kind));
  if (!handler) return {};
  wxLogNull quiet;  // an unreadable picture is no error worth a message
  wxImage image;
  // A JPEG is scaled while it is decoded: no more pixels than needed. The
  // decoder is called itself: wxImage::LoadFile would scale any picture to
  // these bounds afterwards, to a width of 0 for a very narrow one.
  image.SetOption(wxIMAGE_OPTION_MAX_WIDTH, 4 * height);
  image.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, 2 * height);
  const bool loaded = handler->LoadFile(&image, stream, false);
  if (!loaded || !image.IsOk() || image.GetHeight() <= 0 || image.GetWidth() <= 0) return {};
  // A GIF's (or an icon's) transparency is a mask colour: as alpha it
  // survives the scaling smoothly and the way to the main thread, which
  // carries the pixels and their alpha only.
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
  const long natural = static_cast<long>(image.GetWidth()) * height / image.GetHeight();
  const int width = static_cast<int>(std::clamp<long>(natural, std::max(1, height / 2), 2L * height));
  return image.Scale(width, height, wxIMAGE_QUALITY_HIGH);
}

}  // namespace

wxImage makeThumbnail(const std::string& path, int height) {
  bool refused = false;
  return thumbnailOf(path, height, nullptr, &refused);
}

namespace {

struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb, alpha;
};

Pixels toPixels(const wxImage& image) {
  Pixels p;
  if (!image.IsOk()) return p;
  p.width = image.GetWidth();
  p.height = image.GetHeight();
  const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  p.rgb.assign(image.GetData(), image.GetData() + 3 * n);
  if (image.HasAlpha()) p.alpha.assign(image.GetAlpha(), image.GetAlpha() + n);
  return p;
}

wxImage fromPixels(const Pixels& p) {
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

ThumbnailLoader::ThumbnailLoader(Poster poster, Delivery delivery) : shared_(std::make_shared<Shared>()) {
  shared_->poster = std::move(poster);
  shared_->delivery = std::move(delivery);
  shared_->alive = std::make_shared<bool>(true);
  worker_ = std::thread(run, shared_);
}

ThumbnailLoader::~ThumbnailLoader() {
  *shared_->alive = false;
  std::unique_lock lock(shared_->mutex);
  // The worker posts under this lock: once it is taken, nothing more is
  // posted to the owner that goes now, and nothing more is read.
  shared_->ending = true;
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
  for (;;) {
    Request next;
    {
      std::unique_lock lock(state.mutex);
      state.wake.wait(lock, [&] { return state.ending || !state.requests.empty(); });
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
    bool refused = !identity.empty() && state.refused.contains(identity);
    // The pixels cross to the main thread as plain bytes: the image's
    // shared data is not for two threads.
    auto pixels = std::make_shared<Pixels>();
    if (!refused) *pixels = toPixels(thumbnailOf(next.path, next.height, &gate, &refused));
    if (refused && !identity.empty()) {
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
