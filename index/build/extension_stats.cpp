/*
 * Keeps one node per extension: addFile finds the node by exact string comparison and adds one
 * file and its bytes, or inserts a new node, and Sort orders nodes by std::string::compare.
 */
#include "index/build/extension_stats.h"

namespace {

int byExtension(const ListNode* a, const ListNode* b) {
  return static_cast<const ExtensionStats*>(a)->extension.compare(static_cast<const ExtensionStats*>(b)->extension);
}

int matchesExtension(const ListNode* node, const void* data) {
  return static_cast<const ExtensionStats*>(node)->extension.compare(*static_cast<const std::string*>(data));
}

}  // namespace

void ExtensionStatsList::Sort() {
  SetOrder(byExtension);
  SortedList::Sort();
}

ExtensionStats* ExtensionStatsList::find(const std::string& extension) const {
  return static_cast<ExtensionStats*>(Find(matchesExtension, &extension));
}

void ExtensionStatsList::addFile(const std::string& extension, Int64Value size) {
  if (ExtensionStats* node = find(extension)) {
    node->files += 1u;
    node->bytes += size;
    return;
  }
  // A new node starts at one file and the given bytes; its text bytes stay zero until
  // addExtensionStats adds to them.
  InsertSorted(new ExtensionStats(extension, size));
}
