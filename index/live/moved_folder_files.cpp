#include "index/live/moved_folder_files.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/run_mode.h"
#include "index/live/index_update_state.h"
#include "index/live/indexed_entry.h"
#include "index/store/index_database.h"

namespace {

// Room for the longest stored line: a path of PATH_MAX bytes, a tab and two
// 20-digit numbers.
constexpr size_t kStoredLineRoom = 4096 + 64;
// Entries looked at per turn of the index's lock.
constexpr int kEntriesPerLock = 4096;

// Whether the walk from `root` no longer reaches a file or folder at `path`.
bool isGone(const std::string& storedPath, const std::string& root) {
  std::string path = storedPath;
  replaceDeviceDrive(path, true);
  return lookAtIndexedEntry(path, root).kind == EntryKind::Gone;
}

}  // namespace

void removeFilesGoneFromFolder(IndexDatabase& index, const std::string& storedFolder, const std::string& root) {
  std::string prefix = storedFolder;
  if (prefix.empty()) return;
  if (prefix.back() != '/') prefix += '/';
  int folderEntry = -1;
  int count = 0;
  {
    auto lock = index.writeLock();
    folderEntry = index.findFile(prefix.c_str());
    count = index.fileEntryCount();
  }
  // Nothing was ever indexed below the folder.
  if (folderEntry < 0) return;

  // An entry is added after the folders of its path, so the files below
  // the folder follow its entry.
  std::vector<char> buffer(kStoredLineRoom);
  std::vector<std::string> below;
  for (int first = folderEntry + 1; first < count; first += kEntriesPerLock) {
    below.clear();
    {
      auto lock = index.writeLock();
      const int end = std::min(count, first + kEntriesPerLock);
      for (int entry = first; entry < end; ++entry) {
        const char* line = index.getFilePath(entry, buffer.data(), buffer.size());
        if (!line) continue;
        const std::string_view text(line);
        const size_t tab = text.find('\t');
        // Folder entries stay (the paths below them are built from them),
        // and deleted entries have no path left.
        if (tab == std::string_view::npos || !text.starts_with(prefix)) continue;
        below.emplace_back(text.substr(0, tab));
      }
    }
    for (const std::string& path : below) {
      if (!isGone(path, root)) continue;
      {
        auto lock = index.writeLock();
        index.deleteFile(path.c_str());
      }
      tellFileGone(path);
    }
  }
}
