// The source list of the editor's tests: two local sources, "docs" (all
// types) and "music" (not indexed), and the paths of the file's records.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/data_source_list.h"

namespace testsupport {

// Makes the folders docs, music and other in `dir` and writes the list.
inline bool writeTwoLocalSources(const std::string& dir) {
  for (const char* folder : {"docs", "music", "other"}) std::filesystem::create_directories(dir + "/" + folder);
  DataSourceList list;
  list.load(getSourceListPath());  // no file yet: an empty list that may be saved
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, getLocalIndexBase(), "Local", "",
                                          std::string(".*"), dir + "/docs", ""));
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, false, getLocalIndexBase(), "Local", "",
                                          std::nullopt, dir + "/music", ""));
  return list.save(getSourceListPath());
}

// Adds an external source to the file, as the external-source wizard does.
inline bool addExternalSource() {
  std::ofstream(getDataFolder() + "/ext{1}.bvt") << "x";  // a medium's index: its record is kept
  DataSourceList file;
  file.load(getSourceListPath());
  file.Insert(nullptr, new DataSourceBase('E', true, true, false, true, getDataFolder() + "/ext{1}", "Stick", "id",
                                          std::string(".*"), "/", ""));
  return file.save();
}

// The paths of the file's records, in order.
inline std::vector<std::string> sourceListPaths() {
  DataSourceList list;
  list.load(getSourceListPath());
  std::vector<std::string> paths;
  for (int i = 0; i < list.GetCount(); ++i) paths.push_back(list.sourceAt(i)->getPath());
  return paths;
}

}  // namespace testsupport
