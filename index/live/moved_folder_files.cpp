#include "index/live/moved_folder_files.h"

#include <algorithm>
#include <functional>
#include <map>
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

// Whether the walk from `root` no longer reaches a file or folder at `path`
// (as lookAtIndexedEntry tells). The way from the root is the same for all
// the files of one folder: it is looked at once for them, in `ways`.
bool isGone(const std::string& storedPath, const std::string& root, std::map<std::string, EntryKind>& ways) {
  std::string path = storedPath;
  replaceDeviceDrive(path, true);
  const IndexedEntry entry = lookAtEntry(path);
  if (entry.kind != EntryKind::File && entry.kind != EntryKind::Folder) return entry.kind == EntryKind::Gone;
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  auto way = ways.find(folder);
  if (way == ways.end()) way = ways.emplace(folder, lookAtWay(path, root)).first;
  return way->second == EntryKind::Gone;
}

}  // namespace

void removeFilesGoneFromFolders(IndexDatabase& index, const std::map<std::string, std::string>& rootOfFolder) {
  // Each folder as a prefix of the stored paths below it, with its root.
  std::map<std::string, std::string, std::less<>> roots;
  int first = -1;
  int count = 0;
  {
    auto lock = index.writeLock();
    if (!index.isOpen()) return;
    count = index.fileEntryCount();
    for (const auto& [folder, root] : rootOfFolder) {
      if (folder.empty()) continue;
      const std::string prefix = folder.back() == '/' ? folder : folder + '/';
      const int folderEntry = index.findFile(prefix.c_str());
      // Nothing was ever indexed below the folder.
      if (folderEntry < 0) continue;
      roots.emplace(prefix, root);
      if (first < 0 || folderEntry < first) first = folderEntry;
    }
  }
  if (roots.empty()) return;

  // An entry is added after the folders of its path, so the files below
  // each folder follow its entry: one pass from the first of them finds
  // them all, however many folders a run brings (a tree deleted and made
  // again, or unpacked over itself, brings one for each of its folders).
  std::vector<char> buffer(kStoredLineRoom);
  std::vector<std::pair<std::string, const std::string*>> below;
  for (int from = first + 1; from < count; from += kEntriesPerLock) {
    below.clear();
    {
      auto lock = index.writeLock();
      const int end = std::min(count, from + kEntriesPerLock);
      for (int entry = from; entry < end; ++entry) {
        const char* line = index.getFilePath(entry, buffer.data(), buffer.size());
        if (!line) continue;
        const std::string_view text(line);
        const size_t tab = text.find('\t');
        // Folder entries stay (the paths below them are built from them),
        // and deleted entries have no path left.
        if (tab == std::string_view::npos) continue;
        const std::string_view path = text.substr(0, tab);
        // The innermost of the folders that holds it.
        for (size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
          const auto found = roots.find(path.substr(0, slash + 1));
          if (found == roots.end()) continue;
          below.emplace_back(std::string(path), &found->second);
          break;
        }
      }
    }
    std::map<std::string, EntryKind> ways;
    for (const auto& [path, root] : below) {
      if (!isGone(path, *root, ways)) continue;
      {
        auto lock = index.writeLock();
        index.deleteFile(path.c_str());
      }
      tellFileGone(path);
    }
  }
}
