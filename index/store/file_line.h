// The file line: how the walk of an index build describes one folder or file,
// and how the index keeps it: "path TAB time SP size". The time is the
// last-write time in 100-ns units since 1601-01-01 UTC and the size the byte
// count, both in decimal. A folder's path ends with '/', so that a reader of
// the line tells it from a file without asking the disk.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

// `folder` + '/' (none when it already ends with one) + `name`.
std::string joinPath(std::string_view folder, std::string_view name);

// The line of an entry; `isFolder` adds the trailing '/' to its path.
std::string makeFileLine(const std::string& path, bool isFolder, uint64_t fileTime, uint64_t size);
std::string makeFileLine(const std::string& path, const struct stat& status);

// The last-write time of a stat result as a FILETIME.
uint64_t lastWriteFileTime(const struct stat& status);

// A name that cannot stand in a line-based work file: it holds a tab, a
// carriage return or a line feed.
bool breaksFileLine(std::string_view name);

// The extension of a file name in its test form: '.', the text after the
// last '.' in the name fold (upper case), '.'; ".." without a dot or with
// nothing after it. Only the last path component counts.
std::string extensionKey(std::string_view path);

// Whether an extension list ".EXT.EXT." takes an extension key: always when
// its second character is '*', else when it holds the key.
bool extensionListTakes(std::string_view upperList, std::string_view key);

// The path part of a line (before its TAB).
std::string_view linePath(std::string_view line);

// Whether `path` is `folder` or lies below it, comparing whole components:
// "/x/Docs2/a" is not below "/x/Docs". A trailing '/' of either is ignored.
bool isSameOrBelow(std::string_view path, std::string_view folder);

// The folder without its trailing '/' (the root "/" stays).
std::string_view withoutTrailingSlash(std::string_view folder);
