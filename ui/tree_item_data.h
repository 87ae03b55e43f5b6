// What the items of the main window's two trees hold, and their passage to
// and from the list files' trees. A tree control owns its items' data: a
// deleted item frees its record, and a moved item hands its record over.
// Folders hold no data.
#pragma once

#include <utility>
#include <vector>

#include <wx/treectrl.h>

#include "core/fixed_selection_item.h"
#include "core/list_tree.h"
#include "index/text/utf8_text.h"
#include "search/search_criteria.h"

// The record of an item of a tree.
template <class Record>
class TreeRecordData : public wxTreeItemData {
 public:
  explicit TreeRecordData(Record record) : record(std::move(record)) {}
  Record record;
};

using SavedSearchData = TreeRecordData<SearchCriteria>;
using FixedSelectionData = TreeRecordData<FixedSelectionItem>;

// A text of a list file as an item's text. A name that is no UTF-8 (a file
// written in a single-byte code page) is read as Windows-1252: the tree
// would show it empty and write it back so.
inline wxString treeItemText(const std::string& text) { return wxString::FromUTF8(toValidUtf8(text)); }

// The record of `item`; null for a folder (or no item).
template <class Record>
Record* treeRecord(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  if (!item.IsOk()) return nullptr;
  auto* data = dynamic_cast<TreeRecordData<Record>*>(tree.GetItemData(item));
  return data ? &data->record : nullptr;
}

inline bool isTreeFolder(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  return item.IsOk() && tree.GetItemData(item) == nullptr;
}

// The children of `parent`, in order.
inline std::vector<wxTreeItemId> treeChildren(const wxTreeCtrl& tree, const wxTreeItemId& parent) {
  std::vector<wxTreeItemId> children;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk(); child = tree.GetNextChild(parent, cookie))
    children.push_back(child);
  return children;
}

// The items under `parent` as a list file's tree.
template <class Record>
std::vector<ListTreeNode<Record>> treeNodes(const wxTreeCtrl& tree, const wxTreeItemId& parent) {
  std::vector<ListTreeNode<Record>> nodes;
  for (const wxTreeItemId& child : treeChildren(tree, parent)) {
    const std::string text = tree.GetItemText(child).utf8_string();
    if (const Record* record = treeRecord<Record>(tree, child)) {
      nodes.push_back(ListTreeNode<Record>::leaf(text, *record));
    } else {
      nodes.push_back(ListTreeNode<Record>::folder(text, treeNodes<Record>(tree, child)));
    }
  }
  return nodes;
}
