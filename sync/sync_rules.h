// The small decisions of the sync engine: when two write times count as
// equal, which files a pair's file-type list takes, and when a pair's folder
// governs another folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Equal when less than 3 seconds apart, or when their difference is less
// than 3 seconds from exactly one hour (a summer-time shift, or a FAT volume
// that keeps local times). All limits are strict.
bool syncTimesEqual(uint64_t first, uint64_t second);

// A file is taken when the list is empty, is the all-files list (second
// character '*'), or holds the name's extension (ignoring letter case).
bool isSyncTypeTaken(std::string_view fileTypes, std::string_view fileName);

// Whether `folder` is `root` or lies inside it, by whole folder names:
// "/x/Data" governs "/x/Data/Sub" but not "/x/Database". Byte-exact.
bool folderIsWithin(std::string_view folder, std::string_view root);

// folder + "/" + name (no second '/' after a folder that ends in one).
std::string joinSyncPath(const std::string& folder, const std::string& name);

// The folder that holds `path`: "/" for "/x" and "/" itself, "." for a bare
// name.
std::string parentSyncFolder(const std::string& path);

// A name as volumes that don't tell letter case apart compare it: each
// letter the lower case of its upper case (by Unicode's tables), so that
// names exFAT takes for one ("σ" and "ς") fold alike. Bytes that are no
// UTF-8 stay as they are.
std::string foldNameCase(std::string_view name);
