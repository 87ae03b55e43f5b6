// What the desktop knows about files, through GIO: the content type of a
// file name, the theme icon names of a content type, and the name the
// desktop shows for a path.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The content type guessed from a file name alone ("text/plain" for "a.txt").
std::string contentTypeForName(const std::string& fileName);

// The icon theme's names for a content type, most specific first.
std::vector<std::string> iconNamesForContentType(const std::string& contentType);

// The desktop's display name of a path; nothing when the path can't be read.
std::optional<std::string> displayNameOf(const std::string& path);

}  // namespace platform
