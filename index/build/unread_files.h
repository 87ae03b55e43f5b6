// The files of an index that could not be read when their words were taken
// (no access): they are entered by their name only, and read again once they
// can be, at the next refresh or when their rights change. The list is kept
// beside the index file, one path (as walked) per line.
#pragma once

#include <set>
#include <string>

// The list's file for the index file `indexPath`.
std::string unreadFilesPath(const std::string& indexPath);

// Whether the file at `path` exists but this user may not read it.
bool cannotBeRead(const std::string& path);

// The list of the index; empty when there is none.
std::set<std::string> loadUnreadFiles(const std::string& indexPath);
// Writes the list whole (an empty list removes its file); false when it
// could not be written.
bool saveUnreadFiles(const std::string& indexPath, const std::set<std::string>& paths);
// Enters or takes out one path, writing the list only when it changes.
void markUnreadFile(const std::string& indexPath, const std::string& path, bool unread);
