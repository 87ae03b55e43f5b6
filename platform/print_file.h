// Printing a file with the system's print command "lp", for the kinds of
// file it prints as they are: PDF, PostScript, plain text and pictures.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// Whether "lp" is installed and the file's type is one it prints.
bool canPrintFile(const std::string& path);
// Hands the file to "lp" as a child of its own (no shell), killed when it
// runs past `timeLimit`; false (with `error`) when it could not start.
bool printFile(const std::string& path, std::string* error = nullptr,
               std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

}  // namespace platform
