/*
 * Wraps g_file_trash. The GFile is released before the outcome is checked, and GIO's message is
 * copied before the error is freed.
 */
#include "platform/trash.h"

#include <gio/gio.h>

namespace platform {

bool moveToTrash(const std::string& path, std::string* error) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* failure = nullptr;
  const gboolean trashed = g_file_trash(file, nullptr, &failure);
  g_object_unref(file);
  if (failure) {
    if (error) *error = failure->message;
    g_error_free(failure);
  }
  return trashed != FALSE;
}

}  // namespace platform
