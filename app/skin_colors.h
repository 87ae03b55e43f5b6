// The window colours taken from the header bitmap of the skin: the middle
// colour is its pixel (2, 2), the bottom colour its pixel (width - 2,
// height - 2), the top colour the middle one lightened; the buttons' text is
// dark on a light header and white otherwise. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SkinColors {
  uint32_t top = 0;
  uint32_t middle = 0xFF8080;
  uint32_t bottom = 0x8080FF;
  uint32_t buttonText = 0xFFFFFF;
};

inline constexpr uint32_t kLightHeaderButtonText = 0x684500;

SkinColors skinColorsFromHeader(uint32_t middle, uint32_t bottom);

// The colours of the header bitmap file; nothing when it can't be read or
// is too small to have the two pixels.
std::optional<SkinColors> readSkinColors(const std::string& headerBitmapPath);

// loadSkinColors: stores the header's colours as TopBgColor, MidBgColor and
// BotBgColor and returns them; nothing (and no setting changed) without a
// readable header.
std::optional<SkinColors> loadSkinColors(const std::string& headerBitmapPath);
