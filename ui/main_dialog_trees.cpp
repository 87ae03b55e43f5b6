// The two trees beside the results: the saved searches and the fixed
// selections.
#include <wx/treectrl.h>

#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

using namespace mainids;

void CBrisvaneDlg::loadTrees() {
  for (int id : {SavedSearchTree, FixedSelectionTree}) {
    auto* tree = control<wxTreeCtrl>(id);
    if (!tree || tree->GetRootItem().IsOk()) continue;
    const wxTreeItemId root = tree->AddRoot("");
    tree->AppendItem(root, "");
  }
}

void CBrisvaneDlg::selectRememberedTreeItems() {}
