/*
 * Loads skin PNGs by id from one folder and caches them as images, and as bitmaps for each colour
 * key. The caches are plain maps with no lock. setFolder empties both, so no picture from an old
 * folder lingers.
 */
#include "kit/skin.h"

#include <map>
#include <mutex>

#include <wx/filename.h>
#include <wx/log.h>

#include "platform/program_path.h"

namespace {

// Images are loaded and used on the main thread only; the lock keeps the
// folder name sound for the rare reader elsewhere.
std::mutex folderMutex;
std::string skinFolder;
std::map<int, wxImage> images;
// Keyed by id and colour key: one image masked with different keys gives different bitmaps.
std::map<std::pair<int, std::uint32_t>, wxBitmap> bitmaps;

std::string pathOf(int id) { return Skin::folder() + "/" + std::to_string(id) + ".png"; }

}  // namespace

void Skin::setFolder(std::string folder) {
  {
    std::lock_guard lock(folderMutex);
    skinFolder = std::move(folder);
  }
  clearCache();
}

std::string Skin::folder() {
  {
    std::lock_guard lock(folderMutex);
    if (!skinFolder.empty()) return skinFolder;
  }
  const std::string exe = platform::executablePath();
  const auto slash = exe.rfind('/');
  // Example: an executable at /opt/app/prog gives /opt/app/skin; a path with no slash gives
  // ./skin.
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/skin";
}

bool Skin::exists(int id) { return id >= 0 && wxFileName::FileExists(wxString::FromUTF8(pathOf(id))); }

wxImage Skin::image(int id) {
  if (id < 0) return {};
  auto found = images.find(id);
  if (found != images.end()) return found->second;
  wxImage loaded;
  if (exists(id)) {
    wxLogNull quiet;  // a damaged file is a missing image, not a message box
    loaded.LoadFile(wxString::FromUTF8(pathOf(id)), wxBITMAP_TYPE_PNG);
  }
  // A failed load is cached too, as an invalid image, so a missing file is looked for only once
  // until clearCache.
  images.emplace(id, loaded);
  return loaded;
}

wxBitmap Skin::bitmap(int id, std::uint32_t colourKey) {
  const auto key = std::make_pair(id, colourKey);
  auto found = bitmaps.find(key);
  if (found != bitmaps.end()) return found->second;
  wxImage picture = image(id);
  wxBitmap made;
  if (picture.IsOk()) {
    // An image with its own alpha ignores the key; otherwise the key colour becomes a mask, which
    // InitAlpha turns into alpha.
    if (colourKey != kNoColourKey && !picture.HasAlpha()) {
      const wxColour key = colourFromRef(colourKey);
      picture.SetMaskColour(key.Red(), key.Green(), key.Blue());
      picture.InitAlpha();
    }
    made = wxBitmap(picture);
  }
  bitmaps.emplace(key, made);
  return made;
}

wxIcon Skin::icon(int id) {
  wxIcon made;
  const wxBitmap picture = bitmap(id);
  if (picture.IsOk()) made.CopyFromBitmap(picture);
  return made;
}

wxBitmap Skin::stripImage(int id, int index, int width) {
  const wxImage strip = image(id);
  // Example: a strip 64 pixels wide of images 16 wide holds indexes 0 to 3; index 4 would need 80
  // pixels, so an invalid bitmap comes back.
  if (!strip.IsOk() || width <= 0 || index < 0 || (index + 1) * width > strip.GetWidth()) return {};
  return wxBitmap(strip.GetSubImage(wxRect(index * width, 0, width, strip.GetHeight())));
}

void Skin::clearCache() {
  images.clear();
  bitmaps.clear();
}

wxColour colourFromRef(std::uint32_t colorRef) {
  // Red is the low byte: 0x00FF0000 is pure blue.
  return wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

std::uint32_t colourRef(const wxColour& colour) {
  return static_cast<std::uint32_t>(colour.Red()) | (static_cast<std::uint32_t>(colour.Green()) << 8) |
         (static_cast<std::uint32_t>(colour.Blue()) << 16);
}
