// Reading the parts of a path text ('/' separated) without touching the
// file system.
#pragma once

#include <cstddef>
#include <string_view>

// The position of the dot that starts the extension of the path's last
// component; npos when the name has no dot (a dot in a folder name never
// counts).
size_t extensionDotOf(std::string_view path);

// The extension of the path's last component without its dot; empty when
// there is none.
std::string_view extensionOf(std::string_view path);
