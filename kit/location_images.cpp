/*
 * Loads one skin bitmap per location entry on the first call and keeps them for the program's
 * life. Every call then hands setLocationImageTable the identity table (entry n at index n), so
 * the engine's indexes and the bitmaps stay in step.
 */
#include "kit/location_images.h"

#include <array>
#include <numeric>

#include "core/location_kind.h"
#include "kit/skin.h"

namespace {

// The pictures carry their own transparency.
constexpr std::uint32_t kPictureKey = Skin::kNoColourKey;

std::array<wxBitmap, kLocationEntryCount>& images() {
  static std::array<wxBitmap, kLocationEntryCount> list;
  return list;
}

}  // namespace

void createLocationImageList() {
  static bool made = false;
  if (!made) {
    for (int entry = 0; entry < kLocationEntryCount; ++entry)
      images()[static_cast<std::size_t>(entry)] = Skin::bitmap(locationEntryBitmapId(entry), kPictureKey);
    made = true;
  }
  std::array<int, kLocationEntryCount> indexes{};
  std::iota(indexes.begin(), indexes.end(), 0);
  setLocationImageTable(indexes);
}

const wxBitmap& locationImage(int index) {
  static const wxBitmap none;
  // Outside the list, a shared default-constructed bitmap is returned.
  if (index < 0 || index >= kLocationEntryCount) return none;
  return images()[static_cast<std::size_t>(index)];
}
