// FileIdSet: a set of file ids of one index, kept in ascending order, with
// the linear-merge operations a search combines its criteria with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FileIdSet {
 public:
  FileIdSet() = default;
  // The ids in any order, duplicates allowed.
  explicit FileIdSet(std::vector<int32_t> ids);

  // Adds the id unless it is present; true when it was added.
  bool insertUnique(int32_t id);
  // Keeps only the ids the other set holds.
  void intersect(const FileIdSet& other);
  // Adds the ids of the other set that this one lacks.
  void unite(const FileIdSet& other);
  // Removes the ids the other set holds.
  void subtract(const FileIdSet& other);

  bool contains(int32_t id) const;
  bool empty() const { return ids_.empty(); }
  size_t size() const { return ids_.size(); }
  const std::vector<int32_t>& ids() const { return ids_; }

 private:
  std::vector<int32_t> ids_;
};
