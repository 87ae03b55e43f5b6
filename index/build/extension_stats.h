// Per-extension statistics of an index build: how many files of each
// extension the walk took, their bytes, and the text bytes the fill indexed
// for them. The list holds each extension once.
#pragma once

#include <cstdio>
#include <string>

#include "wlib/int64value.h"
#include "wlib/sortedlist.h"

class ExtensionStats : public ListNode {
 public:
  ExtensionStats(std::string extension, Int64Value size)
      : extension(std::move(extension)), files(Int64Value::fromU64(1)), bytes(size) {}

  std::string extension;  // ".TXT."; ".." for a file without extension
  Int64Value files;
  Int64Value bytes;
  Int64Value textBytes;
};

// Appends in walk order until its first Sort, which orders it by extension
// (byte by byte) and keeps that order for the nodes added later.
class ExtensionStatsList : public SortedList {
 public:
  ExtensionStatsList() = default;
  void Sort() override;

  ExtensionStats* find(const std::string& extension) const;
  // Counts one file: into the node of its extension, or into a new node.
  void addFile(const std::string& extension, Int64Value size);
};
