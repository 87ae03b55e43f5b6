#include "platform/content_types.h"

#include <gio/gio.h>

namespace platform {

std::string contentTypeForFileName(const std::string& fileName) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
  if (!type) return {};
  std::string result;
  // GIO answers "application/octet-stream" (or its Windows-style "*") when
  // the name tells it nothing.
  if (!g_content_type_is_unknown(type)) result = type;
  g_free(type);
  return result;
}

bool contentTypeIsA(const std::string& type, const std::string& super) {
  if (type.empty() || super.empty()) return false;
  return g_content_type_is_a(type.c_str(), super.c_str());
}

}  // namespace platform
