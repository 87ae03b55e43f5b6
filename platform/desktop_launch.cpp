/*
 * Asks GIO about the desktop's handling of a path and builds its file URI. GObjects sit in a
 * unique_ptr whose deleter unrefs them, so every early return releases them; strings from GIO are
 * freed by hand.
 */
#include "platform/desktop_launch.h"

#include <gio/gio.h>

#include <memory>

namespace platform {

namespace {

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

}  // namespace

bool hasDefaultApplication(const std::string& path) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  if (!type) return false;
  // The default application is only tested for presence, and the deleter drops the reference at
  // once; FALSE means it need not support URIs.
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type, FALSE));
  g_free(type);
  return app != nullptr;
}

std::string fileUri(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  gchar* uri = g_file_get_uri(file.get());
  if (!uri) return {};
  std::string result = uri;
  g_free(uri);
  return result;
}

bool openWithDefaultApplication(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  gchar* uri = g_file_get_uri(file.get());
  if (!uri) return false;
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  // Only the boolean result is reported; the error's message is dropped.
  if (error) g_error_free(error);
  return launched != FALSE;
}

}  // namespace platform
