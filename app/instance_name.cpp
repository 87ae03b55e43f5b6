#include "app/instance_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/brisvane_app.h"
#include "core/program_update_run.h"
#include "core/run_mode.h"
#include "index/store/index_database.h"

namespace {

// The path of the file `relative` names, taken from the file once opened:
// for a current folder whose own path cannot be read (its medium was
// unmounted under it). Only a path that leads to that very file counts;
// none otherwise.
std::optional<std::string> pathOfOpenedFile(const std::string& relative) {
  const int fd = ::open(relative.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::error_code error;
  const std::filesystem::path named = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  struct stat opened {
  }, found{};
  const bool same = !error && named.is_absolute() && ::fstat(fd, &opened) == 0 &&
                    ::stat(named.c_str(), &found) == 0 && opened.st_dev == found.st_dev &&
                    opened.st_ino == found.st_ino;
  ::close(fd);
  if (!same) return std::nullopt;
  return named.lexically_normal().string();
}

}  // namespace

std::string cdViewerIndexPath(const CommandLine& commandLine) {
  const auto& arguments = commandLine.arguments();
  if (arguments.empty() || arguments[0].empty() || arguments[0][0] == '-') return getExeFolder() + "/BVindex.bvt";
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(arguments[0], error);
  if (!error) return absolute.lexically_normal().string();
  return pathOfOpenedFile(arguments[0]).value_or(arguments[0]);
}

InstanceName makeInstanceName(const CommandLine& commandLine) {
  InstanceName result;
  result.name = kProgramMutexName;
  if (isPortableMode()) {
    result.name.append("-").append(getPortableDeviceSerial());
  } else if (isCDViewerMode()) {
    const std::string path = cdViewerIndexPath(commandLine);
    IndexDatabase index;
    // Only an index whose folder is known confines the disc's rows to it.
    if (path.empty() || path[0] != '/' || !index.openFile(path, true)) {
      result.unopenedIndex = path;
      return result;
    }
    theApp.viewerIndexPath = path;
    const size_t slash = path.rfind('/');
    theApp.viewerIndexFolder = slash == 0 ? std::string("/") : path.substr(0, slash);
    theApp.viewerIndexDescription = index.header().description;
    result.name.append("-").append(index.header().guidText());
  } else if (isU3Mode()) {
    result.name.append("-").append(getU3DeviceSerial());
  }
  return result;
}
