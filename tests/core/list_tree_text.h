// A list tree as one line of text, for comparing whole trees in tests:
// folders as "name(children)", leaves by what `leaf` says of them, siblings
// separated by blanks.
#pragma once

#include <string>
#include <vector>

#include "core/list_tree.h"

namespace testsupport {

template <class Record, class LeafText>
std::string treeText(const std::vector<ListTreeNode<Record>>& nodes, LeafText leaf) {
  std::string text;
  for (const auto& node : nodes) {
    if (!text.empty()) text += ' ';
    text += node.isFolder() ? node.text + "(" + treeText(node.children, leaf) + ")" : leaf(node);
  }
  return text;
}

}  // namespace testsupport
