/*
 * Tells whether a folder sits where a medium is mounted under /media, /run/media or /mnt while
 * nothing is mounted there. It checks the folder's depth below that top and compares the device
 * numbers of the folder, its parent and the top.
 */
#include "sync/sync_medium_place.h"

#include <initializer_list>
#include <string_view>

#include "sync/sync_rules.h"

namespace {

struct MediaTop {
  std::string_view path;
  // The levels below it where a medium is mounted.
  std::initializer_list<int> levels;
};

int levelsBelow(const std::string& folder, std::string_view top) {
  int levels = 0;
  // Counts slashes followed by a name: "/media/u/stick" below "/media" gives 2, as does
  // "/run/media/u/stick" below "/run/media".
  for (size_t at = top.size(); at < folder.size(); ++at)
    if (folder[at] == '/' && at + 1 < folder.size()) ++levels;
  return levels;
}

}  // namespace

std::string unmountedMediumPlace(const std::string& folder, const SyncDeviceOf& deviceOf) {
  static const MediaTop kTops[] = {{"/media", {1, 2}}, {"/run/media", {2}}, {"/mnt", {1}}};
  for (const MediaTop& top : kTops) {
    if (folder == top.path || !folderIsWithin(folder, top.path)) continue;
    const int level = levelsBelow(folder, top.path);
    bool place = false;
    for (const int expected : top.levels) place = place || level == expected;
    // The first top the folder lies under decides. A folder at another depth, such as "/mnt/a/b",
    // gives empty without trying further tops.
    if (!place) return {};
    const std::string topPath(top.path);
    const auto own = deviceOf(folder), parent = deviceOf(parentSyncFolder(folder)), above = deviceOf(topPath);
    // A device that differs, or can't be told, means something is mounted there or above it, so
    // the result is empty.
    if (!own || !parent || !above || *own != *parent || *own != *above) return {};
    return "an empty folder on the volume of " + topPath + ", where media are mounted, with nothing mounted on it";
  }
  return {};
}
