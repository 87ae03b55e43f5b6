// ListTreeNode: one item of a tree that a list file holds (the saved
// searches, the fixed selections), as read from its file or to be written to
// it: a folder with its children, or a leaf with a record of its own. The
// window's tree control holds the live tree; this is the form in which it
// travels to and from the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

template <class Record>
struct ListTreeNode {
  std::string text;
  std::optional<Record> record;  // none: a folder
  std::vector<ListTreeNode> children;

  bool isFolder() const { return !record.has_value(); }

  static ListTreeNode folder(std::string text, std::vector<ListTreeNode> children = {}) {
    return ListTreeNode{std::move(text), std::nullopt, std::move(children)};
  }
  static ListTreeNode leaf(std::string text, Record record) {
    return ListTreeNode{std::move(text), std::move(record), {}};
  }
};

// The tree of a new list file: one empty folder, the root, named `rootText`.
template <class Record>
std::vector<ListTreeNode<Record>> defaultListTree(const std::string& rootText) {
  std::vector<ListTreeNode<Record>> items;
  items.push_back(ListTreeNode<Record>::folder(rootText));
  return items;
}
