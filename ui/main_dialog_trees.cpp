// The two trees beside the results: the saved searches and the fixed
// selections.
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/treectrl.h>

#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/tree_item_tips.h"
#include "wlib/langstring.h"

namespace {

// The locale's long date.
std::string longDate(std::time_t time) {
  return wxDateTime(time).Format(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT)).utf8_string();
}

}  // namespace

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

std::string CBrisvaneDlg::treeItemToolTip(int treeId, const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(treeId);
  if (!tree || !item.IsOk() || treeId != SavedSearchTree) return {};
  // A folder: its name; the saved searches add their criteria.
  return savedSearchToolTip(tree->GetItemText(item).utf8_string(), nullptr, LangString(), longDate);
}

void CBrisvaneDlg::onTreeMotion(wxMouseEvent& event) {
  event.Skip();
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  if (!tree) return;
  int flags = 0;
  wxTreeItemId item = tree->HitTest(event.GetPosition(), flags);
  if (!(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON)))
    item = wxTreeItemId();
  wxTreeItemId& shown = tree->GetId() == SavedSearchTree ? savedSearchTipItem_ : fixedSelectionTipItem_;
  if (item == shown) return;
  shown = item;
  const std::string tip = treeItemToolTip(tree->GetId(), item);
  if (tip.empty()) {
    tree->UnsetToolTip();
  } else {
    tree->SetToolTip(wxString::FromUTF8(tip));
  }
}
