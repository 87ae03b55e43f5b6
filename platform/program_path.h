// Where the running program lies: the path of its executable as the kernel
// knows it, never guessed from argument 0 or the current directory.
#pragma once

#include <string>

namespace platform {

// Absolute path of the running executable (/proc/self/exe); empty when the
// kernel can't tell.
std::string executablePath();

}  // namespace platform
