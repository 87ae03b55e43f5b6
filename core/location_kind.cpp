/*
 * Sorts a path into a kind number and maps the kind, with a selected flag, to an entry of a
 * per-entry table. That table gives bitmap ids and, once it is set, image indexes. The constructor
 * settles the kind once, and getEntry turns a kind into an entry. The image indexes live in one
 * process-wide table guarded by tableMutex, which setLocationImageTable replaces and
 * freeLocationImageTable drops. A lookup therefore sees either a whole table or none.
 */
#include "core/location_kind.h"

#include <memory>
#include <mutex>

#include "platform/desktop_files.h"
#include "platform/volumes.h"

namespace {

constexpr std::array<int, kLocationEntryCount> kBitmapIds = {
    169, 166, 164, 165, 163, 167, 586, 169, 170, 169, 169, 171, 169, 169, 328, 169, 169, 180, 188, 190, 186, 185, 184, 1137,
    180, 183, 180, 180, 182, 180, 180, 337, 180, 180, 170, 171, 328, 338, 174, 176, 336, 339, 453, 340, 690, 457, 456};

std::mutex tableMutex;
std::unique_ptr<std::array<int, kLocationEntryCount>> imageTable;

// Returns 0 when no volume is found or its drive type is not listed.
int32_t driveKind(const std::string& path) {
  const auto volume = platform::volumeOfPath(path);
  if (!volume) return 0;
  switch (volume->driveType) {
    case platform::kDriveRemovable: return 4;
    case platform::kDriveFixed: return 1;
    case platform::kDriveRemote: return 5;
    case platform::kDriveCdRom: return 2;
    default: return 0;
  }
}

// Comparison is by exact string, and the first match in kOrder wins; 7 when no special folder
// matches.
int32_t specialFolderKind(const std::string& path) {
  static constexpr std::pair<SpecialFolder, int32_t> kOrder[] = {
      {SpecialFolder::MyDocuments, 9}, {SpecialFolder::Desktop, 15}, {SpecialFolder::Cookies, 16},
      {SpecialFolder::Favorites, 10},  {SpecialFolder::MyMusic, 11}, {SpecialFolder::MyPictures, 12},
      {SpecialFolder::MyVideo, 13},    {SpecialFolder::InternetCache, 14}};
  for (const auto& [folder, kind] : kOrder) {
    const auto found = getSpecialFolder(folder);
    if (found && *found == path) return kind;
  }
  return 7;
}

}  // namespace

// Null and empty paths give 6, as do paths that do not start with '/'. Paths that start with two
// slashes or two backslashes give 5. A drive kind of 0 or 1 is refined, so such a path ends as a
// special-folder kind or 7, never 0 or 1.
LocationKind::LocationKind(const char* path) {
  const std::string text = path ? path : "";
  if (text.empty()) {
    kind_ = 6;
  } else if (text.rfind("//", 0) == 0 || text.rfind("\\\\", 0) == 0) {
    kind_ = 5;
  } else if (text[0] != '/') {
    kind_ = 6;
  } else {
    kind_ = driveKind(text);
    if (kind_ == 0 || kind_ == 1) kind_ = specialFolderKind(text);
  }
}

int LocationKind::getEntry(bool selected, int32_t kind) const {
  if (kind == 0) kind = kind_;
  if (kind >= 1 && kind <= 16) return selected ? kind + 17 : kind;
  if (kind >= 34 && kind <= 37) return selected ? kind + 4 : kind;
  return selected ? 17 : 0;
}

int LocationKind::getImageIndex(bool selected, int32_t kind) const {
  const int entry = getEntry(selected, kind);
  std::lock_guard lock(tableMutex);
  // Returns -1 before setLocationImageTable is called and after freeLocationImageTable.
  return imageTable ? (*imageTable)[entry] : -1;
}

int LocationKind::getBitmapId(bool selected, int32_t kind) const {
  return locationEntryBitmapId(getEntry(selected, kind));
}

int locationEntryBitmapId(int entry) {
  // Returns 0 for any entry outside the table.
  return entry >= 0 && entry < kLocationEntryCount ? kBitmapIds[entry] : 0;
}

std::optional<SpecialFolder> locationEntrySpecialFolder(int entry) {
  // Selected entries fold back to their plain ones, so both name the same folder. For example, 26
  // becomes 9, which is MyDocuments.
  if (entry >= 26 && entry <= 33) entry -= 17;
  switch (entry) {
    case 9: return SpecialFolder::MyDocuments;
    case 10: return SpecialFolder::Favorites;
    case 11: return SpecialFolder::MyMusic;
    case 12: return SpecialFolder::MyPictures;
    case 13: return SpecialFolder::MyVideo;
    case 14: return SpecialFolder::InternetCache;
    case 15: return SpecialFolder::Desktop;
    case 16: return SpecialFolder::Cookies;
    default: return std::nullopt;
  }
}

void setLocationImageTable(const std::array<int, kLocationEntryCount>& indexes) {
  std::lock_guard lock(tableMutex);
  // The indexes are copied, so the caller's array need not outlive this call; any earlier table is
  // replaced.
  imageTable = std::make_unique<std::array<int, kLocationEntryCount>>(indexes);
}

void freeLocationImageTable() {
  std::lock_guard lock(tableMutex);
  imageTable.reset();
}

std::optional<std::string> getShellDisplayName(const std::string& path) { return platform::displayNameOf(path); }
