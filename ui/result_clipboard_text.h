// The texts the results menu puts on the clipboard: the descriptions that go
// with copied files, the list of paths, and the extracted text of files.
// Line ends are "\r\n", as the program has always written them, except in
// the descriptions, which end in "\n".
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// One description per file, each followed by "\n" (only "\n" for none).
std::string descriptionsText(const std::vector<std::string>& descriptions);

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
