#include "platform/confined_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

std::optional<std::string> resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

bool isUnder(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

std::optional<std::string> confinedPath(const std::string& root, const std::string& tail) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= tail.size();) {
    size_t end = tail.find('/', start);
    if (end == std::string::npos) end = tail.size();
    const std::string part = tail.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  // A root that is no absolute path names no folder for sure: an empty one
  // would be the whole file system, a relative one whatever folder the
  // process is in.
  if (root.empty() || root[0] != '/') return std::nullopt;
  const std::optional<std::string> realRoot = resolved(root);
  if (!realRoot) return std::nullopt;

  std::string base = root;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::vector<std::string> prefixes{base};  // prefixes[i]: the root and the first i parts
  for (const std::string& part : parts)
    prefixes.push_back((prefixes.back() == "/" ? "" : prefixes.back()) + "/" + part);

  for (size_t i = prefixes.size(); i-- > 0;) {
    if (const std::optional<std::string> real = resolved(prefixes[i])) {
      if (!isUnder(*real, *realRoot)) return std::nullopt;
      // The first part that could not be resolved must be missing, not a
      // link whose target is missing (or may be made later, elsewhere).
      if (i + 1 < prefixes.size()) {
        struct stat info {};
        if (::lstat(prefixes[i + 1].c_str(), &info) == 0 || errno != ENOENT) return std::nullopt;
      }
      return prefixes.back();
    }
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
