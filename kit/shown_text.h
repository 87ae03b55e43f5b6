// Texts from the program's bytes as the windows show them.
#pragma once

#include <string_view>

#include <wx/string.h>

// `bytes` (UTF-8, or a name that need not be) for a window: the bytes that
// are not UTF-8 marked as "\xHH" (shownName), never an empty text.
wxString shownText(std::string_view bytes);

// The same on one line: control characters marked too (shownOnOneLine).
wxString shownOnOneLineText(std::string_view bytes);

// The same for a caption, a status line or a menu item, where '&' would
// mark the next letter as the key: each '&' shows as itself.
wxString shownLiterally(std::string_view bytes);
