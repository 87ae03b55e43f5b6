// The texts the results menu puts on the clipboard: the list of paths (also
// the text of copied files), and the extracted text of files. Line ends are
// "\r\n", as the program has always written them.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// The first path alone; from the second on, each path on a line of its own
// ending in "\r\n": "p1" for one, "p1\r\np2\r\n" for two.
std::string pathListText(const std::vector<std::string>& paths);

// For each file its path and a blank line, its text read through the text
// extraction with control characters and runs of blanks folded to single
// blanks (`noText` for a file that gives none), then a line of 32 stars.
// Reading stops once the text passes `maxBytes`, or between two pieces once
// `stop` (when given) is set.
std::string filesText(const std::vector<std::string>& paths, const std::string& noText,
                      std::size_t maxBytes = std::size_t{32} << 20, const std::atomic<bool>* stop = nullptr);
