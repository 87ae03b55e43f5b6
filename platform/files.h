// Whole-file writes and file replacement that never leave a half-written or
// missing file behind, the program's private temp folder, and the renaming
// aside of a damaged file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// The folder that an environment variable names ($HOME, $XDG_CACHE_HOME ...)
// when its value is an absolute path, with repeated and trailing '/' taken
// out ("/home/ann/" is "/home/ann"), so that folders made from it compare
// equal to the paths of a walk; empty when it is unset or not absolute.
std::string environmentFolder(const char* name);

// The program's private temp folder: $XDG_RUNTIME_DIR/brisvane, else (the
// variable unset, or naming a folder this user can't use, as after `su`)
// the folder "run" in the private work folder (privateWorkDir), which no
// other user can make beforehand; created with mode 0700 and checked to
// belong to this user. Empty (with `error` set, naming both) when no such
// folder can be had. The runtime folder lives in memory and is small: it
// holds sockets, locks and small files only.
std::string privateTempDir(std::string* error = nullptr);

// Makes `folder` (with its parents when `makeParents`) a folder of this
// user that no one else may enter: made with mode 0700, or, when it is
// there, a folder (not a link) owned by this user, whose mode is then made
// 0700. Empty, with `error` set, when it cannot be had.
std::string makePrivateFolder(const std::string& folder, bool makeParents, std::string* error = nullptr);

// The program's private folder on disk for large work files (those of index
// builds): $XDG_CACHE_HOME/brisvane, else ~/.cache/brisvane, made and checked
// as the temp folder is. Empty (with `error` set) when it cannot be had.
std::string privateWorkDir(std::string* error = nullptr);

// Writes `data` to a temporary file in the folder of `path`, flushes it and
// renames it over `path`. An existing file keeps its permission bits; a new
// one gets `newFileMode`. On failure the old file is untouched.
bool writeFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr,
                         mode_t newFileMode = 0644);

// Reads a whole file. False (with `error`) when it can't be read.
bool readWholeFile(const std::string& path, std::string* out, std::string* error = nullptr);

// Moves `from` over `to`. Within one file system this is a rename; across
// file systems the file is copied into the target folder, flushed, renamed
// over `to`, and only then is `from` removed. Never leaves `to` half written.
bool replaceFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Renames a file that failed to parse to "<path>.damaged-YYYYMMDD-HHMMSS"
// (local time) and returns the new name; empty when the rename failed.
std::string moveAsideDamaged(const std::string& path, std::string* error = nullptr);

// Flushes the entries of the folder that holds `path` (a file created,
// renamed or removed there) to the device; false when it cannot be done.
bool syncFolderOf(const std::string& path);

// The text of errno for error messages.
std::string errnoText(int error);

}  // namespace platform
