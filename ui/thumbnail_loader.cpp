#include "ui/thumbnail_loader.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

#include <wx/log.h>
#include <wx/wfstream.h>

#include "platform/regular_file.h"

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

wxImage makeThumbnail(const std::string& path, int height) {
  // Only a regular file is read, opened without waiting: a pipe or a device
  // named like a picture would keep the reader waiting for ever.
  if (height <= 0) return {};
  const int fd = platform::openRegularFile(path);
  if (fd < 0) return {};
  wxFileInputStream stream(fd);  // closes the descriptor
  wxLogNull quiet;  // an unreadable picture is no error worth a message
  wxImage image;
  // A JPEG is scaled while it is decoded: no more pixels than needed. The
  // decoder is called itself: wxImage::LoadFile would scale any picture to
  // these bounds afterwards, to a width of 0 for a very narrow one.
  image.SetOption(wxIMAGE_OPTION_MAX_WIDTH, 4 * height);
  image.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, 2 * height);
  if (!stream.IsOk()) return {};
  bool loaded = false;
  for (wxObject* object : wxImage::GetHandlers()) {
    auto* handler = static_cast<wxImageHandler*>(object);
    if (handler->CanRead(stream)) {
      loaded = handler->LoadFile(&image, stream, false);
      break;
    }
  }
  if (!loaded || !image.IsOk() || image.GetHeight() <= 0 || image.GetWidth() <= 0) return {};
  // A GIF's (or an icon's) transparency is a mask colour: as alpha it
  // survives the scaling smoothly and the way to the main thread, which
  // carries the pixels and their alpha only.
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
  const long natural = static_cast<long>(image.GetWidth()) * height / image.GetHeight();
  const int width = static_cast<int>(std::clamp<long>(natural, std::max(1, height / 2), 2L * height));
  return image.Scale(width, height, wxIMAGE_QUALITY_HIGH);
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
  std::thread(run, shared_).detach();
}

ThumbnailLoader::~ThumbnailLoader() {
  *shared_->alive = false;
  {
    // The worker posts under this lock: once it is taken, nothing more is
    // posted to the owner that goes now.
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    shared_->requests.clear();
  }
  shared_->wake.notify_all();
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
  for (;;) {
    Request next;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->ending || !shared->requests.empty(); });
      if (shared->ending) return;
      next = std::move(shared->requests.front());
      shared->requests.pop_front();
    }
    // The pixels cross to the main thread as plain bytes: the image's
    // shared data is not for two threads.
    auto pixels = std::make_shared<Pixels>(toPixels(makeThumbnail(next.path, next.height)));
    std::lock_guard lock(shared->mutex);
    if (shared->ending) return;
    // Delivered on the main thread, unless the loader has gone by then.
    shared->poster([alive = shared->alive, delivery = shared->delivery, key = next.key, pixels] {
      if (*alive) delivery(key, fromPixels(*pixels));
    });
  }
}
