// extractFileWords: the distinct words of one file, as the walk of an index
// build writes them into its word file, so that filling the index needs no
// second pass through the text handlers.
//
// For each file: in whole-file mode a line "<distinct words> <tokens>",
// then the distinct words (folded, 2 to 25 characters, each once) as
// "WORD " with a line break after every 11, then the end line "<>" - also
// for a file that cannot be read, so that the word file stays in step with
// the file list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "index/text/text_line_source.h"

// A file whose text handler estimates this much text or more is indexed by
// its name only.
inline constexpr double kLargestFileText = 10000000.0;

// The builder's walk callback; true cancels.
using ScanCallback = bool (*)(void* data, const char* path);

// Reads the file's raw bytes (whole-file mode) or the text `openText` gives
// (text mode; by default the text front of the text handlers). True when the callback cancelled: nothing more is written.
bool extractFileWords(const std::string& path, FILE* wordFile, bool wholeFile, ScanCallback cancel, void* data,
                      const TextSourceOpener& openText = {});

// The number of buckets of the distinct-word map for a file of `size` bytes.
size_t distinctWordBuckets(uint64_t size);
