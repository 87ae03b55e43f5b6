/*
 * Lists and starts desktop launchers through GIO. launchersInFolder walks the folder and keeps the
 * regular ".desktop" files. readLauncher turns each one into a Launcher, and nameOrderKey gives
 * each a sort key; the pairs are sorted and then the keys are dropped. launchWithFiles (from a
 * file) and launchApplication (from an application ID) each make a GDesktopAppInfo, then share
 * launchInfoWithFiles to start it. GObjectPtr gives back each GIO object on every return path.
 */
#include "platform/launchers.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// Deleter that drops one GObject reference, so a GObjectPtr releases what a GIO constructor
// returned when it leaves scope, early returns included.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Compares the whole extension, so "a.desktop~" (extension ".desktop~") is not a launcher.
bool isDesktopFileName(const std::filesystem::path& path) { return path.extension() == ".desktop"; }

// The launcher of a desktop file; nothing when GIO can't read it as an
// application or it is marked hidden.
std::optional<Launcher> readLauncher(const std::string& file) {
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(file.c_str()));
  if (!info || g_desktop_app_info_get_is_hidden(info.get())) return std::nullopt;
  GAppInfo* app = G_APP_INFO(info.get());
  const char* name = g_app_info_get_display_name(app);
  if (!name || !*name) return std::nullopt;
  Launcher launcher;
  launcher.desktopFile = file;
  launcher.name = name;
  if (GIcon* icon = g_app_info_get_icon(app)) {
    if (G_IS_THEMED_ICON(icon)) {
      // The themed icon's names come as a null-terminated array and are copied in the order GIO
      // gives them.
      for (const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon)); names && *names; ++names) {
        launcher.iconNames.emplace_back(*names);
      }
    } else if (G_IS_FILE_ICON(icon)) {
      // Only an icon file with a local path is kept. The path string is newly allocated and freed
      // once copied; the GFile stays owned by the icon.
      if (gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
        launcher.iconFile = path;
        g_free(path);
      }
    }
  }
  return launcher;
}

// The key that puts names in the order the user reads them: case folded,
// then the locale's collation.
std::string nameOrderKey(const std::string& name) {
  // Both strings are allocated by GLib and freed after the key is copied. "Apple" and "apple" fold
  // to the same key, and the sort then orders them by their files.
  gchar* folded = g_utf8_casefold(name.c_str(), -1);
  gchar* key = g_utf8_collate_key(folded, -1);
  std::string result = key;
  g_free(key);
  g_free(folded);
  return result;
}

}  // namespace

std::vector<Launcher> launchersInFolder(const std::string& folder) {
  std::vector<std::pair<std::string, Launcher>> found;
  std::error_code ec;
  // Opening or advancing failures set ec and end the walk, keeping what was found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so a link to a desktop file counts and a dangling one is
    // skipped.
    if (!isDesktopFileName(it->path()) || !it->is_regular_file(ec)) continue;
    if (auto launcher = readLauncher(it->path().string())) {
      // The key is made once per launcher, not again in each comparison of the sort.
      std::string key = nameOrderKey(launcher->name);
      found.emplace_back(std::move(key), std::move(*launcher));
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Ties on the name key fall back to the file path, so equal names still come out in a fixed
    // order.
    return a.first != b.first ? a.first < b.first : a.second.desktopFile < b.second.desktopFile;
  });
  std::vector<Launcher> launchers;
  launchers.reserve(found.size());
  for (auto& entry : found) launchers.push_back(std::move(entry.second));
  return launchers;
}

namespace {

bool launchInfoWithFiles(GDesktopAppInfo* info, const std::vector<std::string>& paths, std::string* error) {
  GList* files = nullptr;
  // Prepending while walking the paths backwards leaves the list in the order of `paths`, at one
  // step per element.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
  GError* failure = nullptr;
  // No launch context is passed; GIO uses its default one.
  const gboolean launched = g_app_info_launch(G_APP_INFO(info), files, nullptr, &failure);
  // The list and each GFile in it are released whatever the launch's outcome, and the error text
  // is copied before the GError is freed.
  g_list_free_full(files, g_object_unref);
  if (failure) {
    if (error) *error = failure->message;
    g_error_free(failure);
  }
  return launched != FALSE;
}

}  // namespace

bool launchWithFiles(const std::string& desktopFile, const std::vector<std::string>& paths, std::string* error) {
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
  if (!info) {
    if (error) *error = "not an application launcher: " + desktopFile;
    return false;
  }
  return launchInfoWithFiles(info.get(), paths, error);
}

bool launchApplication(const std::string& appId, const std::vector<std::string>& paths, std::string* error) {
  // Looked up by desktop file ID among the installed applications, not by path.
  GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(appId.c_str()));
  if (!app) {
    if (error) *error = "unknown application " + appId;
    return false;
  }
  return launchInfoWithFiles(app.get(), paths, error);
}

}  // namespace platform
