// The files a moved folder took along. A folder renamed or moved away is told
// by one change of its own; the files the index holds below its old place
// get none. They leave the index as each file that is gone does.
#pragma once

#include <map>
#include <string>

class IndexDatabase;

// Removes from the index every file below each folder of `rootOfFolder`
// (in stored form, with the root of its source) that the walk from that
// root no longer reaches, in one pass over the index. A file still there
// (the folder moved back, or another with its name in its place) keeps its
// entry: the watcher tells of its arrival itself. The caller is the index's
// only writer; searches may run meanwhile, as the index is locked only
// briefly.
void removeFilesGoneFromFolders(IndexDatabase& index, const std::map<std::string, std::string>& rootOfFolder);
