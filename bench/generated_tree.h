// A tree of many small text files for the benchmark, the same on every
// machine for the same count: folders of 100 files, 100 folders to a top
// folder; each file holds 30 to 300 words of a 50,000-word vocabulary drawn
// with a few very frequent words and a long tail, and one word of its own.
#pragma once

#include <string>

// Writes `files` files under `folder` (created); false, with `error`, when a
// folder or file cannot be written.
bool makeGeneratedTree(const std::string& folder, int files, std::string* error);
