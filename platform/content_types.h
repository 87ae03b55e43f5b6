// The desktop's content types (shared-mime-info through GIO): what type a
// file name stands for, and whether one type is a kind of another.
#pragma once

#include <string>

namespace platform {

// The content type GIO guesses from a file name alone ("text/x-csrc" for
// "a.c"); empty when it knows none.
std::string contentTypeForFileName(const std::string& fileName);

// True when `type` is `super` or a kind of it (text/x-log is a text/plain).
bool contentTypeIsA(const std::string& type, const std::string& super);

}  // namespace platform
