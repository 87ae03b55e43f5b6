// Opening a file for reading its content only when it is a regular file, so
// that a FIFO, socket or device met in an indexed folder never blocks.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// A read-only, close-on-exec descriptor of the regular file at `path`, or -1
// with `error` set (ENOENT, EACCES, ... or EINVAL for anything that is not a
// regular file). Opened with O_NOATIME where the user may use it, so reading
// leaves the last-access time alone. `status` receives its fstat.
int openRegularFile(const std::string& path, struct stat* status = nullptr, int* error = nullptr);

}  // namespace platform
