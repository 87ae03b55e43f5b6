// The files a moved folder took along. A folder renamed or moved away is told
// by one change of its own; the files the index holds below its old place
// get none. They leave the index as each file that is gone does.
#pragma once

#include <string>

class IndexDatabase;

// Removes from the index every file below the folder `storedFolder` (in
// stored form) that the walk from its source's `root` no longer reaches. A file still there (the folder
// moved back, or another with its name in its place) keeps its entry: the
// watcher tells of its arrival itself. The caller is the index's only
// writer; searches may run meanwhile, as the index is locked only briefly.
void removeFilesGoneFromFolder(IndexDatabase& index, const std::string& storedFolder, const std::string& root);
