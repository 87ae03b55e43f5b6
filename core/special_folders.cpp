/*
 * Resolves the user's special folders on Linux. The XDG media and desktop folders come from
 * user-dirs.dirs, the profile is $HOME and the Internet cache is the XDG cache folder; every other
 * folder gives nothing. `getSpecialFolder` is the entry point: it checks a per-folder cache under
 * a mutex, otherwise calls `lookUp`, and stores only results that were found, so a miss is looked
 * up again on the next call. `forgetSpecialFolders` empties the cache. `parseUserDirsEntry` is a
 * pure text parser that `fromUserDirs` feeds with the file's contents.
 */
#include "core/special_folders.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/files.h"

namespace {

// Profiles is the last enumerator and they count from 0, so this gives one slot per folder, 14 in
// all.
constexpr size_t kFolderCount = static_cast<size_t>(SpecialFolder::Profiles) + 1;

// Guards only the cache. Lookups run outside the lock, so two threads may both look a folder up,
// and the later store wins.
std::mutex cacheMutex;
std::array<std::optional<std::string>, kFolderCount> cache;

std::string homeFolder() { return platform::environmentFolder("HOME"); }

std::string userDirsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; an unset, empty or relative value falls back to
  // ~/.config.
  if (config && *config == '/') return std::string(config) + "/user-dirs.dirs";
  return homeFolder() + "/.config/user-dirs.dirs";
}

std::optional<std::string> fromUserDirs(const char* key) {
  const std::string home = homeFolder();
  if (home.empty()) return std::nullopt;
  std::string text;
  // An unreadable file is treated as an empty one, so for the desktop the ~/Desktop default can
  // still apply.
  if (!platform::readWholeFile(userDirsFile(), &text)) text.clear();
  auto found = parseUserDirsEntry(text, key, home);
  // Without a configured desktop the desktop is ~/Desktop, as in every XDG desktop.
  if (!found && std::string_view(key) == "XDG_DESKTOP_DIR") found = home + "/Desktop";
  return found;
}

std::optional<std::string> lookUp(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::MyDocuments: return fromUserDirs("XDG_DOCUMENTS_DIR");
    case SpecialFolder::MyPictures: return fromUserDirs("XDG_PICTURES_DIR");
    case SpecialFolder::MyMusic: return fromUserDirs("XDG_MUSIC_DIR");
    case SpecialFolder::MyVideo: return fromUserDirs("XDG_VIDEOS_DIR");
    case SpecialFolder::Desktop: return fromUserDirs("XDG_DESKTOP_DIR");
    case SpecialFolder::Profiles: {
      // A user's profile is their home folder; the folder above it holds
      // the other users' homes, which are none of this user's business.
      const std::string home = homeFolder();
      // Without a home folder there is no profile.
      if (home.empty()) return std::nullopt;
      return home;
    }
    case SpecialFolder::InternetCache: {
      // Programs keep what they fetch and can fetch again in the user's
      // cache folder, the program's own work files among it.
      const std::string cache = platform::environmentFolder("XDG_CACHE_HOME");
      // For example, with XDG_CACHE_HOME unset and HOME=/home/a, the code below gives
      // /home/a/.cache.
      if (!cache.empty()) return cache;
      const std::string home = homeFolder();
      if (home.empty()) return std::nullopt;
      return home + "/.cache";
    }
    // Favorites, Cookies, History, NetHood, CDBurnArea, Windows and ProgramFiles all land here.
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> parseUserDirsEntry(const std::string& fileText, const std::string& key,
                                              const std::string& home) {
  // The first line whose key matches decides: later duplicates are ignored, and a malformed first
  // match gives nothing rather than trying further lines.
  size_t start = 0;
  while (start < fileText.size()) {
    size_t end = fileText.find('\n', start);
    if (end == std::string::npos) end = fileText.size();
    std::string_view line(fileText.data() + start, end - start);
    // A last line without '\n' sets start past the end, which ends the loop.
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The key must be followed directly by '=', so longer keys sharing the prefix, "KEY =" and
    // lines starting with '#' don't match.
    if (line.substr(0, key.size()) != key || line.substr(key.size(), 1) != "=") continue;
    std::string_view value = line.substr(key.size() + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::string path;
    // For example, with home /home/a, "$HOME/Documents/" becomes /home/a/Documents after the
    // trailing '/' is stripped; "$HOME" alone becomes /home/a, which is rejected below.
    if (value.substr(0, 5) == "$HOME") path = home + std::string(value.substr(5));
    else if (!value.empty() && value.front() == '/') path = std::string(value);
    else return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // A folder set to the home folder itself means "not configured".
    if (path == home) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> getSpecialFolder(SpecialFolder folder) {
  // Every enumerator is below kFolderCount, so the slot is in range.
  const size_t slot = static_cast<size_t>(folder);
  {
    std::lock_guard lock(cacheMutex);
    if (cache[slot]) return cache[slot];
  }
  auto found = lookUp(folder);
  // Only found folders are kept; a miss is looked up again on the next call.
  if (found) {
    std::lock_guard lock(cacheMutex);
    cache[slot] = found;
  }
  return found;
}

void forgetSpecialFolders() {
  std::lock_guard lock(cacheMutex);
  for (auto& entry : cache) entry.reset();
}

std::optional<std::string> getMyDocumentsFolder() { return getSpecialFolder(SpecialFolder::MyDocuments); }
std::optional<std::string> getMyPicturesFolder() { return getSpecialFolder(SpecialFolder::MyPictures); }
std::optional<std::string> getMyMusicFolder() { return getSpecialFolder(SpecialFolder::MyMusic); }
std::optional<std::string> getMyVideoFolder() { return getSpecialFolder(SpecialFolder::MyVideo); }
std::optional<std::string> getFavoritesFolder() { return getSpecialFolder(SpecialFolder::Favorites); }
std::optional<std::string> getDesktopFolder() { return getSpecialFolder(SpecialFolder::Desktop); }
std::optional<std::string> getCookiesFolder() { return getSpecialFolder(SpecialFolder::Cookies); }
std::optional<std::string> getInternetCacheFolder() { return getSpecialFolder(SpecialFolder::InternetCache); }
std::optional<std::string> getHistoryFolder() { return getSpecialFolder(SpecialFolder::History); }
std::optional<std::string> getNetHoodFolder() { return getSpecialFolder(SpecialFolder::NetHood); }
std::optional<std::string> getCDBurnAreaFolder() { return getSpecialFolder(SpecialFolder::CDBurnArea); }
std::optional<std::string> getWindowsFolder() { return getSpecialFolder(SpecialFolder::Windows); }
std::optional<std::string> getProgramFilesFolder() { return getSpecialFolder(SpecialFolder::ProgramFiles); }
std::optional<std::string> getProfilesFolder() { return getSpecialFolder(SpecialFolder::Profiles); }

bool isSpecialFolder(const std::string& path) {
  static constexpr SpecialFolder kChecked[] = {
      SpecialFolder::MyDocuments, SpecialFolder::MyVideo, SpecialFolder::MyPictures, SpecialFolder::MyMusic,
      SpecialFolder::Favorites,   SpecialFolder::InternetCache, SpecialFolder::Desktop, SpecialFolder::History,
      SpecialFolder::NetHood,     SpecialFolder::CDBurnArea, SpecialFolder::Cookies};
  for (SpecialFolder folder : kChecked) {
    const auto found = getSpecialFolder(folder);
    // An exact string match, so a path with a trailing '/' doesn't match. Profiles, Windows and
    // ProgramFiles are not checked.
    if (found && *found == path) return true;
  }
  return false;
}
