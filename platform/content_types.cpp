/*
 * Asks GIO for content types and their descriptions and builds a list of plain extension globs
 * from the shared-mime-info files. The two type guesses share one helper; a name-only guess passes
 * empty head bytes, and GIO's "unknown" answer comes back as an empty string. The glob list reads
 * each data folder's globs2 file in turn, and the first type seen for an extension wins.
 */
#include "platform/content_types.h"

#include <gio/gio.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/files.h"

namespace platform {

namespace {

// The result is empty both when GIO returns null and when its guess is its unknown type, so
// callers test emptiness alone.
std::string guessedType(const std::string& fileName, std::string_view head) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(fileName.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(),
                                     &uncertain);
  if (!type) return {};
  std::string result;
  // GIO answers "application/octet-stream" (or its Windows-style "*") when
  // neither the name nor the bytes tell it anything.
  if (!g_content_type_is_unknown(type)) result = type;
  g_free(type);
  return result;
}

}  // namespace

std::string contentTypeForFileName(const std::string& fileName) { return guessedType(fileName, {}); }

std::string contentTypeForFileContent(const std::string& fileName, std::string_view head) {
  return guessedType(fileName, head);
}

bool contentTypeIsA(const std::string& type, const std::string& super) {
  // An empty type or super is refused before GIO is asked, so two empty strings never count as
  // matching.
  if (type.empty() || super.empty()) return false;
  return g_content_type_is_a(type.c_str(), super.c_str());
}

}  // namespace platform

namespace platform {

std::string contentTypeDescription(const std::string& type) {
  if (type.empty()) return {};
  gchar* text = g_content_type_get_description(type.c_str());
  if (!text) return {};
  std::string result = text;
  g_free(text);
  return result;
}

std::vector<std::pair<std::string, std::string>> plainExtensionGlobs() {
  // The folder order matters: the user's folder comes first, then each non-empty entry of
  // XDG_DATA_DIRS, and a later folder never overrides an earlier one.
  std::vector<std::string> folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home) folders.emplace_back(home);
  else if (const char* user = std::getenv("HOME"); user && *user) folders.push_back(std::string(user) + "/.local/share");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string system = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  for (std::size_t start = 0; start <= system.size();) {
    // std::min turns a missing ':' (npos) into the end of the text, so the last entry is taken
    // too.
    const std::size_t end = std::min(system.find(':', start), system.size());
    if (end > start) folders.push_back(system.substr(start, end - start));
    start = end + 1;
  }

  std::vector<std::pair<std::string, std::string>> globs;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    // A special file in the user's own data folder is passed over, never
    // waited on.
    std::string text;
    if (!readWholeFile(folder + "/mime/globs2", &text)) continue;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // weight:type:glob[:flags]
      if (line.empty() || line[0] == '#') continue;
      const std::size_t first = line.find(':');
      // For example, "50:text/x-csrc:*.c" has first=2, second=14 and no third colon, which gives
      // type "text/x-csrc" and glob "*.c".
      const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::size_t third = line.find(':', second + 1);
      const std::string type = line.substr(first + 1, second - first - 1);
      const std::string glob = line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
      // Any "cs" in the flags field drops the glob as case-sensitive.
      if (third != std::string::npos && line.find("cs", third) != std::string::npos) continue;
      if (glob.size() < 3 || glob.compare(0, 2, "*.") != 0) continue;
      const std::string extension = glob.substr(2);
      if (extension.find_first_of("*?[]") != std::string::npos) continue;
      // A duplicate extension fails the insert, so its first type stays.
      if (seen.insert(extension).second) globs.emplace_back(extension, type);
    }
  }
  return globs;
}

}  // namespace platform
