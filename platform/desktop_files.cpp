/*
 * Wraps GIO's C calls so callers get standard strings: a content type guessed from a name, a
 * type's themed icon names, and a path's display name. Each function frees or unrefs what GIO
 * handed it before returning.
 */
#include "platform/desktop_files.h"

#include <gio/gio.h>

namespace platform {

std::string contentTypeForName(const std::string& fileName) {
  gboolean uncertain = FALSE;
  // The name alone is used (no data, length 0), so the file is never opened; the uncertain flag is
  // filled in but not consulted.
  gchar* type = g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
  std::string result = type ? type : "";
  g_free(type);
  return result;
}

std::vector<std::string> iconNamesForContentType(const std::string& contentType) {
  std::vector<std::string> names;
  GIcon* icon = g_content_type_get_icon(contentType.c_str());
  if (!icon) return names;
  if (G_IS_THEMED_ICON(icon)) {
    const gchar* const* iconNames = g_themed_icon_get_names(G_THEMED_ICON(icon));
    for (; iconNames && *iconNames; ++iconNames) names.emplace_back(*iconNames);
  }
  g_object_unref(icon);
  return names;
}

std::optional<std::string> displayNameOf(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME, G_FILE_QUERY_INFO_NONE, nullptr,
                                      nullptr);
  std::optional<std::string> name;
  if (info) {
    if (const char* shown = g_file_info_get_display_name(info)) name = shown;
    g_object_unref(info);
  }
  g_object_unref(file);
  return name;
}

}  // namespace platform
