// The skinned windows' background: a vertical gradient from the top colour
// to the middle colour over the upper half and from the middle colour to the
// bottom colour over the lower half, with a dark line at the bottom.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxDC;

// COLORREF values (0x00BBGGRR).
struct SkinColours {
  std::uint32_t top = 0xFF0000;
  std::uint32_t middle = 0xFF8080;
  std::uint32_t bottom = 0xFFBFBF;
};

// The settings TopBgColor, MidBgColor and BotBgColor; tests may install
// their own (empty restores the settings).
SkinColours skinColours();
void installSkinColours(std::function<SkinColours()> colours);

void paintSkinBackground(wxDC& dc, const wxRect& client, const SkinColours& colours);

// The colour of text drawn on `background` (a COLORREF): black on a light
// colour, white on a dark one. Text on the skin takes it rather than the
// desktop theme's label colour, which a dark theme makes light.
wxColour readableTextOn(std::uint32_t background);

class wxImage;

// The skin colours a header picture gives: the middle colour is its pixel
// (2, 2), the bottom colour its pixel (width - 2, height - 2), the top colour
// the middle one lightened (each channel 255 - (255 - c) / 4). `lightHeader`
// tells whether two or three channels of the middle colour lie above 128.
// (The program stores them in the settings at start-up; the windows use
// this only before the settings are open.)
SkinColours skinColoursOfHeader(const wxImage& header, bool* lightHeader = nullptr);
// The header picture's id: the setting MainScreenBmp, 534 before the
// settings are open.
int headerBitmapId();

class wxWindow;

// A window that paints the skin background; its children that draw their
// own background (skinned buttons, sizer bars) paint the part under them.
class SkinnedSurface {
 public:
  virtual ~SkinnedSurface() = default;
  virtual SkinColours surfaceColours() const { return skinColours(); }
  // Paints the surface's background into `client` (its client area placed
  // in `dc`'s coordinates); a window with pictures in its background paints
  // them too, so the controls over them show the same.
  virtual void paintSurface(wxDC& dc, const wxRect& client) const {
    paintSkinBackground(dc, client, surfaceColours());
  }
};

// Paints, in `child`'s client coordinates, what its skinned top-level
// window shows under it; the parent's background colour when the window is
// not skinned.
void paintBackgroundUnder(wxDC& dc, const wxWindow& child);
