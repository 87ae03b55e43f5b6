#include "ui/thumbnail_loader.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <wx/log.h>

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
  if (height <= 0) return {};
  wxLogNull quiet;  // an unreadable picture is no error worth a message
  wxImage image;
  // A JPEG is scaled while it is decoded: no more pixels than needed.
  image.SetOption(wxIMAGE_OPTION_MAX_WIDTH, 4 * height);
  image.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, 2 * height);
  if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY) || image.GetHeight() <= 0) return {};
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

ThumbnailLoader::ThumbnailLoader(Poster poster, Delivery delivery)
    : poster_(std::move(poster)), delivery_(std::move(delivery)), alive_(std::make_shared<bool>(true)) {
  worker_ = std::thread([this] { run(); });
}

ThumbnailLoader::~ThumbnailLoader() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    requests_.clear();
  }
  wake_.notify_all();
  worker_.join();
  *alive_ = false;
}

void ThumbnailLoader::request(std::uint64_t key, const std::string& path, int height) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({key, path, height});
  }
  wake_.notify_one();
}

void ThumbnailLoader::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void ThumbnailLoader::run() {
  for (;;) {
    Request next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !requests_.empty(); });
      if (ending_) return;
      next = std::move(requests_.front());
      requests_.pop_front();
    }
    // The pixels cross to the main thread as plain bytes: the image's
    // shared data is not for two threads.
    auto pixels = std::make_shared<Pixels>(toPixels(makeThumbnail(next.path, next.height)));
    // Delivered on the main thread, unless the loader has gone by then
    // (the flag is set and read there only).
    poster_([alive = alive_, delivery = delivery_, key = next.key, pixels] {
      if (*alive) delivery(key, fromPixels(*pixels));
    });
  }
}
