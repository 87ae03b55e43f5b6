#include "index/build/unread_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <sstream>

#include "index/store/index_trace.h"
#include "platform/files.h"

namespace {

// The list last read or written, so that an update does not read it for
// every file it applies.
std::mutex listMutex;
std::string cachedIndex;
std::set<std::string> cachedPaths;

std::set<std::string> readList(const std::string& indexPath) {
  std::set<std::string> paths;
  std::string text;
  if (!platform::readWholeFile(unreadFilesPath(indexPath), &text)) return paths;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) paths.insert(line);
  return paths;
}

bool writeList(const std::string& indexPath, const std::set<std::string>& paths) {
  const std::string listPath = unreadFilesPath(indexPath);
  if (paths.empty()) return ::unlink(listPath.c_str()) == 0 || errno == ENOENT;
  std::string text;
  for (const std::string& path : paths) text += path + '\n';
  std::string error;
  if (platform::writeFileAtomically(listPath, text, &error, 0600)) return true;
  traceIndex("the list of unread files cannot be written: " + error);
  return false;
}

}  // namespace

std::string unreadFilesPath(const std::string& indexPath) {
  const size_t dot = indexPath.rfind('.');
  const size_t slash = indexPath.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return indexPath + ".bvr";
  return indexPath.substr(0, dot) + ".bvr";
}

bool cannotBeRead(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

std::set<std::string> loadUnreadFiles(const std::string& indexPath) {
  const std::lock_guard lock(listMutex);
  cachedIndex = indexPath;
  cachedPaths = readList(indexPath);
  return cachedPaths;
}

bool saveUnreadFiles(const std::string& indexPath, const std::set<std::string>& paths) {
  const std::lock_guard lock(listMutex);
  cachedIndex = indexPath;
  cachedPaths = paths;
  return writeList(indexPath, paths);
}

void markUnreadFile(const std::string& indexPath, const std::string& path, bool unread) {
  const std::lock_guard lock(listMutex);
  if (cachedIndex != indexPath) {
    cachedIndex = indexPath;
    cachedPaths = readList(indexPath);
  }
  if (unread == (cachedPaths.count(path) > 0)) return;
  if (unread) cachedPaths.insert(path);
  else cachedPaths.erase(path);
  writeList(indexPath, cachedPaths);
}
