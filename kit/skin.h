// The skin: the program's bitmaps and icons as PNG files named by their
// resource id ("<id>.png") in the skin folder, which the build puts beside
// the program ("<program folder>/skin"). Images are loaded once and kept.
// Transparent parts are the PNG's alpha; an opaque image given a colour key
// loses the pixels of that colour instead.
#pragma once

#include <cstdint>
#include <string>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

// The two colours the skin's pictures use for "transparent".
inline constexpr std::uint32_t kMagentaKey = 0xFF00FF;
inline constexpr std::uint32_t kGreenKey = 0xCEFFCE;

class Skin {
 public:
  // The folder of the PNG files; "<executable's folder>/skin" unless set.
  static void setFolder(std::string folder);
  static std::string folder();

  static bool exists(int id);
  // Invalid (IsOk() false) when the id has no file or it can't be read.
  static wxImage image(int id);
  // `colourKey` is a COLORREF (0x00BBGGRR) or kNoColourKey.
  static wxBitmap bitmap(int id, std::uint32_t colourKey = kNoColourKey);
  static wxIcon icon(int id);
  // Image `index` of a strip of images each `width` pixels wide.
  static wxBitmap stripImage(int id, int index, int width);
  // Forgets the loaded images (a skin folder change, tests).
  static void clearCache();

  static constexpr std::uint32_t kNoColourKey = 0xFFFFFFFF;
};

// A COLORREF (0x00BBGGRR) as a colour, and back.
wxColour colourFromRef(std::uint32_t colorRef);
std::uint32_t colourRef(const wxColour& colour);
