#include "app/instance_name.h"

#include <filesystem>
#include <system_error>

#include "core/brisvane_app.h"
#include "core/program_update_run.h"
#include "core/run_mode.h"
#include "index/store/index_database.h"

std::string cdViewerIndexPath(const CommandLine& commandLine) {
  const auto& arguments = commandLine.arguments();
  if (arguments.empty() || arguments[0].empty() || arguments[0][0] == '-') return getExeFolder() + "/BVindex.bvt";
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(arguments[0], error);
  return error ? arguments[0] : absolute.lexically_normal().string();
}

InstanceName makeInstanceName(const CommandLine& commandLine) {
  InstanceName result;
  result.name = kProgramMutexName;
  if (isPortableMode()) {
    result.name.append("-").append(getPortableDeviceSerial());
  } else if (isCDViewerMode()) {
    const std::string path = cdViewerIndexPath(commandLine);
    IndexDatabase index;
    if (!index.openFile(path, true)) {
      result.unopenedIndex = path;
      return result;
    }
    theApp.viewerIndexPath = path;
    const size_t slash = path.rfind('/');
    theApp.viewerIndexFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    theApp.viewerIndexDescription = index.header().description;
    result.name.append("-").append(index.header().guidText());
  } else if (isU3Mode()) {
    result.name.append("-").append(getU3DeviceSerial());
  }
  return result;
}
