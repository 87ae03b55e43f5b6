// Moving files to the desktop's trash through GIO, so that a deletion can
// be undone from the file manager.
#pragma once

#include <string>

namespace platform {

// Moves the file or folder to the trash; false (with GIO's reason in
// `error` when given) when the trash refused it (a drive without a trash
// folder, no permission) and the file is where it was.
bool moveToTrash(const std::string& path, std::string* error = nullptr);

}  // namespace platform
