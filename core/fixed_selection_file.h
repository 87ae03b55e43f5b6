// "FixedSel.xml": the tree of fixed selections in the shared form of the
// program's list files.
//   <FixedSelection Mod=".." Ver="..">
//     <Folder Name="Fixed selections">
//       <File Name="a.txt"><Path>/home/u/a.txt</Path><External>N</External></File>
//     </Folder>
//   </FixedSelection>
// A file item writes Path (when not empty), Description and DiskLabel (when
// not empty) and External ("Y" or "N", always). Paths on the program's own
// device are stored with the "3:" placeholder and read back under the
// device's current mount point. Paths are kept whole, however long.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/fixed_selection_item.h"
#include "core/list_tree.h"

class ListFileKeeper;
class MarkupDoc;

using FixedSelectionNode = ListTreeNode<FixedSelectionItem>;

inline constexpr const char* kFixedSelectionRoot = "FixedSelection";

// The longest name of an item or folder (in bytes, cut between two
// characters): a name is at most a whole path, which the list keeps up to
// this length. A longer one in a file is cut on reading, so that a damaged
// or hostile file cannot hand the tree a text it takes ages to lay out.
inline constexpr size_t kFixedSelectionNameSize = 2099;
// The longest disk label: a line of pasted text.
inline constexpr size_t kFixedSelectionLabelSize = 1023;

// The data folder and the setting FixedSelFile.
std::string getFixedSelectionsPath();

// The items inside the root element on which `doc` stands. A file item whose
// path is missing is left out only where keepsFixedSelection says so.
std::vector<FixedSelectionNode> readFixedSelections(MarkupDoc& doc);

// The document of a tree.
MarkupDoc fixedSelectionDocument(const std::vector<FixedSelectionNode>& items, long version);

// Loads the file through `keeper` (a new keeper for kFixedSelectionRoot);
// the default tree, written at once where the file is missing, when there is
// nothing to read.
std::vector<FixedSelectionNode> loadFixedSelectionFile(ListFileKeeper& keeper, const std::string& path,
                                                       const std::string& rootText);
bool saveFixedSelectionFile(ListFileKeeper& keeper, const std::vector<FixedSelectionNode>& items);
