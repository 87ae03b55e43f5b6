// The skinned windows' background: a vertical gradient from the top colour
// to the middle colour over the upper half and from the middle colour to the
// bottom colour over the lower half, with a dark line at the bottom.
#pragma once

#include <cstdint>
#include <functional>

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
