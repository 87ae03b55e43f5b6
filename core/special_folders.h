// The user's special folders, from the XDG user directories
// ($XDG_CONFIG_HOME/user-dirs.dirs); the profile folder is the home folder
// and the Internet cache the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache). Folders that have no Linux counterpart (Favorites, Cookies,
// History, NetHood, the CD burn area, the Windows and program folders) give
// no path. A folder found is kept for the run; one not found is looked for
// again at the next call.
#pragma once

#include <optional>
#include <string>

enum class SpecialFolder {
  MyDocuments,
  MyPictures,
  MyMusic,
  MyVideo,
  Favorites,
  Desktop,
  Cookies,
  InternetCache,
  History,
  NetHood,
  CDBurnArea,
  Windows,
  ProgramFiles,
  Profiles,
};

std::optional<std::string> getSpecialFolder(SpecialFolder folder);

std::optional<std::string> getMyDocumentsFolder();
std::optional<std::string> getMyPicturesFolder();
std::optional<std::string> getMyMusicFolder();
std::optional<std::string> getMyVideoFolder();
std::optional<std::string> getFavoritesFolder();
std::optional<std::string> getDesktopFolder();
std::optional<std::string> getCookiesFolder();
std::optional<std::string> getInternetCacheFolder();
std::optional<std::string> getHistoryFolder();
std::optional<std::string> getNetHoodFolder();
std::optional<std::string> getCDBurnAreaFolder();
std::optional<std::string> getWindowsFolder();
std::optional<std::string> getProgramFilesFolder();
// The user's profile folder: the home folder ($HOME, without a trailing
// '/'); nothing when $HOME is no absolute path.
std::optional<std::string> getProfilesFolder();

// True when `path` is one of the special folders (byte-exact comparison).
bool isSpecialFolder(const std::string& path);

// The value of one XDG_<NAME>_DIR in the text of a user-dirs.dirs file,
// with "$HOME" expanded; nothing when the key is absent or not a path.
std::optional<std::string> parseUserDirsEntry(const std::string& fileText, const std::string& key,
                                              const std::string& home);

// Forgets the folders kept so far (the user's folders changed).
void forgetSpecialFolders();
