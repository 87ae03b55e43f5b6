// Opening files and folders the way the desktop does, through GIO: a file
// with the application the user chose for its type, a folder in the file
// manager. Nothing passes through a shell or a command line.
#pragma once

#include <string>

namespace platform {

// Whether the desktop has a default application for the type of the file.
bool hasDefaultApplication(const std::string& path);
// Opens the file or folder with the desktop's default application; false
// when the desktop could not.
bool openWithDefaultApplication(const std::string& path);

// The file's "file://" URI, with the characters a URI cannot hold escaped.
std::string fileUri(const std::string& path);

}  // namespace platform
