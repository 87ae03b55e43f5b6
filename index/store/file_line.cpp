/*
 * Builds the file lines of an index, reads their path back, and compares paths, folders and
 * extensions by their text alone. Folder paths carry a trailing '/' that both the line builder and
 * the comparisons rely on.
 */
#include "index/store/file_line.h"

#include "index/text/text_folds.h"
#include "platform/volumes.h"
#include "wlib/path_text.h"

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder also gets the '/': ("", "a") gives "/a", ("/x/", "a") gives "/x/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string makeFileLine(const std::string& path, bool isFolder, uint64_t fileTime, uint64_t size) {
  std::string line = path;
  // Only folders gain the '/'; a file path is kept as given.
  if (isFolder && (line.empty() || line.back() != '/')) line += '/';
  line += '\t';
  line += std::to_string(fileTime);
  line += ' ';
  line += std::to_string(size);
  return line;
}

std::string makeFileLine(const std::string& path, const struct stat& status) {
  return makeFileLine(path, S_ISDIR(status.st_mode), lastWriteFileTime(status),
                      static_cast<uint64_t>(status.st_size));
}

uint64_t lastWriteFileTime(const struct stat& status) {
  return platform::fileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

bool breaksFileLine(std::string_view name) { return name.find_first_of("\t\r\n") != std::string_view::npos; }

std::string extensionKey(std::string_view path) {
  std::string extension(extensionOf(path));
  foldAccentsUpper(extension);
  // The key is bracketed by dots so a list search matches whole extensions: "doc" gives ".DOC.",
  // which ".DOCX." does not hold.
  return "." + extension + ".";
}

bool extensionListTakes(std::string_view upperList, std::string_view key) {
  if (upperList.size() >= 2 && upperList[1] == '*') return true;
  // A name without an extension is taken only by the all-types token: the
  // doubled final dot of an expansion (".DOC.." of ".DOC.") is no token.
  if (key.size() <= 2) return false;
  return upperList.find(key) != std::string_view::npos;
}

std::string_view linePath(std::string_view line) { return line.substr(0, line.find('\t')); }

std::string_view withoutTrailingSlash(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

bool isSameOrBelow(std::string_view path, std::string_view folder) {
  folder = withoutTrailingSlash(folder);
  path = withoutTrailingSlash(path);
  // The root takes every absolute path.
  if (folder == "/") return !path.empty() && path[0] == '/';
  if (path.substr(0, folder.size()) != folder) return false;
  // The next character must end the folder's last component: "/x/Docs2/a" against "/x/Docs"
  // matches the prefix but has '2' there, so it is not below.
  return path.size() == folder.size() || path[folder.size()] == '/';
}
