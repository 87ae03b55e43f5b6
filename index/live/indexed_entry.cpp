#include "index/live/indexed_entry.h"

#include <cerrno>

#include "index/store/file_line.h"

namespace {

// A failure that says nothing is at the path: it, or a folder on its way,
// is absent, is not a folder, or the way loops through links.
bool meansGone(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

}  // namespace

IndexedEntry lookAtEntry(const std::string& path) {
  IndexedEntry entry;
  if (::lstat(path.c_str(), &entry.status) != 0) {
    entry.error = errno;
    entry.kind = meansGone(entry.error) ? EntryKind::Gone : EntryKind::Unknown;
    return entry;
  }
  if (S_ISREG(entry.status.st_mode)) entry.kind = EntryKind::File;
  else if (S_ISDIR(entry.status.st_mode)) entry.kind = EntryKind::Folder;
  else entry.kind = EntryKind::Gone;
  return entry;
}

EntryKind lookAtWay(const std::string& path, std::string_view root) {
  root = withoutTrailingSlash(root);
  if (root.empty() || !isSameOrBelow(path, root) || path.size() <= root.size()) return EntryKind::Folder;
  // Each folder below the root, from the top down: the first one that is
  // not a folder decides.
  const size_t first = root == "/" ? 1 : root.size() + 1;
  for (size_t slash = path.find('/', first); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (slash + 1 >= path.size()) break;  // a trailing slash: the entry itself
    const IndexedEntry folder = lookAtEntry(path.substr(0, slash));
    if (folder.kind != EntryKind::Folder) return folder.kind == EntryKind::File ? EntryKind::Gone : folder.kind;
  }
  return EntryKind::Folder;
}

IndexedEntry lookAtIndexedEntry(const std::string& path, std::string_view root) {
  IndexedEntry entry = lookAtEntry(path);
  if (entry.kind != EntryKind::File && entry.kind != EntryKind::Folder) return entry;
  if (const EntryKind way = lookAtWay(path, root); way != EntryKind::Folder) {
    entry.kind = way;
    entry.error = 0;
  }
  return entry;
}

DataSourceBase* sourceOfFolder(DataSourceList& sources, const std::string& folder) {
  DataSourceBase* best = nullptr;
  size_t bestLength = 0;
  for (ListNode* node = sources.GetHead(); node; node = node->GetNext()) {
    auto* source = static_cast<DataSourceBase*>(node);
    const std::string_view root = withoutTrailingSlash(source->getPath());
    if (source->getPath().empty() || !isSameOrBelow(folder, root)) continue;
    if (!best || root.size() > bestLength) {
      best = source;
      bestLength = root.size();
    }
  }
  return best;
}
