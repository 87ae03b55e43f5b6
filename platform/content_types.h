// The desktop's content types (shared-mime-info through GIO): what type a
// file name stands for, and whether one type is a kind of another.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The content type GIO guesses from a file name alone ("text/x-csrc" for
// "a.c"); empty when it knows none.
std::string contentTypeForFileName(const std::string& fileName);

// The content type GIO guesses from a file name and the first bytes of the
// file (`head`, a few kilobytes): shared-mime-info's name globs and content
// magic, and for bytes that match neither, GIO's look at whether they are
// text ("text/plain"). Empty when it knows none.
std::string contentTypeForFileContent(const std::string& fileName, std::string_view head);

// True when `type` is `super` or a kind of it (text/x-log is a text/plain).
bool contentTypeIsA(const std::string& type, const std::string& super);

// The content type's description in the user's language ("C source code");
// empty when the desktop has none.
std::string contentTypeDescription(const std::string& type);

// The plain "*.ext" globs of shared-mime-info, as {ext, content type}, read
// from "mime/globs2" of the user's and then the system's data folders
// (XDG_DATA_HOME, XDG_DATA_DIRS). Globs with wildcards beyond the leading
// "*." and case-sensitive ones are left out; an extension comes once, with
// its first type.
std::vector<std::pair<std::string, std::string>> plainExtensionGlobs();

}  // namespace platform
