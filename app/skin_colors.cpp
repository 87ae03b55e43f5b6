/*
 * Turns a skin's header bitmap into window colours. readSkinColors loads the image and samples two
 * pixels set in from its corners, skinColorsFromHeader derives the top colour and the button text
 * from them, and loadSkinColors stores the result in the settings and in theApp's skin fields. The
 * PNG handler is registered the first time one is needed.
 */
#include "app/skin_colors.h"

#include <wx/image.h>
#include <wx/log.h>

#include "core/brisvane_app.h"

namespace {

// Shift 0 gives red, 8 gives green and 16 gives blue in the 0x00BBGGRR layout.
uint32_t channel(uint32_t color, int shift) { return (color >> shift) & 0xFF; }

}  // namespace

SkinColors skinColorsFromHeader(uint32_t middle, uint32_t bottom) {
  SkinColors colors;
  colors.middle = middle;
  colors.bottom = bottom;
  colors.top = 0;
  int lightChannels = 0;
  for (int shift : {0, 8, 16}) {
    const uint32_t c = channel(middle, shift);
    // Each channel moves three quarters of the way toward 255. A channel of 64 becomes 255 - 191/4
    // = 255 - 47 = 208.
    colors.top |= (255 - (255 - c) / 4) << shift;
    // A channel counts as light only when it is strictly above 128, so a mid-grey 0x808080 has no
    // light channels and gets white button text.
    if (c > 128) ++lightChannels;
  }
  colors.buttonText = lightChannels >= 2 ? kLightHeaderButtonText : 0xFFFFFF;
  return colors;
}

std::optional<SkinColors> readSkinColors(const std::string& headerBitmapPath) {
  if (!wxFileExists(headerBitmapPath)) return std::nullopt;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage header;
  {
    wxLogNull quiet;  // a damaged file is simply no header
    if (!header.LoadFile(headerBitmapPath, wxBITMAP_TYPE_ANY)) return std::nullopt;
  }
  const int width = header.GetWidth();
  const int height = header.GetHeight();
  if (width < 3 || height < 3) return std::nullopt;
  auto pixel = [&header](int x, int y) {
    return uint32_t(header.GetRed(x, y)) | uint32_t(header.GetGreen(x, y)) << 8 | uint32_t(header.GetBlue(x, y)) << 16;
  };
  return skinColorsFromHeader(pixel(2, 2), pixel(width - 2, height - 2));
}

std::optional<SkinColors> loadSkinColors(const std::string& headerBitmapPath) {
  const std::optional<SkinColors> colors = readSkinColors(headerBitmapPath);
  if (!colors) return std::nullopt;
  // Each value is saved only when it differs from the stored one.
  theApp.settings.setBgColors(int32_t(colors->top), int32_t(colors->middle), int32_t(colors->bottom));
  theApp.skinTopColor = colors->top;
  theApp.skinMidColor = colors->middle;
  theApp.skinBotColor = colors->bottom;
  return colors;
}
