/*
 * Keeps file ids in a sorted vector without duplicates. The constructor sorts and deduplicates
 * once, and every other operation relies on that order in both sets. Lookups and single insertions
 * use binary search, and intersection, union and difference use the standard linear merges, each
 * building a new vector and moving it in.
 */
#include "index/query/file_id_set.h"

#include <algorithm>
#include <iterator>

FileIdSet::FileIdSet(std::vector<int32_t> ids) : ids_(std::move(ids)) {
  if (!std::is_sorted(ids_.begin(), ids_.end())) std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
}

bool FileIdSet::insertUnique(int32_t id) {
  const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (at != ids_.end() && *at == id) return false;
  // Inserting at the lower bound keeps the order, but the shift makes each insert linear in the
  // set's size.
  ids_.insert(at, id);
  return true;
}

bool FileIdSet::contains(int32_t id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }

void FileIdSet::intersect(const FileIdSet& other) {
  std::vector<int32_t> kept;
  std::set_intersection(ids_.begin(), ids_.end(), other.ids_.begin(), other.ids_.end(), std::back_inserter(kept));
  ids_ = std::move(kept);
}

void FileIdSet::unite(const FileIdSet& other) {
  if (other.ids_.empty()) return;
  std::vector<int32_t> all;
  all.reserve(ids_.size() + other.ids_.size());
  std::set_union(ids_.begin(), ids_.end(), other.ids_.begin(), other.ids_.end(), std::back_inserter(all));
  ids_ = std::move(all);
}

void FileIdSet::subtract(const FileIdSet& other) {
  if (other.ids_.empty()) return;
  std::vector<int32_t> kept;
  std::set_difference(ids_.begin(), ids_.end(), other.ids_.begin(), other.ids_.end(), std::back_inserter(kept));
  ids_ = std::move(kept);
}
