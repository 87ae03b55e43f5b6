#include "kit/file_icon_images.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/log.h>

#include "core/brisvane_app.h"
#include "kit/window_thread_road.h"

namespace {

std::unique_ptr<wxImageList> smallIcons;
std::unique_ptr<wxImageList> largeIcons;

// The first theme icon of `names` that loads, else the plain file's.
wxBitmap themeIcon(const std::vector<std::string>& names, int size) {
  wxLogNull quiet;  // a name the theme lacks is no message
  std::vector<std::string> tried = names;
  tried.push_back("text-x-generic");
  for (const std::string& name : tried) {
    wxBitmap bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(name), wxART_OTHER, wxSize(size, size));
    if (bitmap.IsOk()) {
      if (bitmap.GetWidth() != size || bitmap.GetHeight() != size) {
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(size, size, wxIMAGE_QUALITY_HIGH));
      }
      return bitmap;
    }
  }
  // No theme at all: an empty square keeps the indexes in step.
  wxImage blank(size, size);
  blank.SetRGB(wxRect(0, 0, size, size), 255, 255, 255);
  blank.InitAlpha();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) blank.SetAlpha(x, y, 0);
  return wxBitmap(blank);
}

// Puts the icon at `index` of a list; earlier places still empty get the
// plain file's icon, so every index given out stays valid.
void putIcon(wxImageList& list, int index, const std::vector<std::string>& names, int size) {
  while (list.GetImageCount() < index) list.Add(themeIcon({}, size));
  if (list.GetImageCount() == index) {
    list.Add(themeIcon(names, size));
  } else {
    list.Replace(index, themeIcon(names, size));
  }
}

}  // namespace

void installFileIconImages() {
  smallIcons = std::make_unique<wxImageList>(16, 16, true, 32);
  largeIcons = std::make_unique<wxImageList>(32, 32, true, 32);
  theApp.fileIcons.init(
      [](int index, const std::vector<std::string>& names) {
        if (!smallIcons || !largeIcons || index < 0) return;
        putIcon(*smallIcons, index, names, 16);
        putIcon(*largeIcons, index, names, 32);
      },
      postToWindowThread);
}

void removeFileIconImages() {
  theApp.fileIcons.release();
  smallIcons.reset();
  largeIcons.reset();
}

wxImageList* fileIconImages(bool large) { return large ? largeIcons.get() : smallIcons.get(); }
