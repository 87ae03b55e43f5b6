// The device or image file that a FUSE driver serves, for drivers that name
// only themselves as their mount's source (fusefat shows "fusefat" in the
// mount table): found in the command line of the driver's process.
#pragma once

#include <string>

namespace platform {

// The absolute path of what the process named `driverName` (its program's
// file name) that serves `mountPoint` was started on: the last two of its
// arguments that are no options are the source and the mount point,
// relative ones taken from the process's working folder, or, for a driver
// gone into the background (its working folder is "/" then), from the folder
// that the mount point's place shows it was given from. Empty when no such
// process can be read (another user's driver started with relative paths,
// say).
std::string fuseDriverSource(const std::string& driverName, const std::string& mountPoint);

}  // namespace platform
