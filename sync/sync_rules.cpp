#include "sync/sync_rules.h"

#include "core/file_type_list.h"

namespace {

constexpr int64_t kTolerance = 3LL * 10000000;  // 3 s in FILETIME units
constexpr int64_t kHour = 3600LL * 10000000;

int64_t absolute(int64_t value) { return value < 0 ? -value : value; }

}  // namespace

bool syncTimesEqual(uint64_t first, uint64_t second) {
  const int64_t difference = absolute(static_cast<int64_t>(first - second));
  return difference < kTolerance || absolute(difference - kHour) < kTolerance;
}

bool isSyncTypeTaken(std::string_view fileTypes, std::string_view fileName) {
  if (fileTypes.empty() || (fileTypes.size() > 1 && fileTypes[1] == '*')) return true;
  const std::string list(fileTypes);
  return findExtension(list.c_str(), extensionTextOf(fileName).c_str()) != nullptr;
}

bool folderIsWithin(std::string_view folder, std::string_view root) {
  if (root.empty() || folder.size() < root.size() || folder.compare(0, root.size(), root) != 0) return false;
  return folder.size() == root.size() || root.back() == '/' || folder[root.size()] == '/';
}

std::string joinSyncPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string foldNameCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}
