// The saved searches: tree 1041 and its file "ActiveFolders.xml". Button
// 1039 saves the criteria panel's criteria under a name made from them; a
// click on a saved search puts its criteria back into the panel and runs the
// search; folders and saved searches are made, renamed, deleted and moved.
// Every change writes the whole file at once.
#include <wx/combo.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include "core/app_paths.h"
#include "core/status_line.h"
#include "search/saved_search_file.h"
#include "search/saved_search_name.h"
#include "kit/date_picker.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/tree_item_data.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

// Image index pairs passed to AppendItem as normal then selected image; folders and saved searches
// each keep their own pair wherever items are made in this file.
constexpr TreeItemImages kFolderImages{3, 2};
constexpr TreeItemImages kSearchImages{5, 4};

// Rebuilds the nodes under parent depth first, in file order. A folder becomes an item with no
// data, and its children are appended beneath it by recursion. Any other node becomes a leaf that
// carries a SavedSearchData built from its record.
void appendSavedSearches(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::vector<SavedSearchNode>& nodes) {
  for (const SavedSearchNode& node : nodes) {
    const wxString text = treeItemText(node.text);
    if (node.isFolder()) {
      const wxTreeItemId folder = tree.AppendItem(parent, text, kFolderImages.normal, kFolderImages.selected);
      appendSavedSearches(tree, folder, node.children);
    } else {
      tree.AppendItem(parent, text, kSearchImages.normal, kSearchImages.selected, new SavedSearchData(*node.record));
    }
  }
}

// Whether criteria use a field of the advanced panel.
bool usesAdvancedPanel(const SearchCriteria& c) {
  // Any non-empty text ends the check. For example, criteria whose only text is SizeTo "10" return
  // true at the sixth entry. Each pointer is read at index 0, so none may be null.
  for (const char* text : {c.ExactPhrase, c.AnyWord, c.NoneOfThoseWords, c.FileName, c.SizeFrom, c.SizeTo}) {
    if (text[0] != '\0') return true;
  }
  // With all six texts empty, a chosen period or either date flag still needs the advanced panel.
  return hasPeriodChosen(c) || c.HasDateFrom || c.HasDateTo;
}

// The date as the picker shows it (with the century): its text box.
std::string pickerText(wxWindow* window) {
  // A missing window, or one of another type, casts to null and yields an empty string.
  auto* picker = dynamic_cast<WDatePicker*>(window);
  return picker ? picker->valueText().utf8_string() : std::string();
}

std::string editText(wxWindow* window) {
  auto* edit = dynamic_cast<wxTextCtrl*>(window);
  return edit ? edit->GetValue().utf8_string() : std::string();
}

}  // namespace

// Clears the tree and adds an unnamed root item. The file's top-level nodes are appended under
// that root.
void CBrisvaneDlg::loadSavedSearches() {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree) return;
  tree->DeleteAllItems();
  const wxTreeItemId top = tree->AddRoot("");
  // Set on every load, before loadSavedSearchFile reads through savedSearchFile_.
  savedSearchFile_.setBoxSlot(&engineBox_);
  // Language text 39, cut by cutAtCharacter at 80. It goes to the loader and becomes the label of
  // the root folder below.
  const std::string rootText = cutAtCharacter(LangString().Get(39), 80);
  appendSavedSearches(*tree, top, loadSavedSearchFile(savedSearchFile_, getSavedSearchesPath(), rootText));
  // The first folder of the top level is the root folder, whatever its name.
  savedSearchRoot_ = wxTreeItemId();
  for (const wxTreeItemId& item : treeChildren(*tree, top)) {
    if (!isTreeFolder(*tree, item)) continue;
    savedSearchRoot_ = item;
    tree->SetItemText(item, wxString::FromUTF8(rootText));
    break;
  }
}

// Builds nodes from the whole tree under its root and writes them in one call. Returns false when
// the control is missing or the write fails; the callers here ignore the result.
bool CBrisvaneDlg::saveSavedSearches() {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree) return false;
  return saveSavedSearchFile(savedSearchFile_, treeNodes<SearchCriteria>(*tree, tree->GetRootItem()));
}

void CBrisvaneDlg::OnSaveSearch() {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree) return;
  const LangString texts;
  SavedSearchNameTexts shown;
  shown.dateFrom = pickerText(FindWindow(DateFrom));
  shown.dateTo = pickerText(FindWindow(DateTo));
  if (auto* period = control<WCombo>(Period)) shown.period = period->GetSelectedText().value_or("");
  shown.sizeFrom = editText(FindWindow(SizeFrom));
  shown.sizeTo = editText(FindWindow(SizeTo));
  shown.sizeUnit = cutAtCharacter(texts.Get(29), 80);
  shown.emptyName = cutAtCharacter(texts.Get(82), 80);
  // The name is made from the criteria and from the texts the date, period and size controls show.
  // It is cut before uniqueSavedSearchName compares it with the item texts of the target folder's
  // children.
  const std::string name = cutAtCharacter(savedSearchName(criteria_, shown), kSavedSearchNameSize);

  const wxTreeItemId folder = targetFolder(*tree, savedSearchRoot_);
  std::vector<std::string> siblings;
  for (const wxTreeItemId& child : treeChildren(*tree, folder)) siblings.push_back(tree->GetItemText(child).utf8_string());
  const std::string unique = uniqueSavedSearchName(name, siblings);
  tree->AppendItem(folder, wxString::FromUTF8(unique), kSearchImages.normal, kSearchImages.selected,
                   new SavedSearchData(criteria_));
  // The pane is shown before the folder is expanded.
  if (!savedSearchesShown_) OnToggleSavedSearches();
  tree->Expand(folder);
  tree->Refresh();
  tree->Update();
  // Written only after the new item is in the tree, because the file is built from the tree.
  saveSavedSearches();
}

void CBrisvaneDlg::OnSavedSearchClick(const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree) return;
  updateTreeButtons();
  // A folder has no record: after the buttons are updated, a click on it changes nothing else.
  const SearchCriteria* saved = treeRecord<SearchCriteria>(*tree, item);
  if (!saved) return;
  criteria_ = *saved;
  // Runs on the freshly copied criteria, before the panel check and before the controls are
  // filled.
  takePeriodDates();
  if (!advancedOpen_ && usesAdvancedPanel(criteria_)) OnAdvancedBtn();
  // While this flag is set, clearSavedSearchSelection returns at once. The clicked item therefore
  // stays selected while the controls change.
  loadingSavedSearch_ = true;
  setCriteriaToControls();
  loadingSavedSearch_ = false;
  // A running search is stopped, and the countdown is restarted instead of searching at once.
  StopSearch();
  restartSearchCountdown();
}

void CBrisvaneDlg::clearSavedSearchSelection() {
  if (loadingSavedSearch_) return;
  if (auto* tree = control<wxTreeCtrl>(SavedSearchTree)) tree->UnselectAll();
}

void CBrisvaneDlg::savedSearchMenu(const wxTreeItemId& item, const wxPoint& at) {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree) return;
  const LangString texts;
  wxMenu menu;
  menu.Append(1, wxString::FromUTF8(texts.Get(45)));
  // The root folder offers only command 1. Commands 2 and 3 match the root guards in
  // deleteSavedSearchItem and renameSavedSearchItem.
  if (item != savedSearchRoot_) {
    menu.Append(2, wxString::FromUTF8(texts.Get(46)));
    menu.Append(3, wxString::FromUTF8(texts.Get(47)));
  }
  // A dismissed menu returns no command id and falls to default.
  switch (tree->GetPopupMenuSelectionFromUser(menu, at)) {
    case 1: OnNewSearchFolder(); break;
    case 2: deleteSavedSearchItem(item); break;
    case 3: renameSavedSearchItem(item); break;
    default: break;
  }
}

void CBrisvaneDlg::OnNewSearchFolder() {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree) return;
  insertTreeFolder(*tree, savedSearchRoot_, false);
  saveSavedSearches();
}

void CBrisvaneDlg::OnDeleteSavedSearch() {
  if (auto* tree = control<wxTreeCtrl>(SavedSearchTree)) deleteSavedSearchItem(tree->GetSelection());
}

void CBrisvaneDlg::deleteSavedSearchItem(const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  // A bad item, or the root folder, returns before any write.
  if (!tree || !item.IsOk() || item == savedSearchRoot_) return;
  if (askToDeleteTreeItem(*tree, item, 43)) tree->Delete(item);
  // Written whatever the answer.
  saveSavedSearches();
}

void CBrisvaneDlg::OnRenameSavedSearch() {
  // While the fixed selections are shown, rename acts on them instead of the tree.
  if (fixedSelectionsShown_) {
    OnRenameFixedSelection();
    return;
  }
  if (auto* tree = control<wxTreeCtrl>(SavedSearchTree)) renameSavedSearchItem(tree->GetSelection());
}

void CBrisvaneDlg::renameSavedSearchItem(const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(SavedSearchTree);
  if (!tree || !item.IsOk() || item == savedSearchRoot_) return;
  // Only starts the label edit; this method writes nothing to the file.
  startLabelEdit(*tree, item);
}
