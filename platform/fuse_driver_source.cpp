#include "platform/fuse_driver_source.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/split_text.h"

namespace platform {
namespace {

// The arguments of a process, split at their NULs (the last one, after the
// final NUL, is empty and taken for no plain argument).
std::vector<std::string> argumentsOf(const std::string& pid) {
  std::string text;
  std::vector<std::string> arguments;
  if (!readWholeFile("/proc/" + pid + "/cmdline", &text)) return arguments;
  for (std::string_view argument : splitOn(text, '\0')) arguments.emplace_back(argument);
  return arguments;
}

// `path` without "." and ".." steps nor a final '/'.
std::string normalOf(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// `path` as an absolute path, relative ones from the process's working
// folder; empty when that can't be told. Told by the names alone: a look at
// the mount point would wait on a driver that does not answer.
std::string absoluteOf(const std::string& pid, const std::string& path) {
  std::string full = path;
  if (path.empty() || path[0] != '/') {
    char folder[PATH_MAX];
    const ssize_t length = ::readlink(("/proc/" + pid + "/cwd").c_str(), folder, sizeof folder - 1);
    if (length <= 0) return {};
    full = std::string(folder, static_cast<size_t>(length)) + "/" + path;
  }
  return normalOf(full);
}

// The folder that the relative `path` was given from, when it is
// `mountPoint`: a driver that goes into the background changes its working
// folder to "/", so the mount point's own place tells where the user was.
// Empty when the path is absolute, climbs ("..") or does not end
// `mountPoint`.
std::string folderGivenFrom(const std::string& path, const std::string& mountPoint) {
  if (path.empty() || path[0] == '/') return {};
  const std::string relative = normalOf(path);
  if (relative == ".") return mountPoint;
  if (relative.starts_with("..") || mountPoint.size() <= relative.size() ||
      !mountPoint.ends_with(relative) || mountPoint[mountPoint.size() - relative.size() - 1] != '/')
    return {};
  const std::string folder = mountPoint.substr(0, mountPoint.size() - relative.size() - 1);
  return folder.empty() ? "/" : folder;
}

}  // namespace

std::string fuseDriverSource(const std::string& driverName, const std::string& mountPoint) {
  // A source with a '/' (sshfs's "user@host:/folder") names no program
  // file: the processes are not read for it.
  if (driverName.empty() || driverName.find('/') != std::string::npos || mountPoint.empty()) return {};
  DIR* processes = ::opendir("/proc");
  if (!processes) return {};
  std::string source;
  while (const dirent* entry = ::readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    const std::vector<std::string> arguments = argumentsOf(pid);
    if (arguments.empty() || arguments[0].substr(arguments[0].rfind('/') + 1) != driverName) continue;
    std::vector<std::string> plain;
    for (size_t i = 1; i < arguments.size(); ++i) {
      if (arguments[i] == "-o") {
        ++i;  // the options that follow
      } else if (!arguments[i].empty() && arguments[i][0] != '-') {
        plain.push_back(arguments[i]);
      }
    }
    if (plain.size() < 2) continue;
    const std::string& served = plain[plain.size() - 2];
    if (absoluteOf(pid, plain.back()) == mountPoint) {
      source = absoluteOf(pid, served);
    } else if (const std::string from = folderGivenFrom(plain.back(), mountPoint); !from.empty()) {
      source = std::filesystem::path(served[0] == '/' ? served : from + "/" + served).lexically_normal().string();
    }
    if (!source.empty()) break;
  }
  ::closedir(processes);
  return source;
}

}  // namespace platform
