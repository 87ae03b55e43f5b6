// How a name read from the disk (a file's, a folder's, a volume's) or a text
// holding one is shown: names are bytes, and need not be UTF-8 (a file named
// in Latin-1 on an old disk).
#pragma once

#include <string>
#include <string_view>

// `bytes` as UTF-8 to show: well-formed UTF-8 stays as it is; each byte that
// is not part of a well-formed sequence becomes "\xHH" (upper-case hex), as
// file managers mark them. So such a name is never blank, and never looks
// like the UTF-8 name of another file ("caf\xE9.txt" beside "café.txt").
std::string shownName(std::string_view bytes);

// The same for a text drawn on one line (a result row's name, folder or
// snippet): control characters are marked as "\xHH" too (each of their
// bytes), so a name holding a line break or a tab keeps to its line and
// its column.
std::string shownOnOneLine(std::string_view bytes);
