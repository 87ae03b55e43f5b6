// The two trees beside the results, the saved searches and the fixed
// selections: what they share. Their panes beside the grid, the drag and
// drop of their items with the hover timers, the files dropped on the
// window, the routing of their buttons and events, and their tips.
#include <wx/datetime.h>
#include <wx/dnd.h>
#include <wx/intl.h>
#include <wx/treectrl.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/fixed_selection_file.h"
#include "core/status_line.h"
#include "core/warning_box.h"
#include "kit/shown_text.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wgridreport.h"
#include "kit/wsizer.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_layout.h"
#include "ui/tree_item_data.h"
#include "ui/tree_item_tips.h"
#include "search/saved_search_file.h"
#include "search/saved_search_name.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

constexpr int kSavedSearchHoverTimer = 3456;
constexpr int kFixedSelectionHoverTimer = 3457;
constexpr int kHoverDelayMs = 500;
constexpr int kTreeSizerWidth = 5;
// A pane opens at least wide enough for its root folder's name, with this
// much room after it, as far as the grid keeps the width it has beside a
// pane of the first width at the window's least size; a narrower window
// takes the width from the pane first, down to that first width.
constexpr int kRootTextMargin = 6;
constexpr int kMinimumGridWidth = 140;
constexpr int kFirstTreeWidth = 130;
// The header row's language list: its width and its gap to the window's
// right edge; its label's width, and the gap between the row's controls.
constexpr int kLanguageListWidth = 120, kLanguageListRightGap = 66, kLanguageLabelWidth = 140, kHeaderGap = 5;

// Whether a hit test's flags are on an item's picture or text.
bool isOnItem(int flags) {
  return flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON);
}

// The locale's long date.
std::string longDate(std::time_t time) {
  return wxDateTime(time).Format(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT)).utf8_string();
}

// Files dropped on the window or on one of its controls. Always a copy: a
// fixed selection only names a file, and a source told its files were moved
// might delete them. Refused while the fixed selections are hidden.
class FileDropTarget : public wxFileDropTarget {
 public:
  explicit FileDropTarget(CBrisvaneDlg* window) : window_(window) {}
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult wanted) override { return OnDragOver(x, y, wanted); }
  wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override {
    return window_->isFixedSelectionTreeShown() ? wxDragCopy : wxDragNone;
  }
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(name.utf8_string());
    return window_->OnDropFiles(paths);
  }

 private:
  CBrisvaneDlg* window_;
};

}  // namespace

void CBrisvaneDlg::loadTrees() {
  loadSavedSearches();
  loadFixedSelections();
  for (int id : {SavedSearchTree, FixedSelectionTree}) {
    if (auto* tree = control<wxTreeCtrl>(id)) bindTreeEvents(*tree);
  }
  Bind(wxEVT_TIMER, &CBrisvaneDlg::onHoverTimer, this, kSavedSearchHoverTimer, kFixedSelectionHoverTimer);
  // Files dropped anywhere on the window, its trees or its grid.
  SetDropTarget(new FileDropTarget(this));
  for (int id : {SavedSearchTree, FixedSelectionTree, Grid}) {
    if (wxWindow* window = FindWindow(id)) window->SetDropTarget(new FileDropTarget(this));
  }
}

void CBrisvaneDlg::bindTreeEvents(wxTreeCtrl& tree) {
  // A narrow pane (80 pixels unless the user widens it) still shows the
  // names of nested items.
  tree.SetIndent(10);
  tree.Bind(wxEVT_LEFT_DOWN, &CBrisvaneDlg::onTreeLeftDown, this);
  tree.Bind(wxEVT_LEFT_UP, &CBrisvaneDlg::onTreeLeftUp, this);
  tree.Bind(wxEVT_TREE_ITEM_MENU, &CBrisvaneDlg::onTreeMenu, this);
  tree.Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &CBrisvaneDlg::onTreeGetToolTip, this);
  tree.Bind(wxEVT_TREE_ITEM_ACTIVATED, &CBrisvaneDlg::onTreeActivated, this);
  // The pane's buttons follow the selection, also when the keys move it.
  tree.Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
    event.Skip();
    updateTreeButtons();
  });
  tree.Bind(wxEVT_TREE_BEGIN_DRAG, &CBrisvaneDlg::onTreeBeginDrag, this);
  tree.Bind(wxEVT_TREE_END_DRAG, &CBrisvaneDlg::onTreeEndDrag, this);
  tree.Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CBrisvaneDlg::onTreeBeginLabelEdit, this);
  tree.Bind(wxEVT_TREE_END_LABEL_EDIT, &CBrisvaneDlg::onTreeEndLabelEdit, this);
}

void CBrisvaneDlg::selectRememberedTreeItems() {
  const std::pair<int, wxTreeItemId> roots[] = {{SavedSearchTree, savedSearchRoot_},
                                                {FixedSelectionTree, fixedSelectionRoot_}};
  for (const auto& [id, root] : roots) {
    auto* tree = control<wxTreeCtrl>(id);
    if (!tree || !root.IsOk()) continue;
    tree->SelectItem(root);
    tree->Expand(root);
  }
}

void CBrisvaneDlg::setTreeRootTexts() {
  const LangString texts;
  const std::tuple<int, wxTreeItemId, int> roots[] = {{SavedSearchTree, savedSearchRoot_, 39},
                                                      {FixedSelectionTree, fixedSelectionRoot_, 40}};
  for (const auto& [id, root, text] : roots) {
    auto* tree = control<wxTreeCtrl>(id);
    if (!tree || !root.IsOk()) continue;
    tree->SetItemText(root, wxString::FromUTF8(cutAtCharacter(texts.Get(text), 80)));
    widenTreePaneForRoot(*tree);
  }
}

bool CBrisvaneDlg::handleTreeCommand(int id) {
  switch (id) {
    case SavedSearchTab: OnToggleSavedSearches(); return true;
    case FixedSelectionTab: OnToggleFixedSelections(); return true;
    case SaveSearch: OnSaveSearch(); return true;
    case NewSearchFolder: OnNewSearchFolder(); return true;
    case DeleteSavedSearch: OnDeleteSavedSearch(); return true;
    case RenameSavedSearch: OnRenameSavedSearch(); return true;
    case NewFixedFolder: OnNewFixedSelectionFolder(); return true;
    case DeleteFixed: OnDeleteFixedSelection(); return true;
    case RenameFixed: OnRenameFixedSelection(); return true;
    case AddFixedFiles: OnAddFixedSelectionFiles(); return true;
    default: return false;
  }
}

wxTreeCtrl* CBrisvaneDlg::shownTree() {
  if (savedSearchesShown_) return control<wxTreeCtrl>(SavedSearchTree);
  if (fixedSelectionsShown_) return control<wxTreeCtrl>(FixedSelectionTree);
  return nullptr;
}

wxTreeItemId CBrisvaneDlg::targetFolder(wxTreeCtrl& tree, const wxTreeItemId& root) {
  const wxTreeItemId selected = tree.GetSelection();
  if (!selected.IsOk()) return root.IsOk() ? root : tree.GetRootItem();
  if (isTreeFolder(tree, selected)) return selected;
  return tree.GetItemParent(selected);
}

wxTreeItemId CBrisvaneDlg::insertTreeFolder(wxTreeCtrl& tree, const wxTreeItemId& root, bool fixed) {
  tree.SetFocus();
  const wxTreeItemId parent = targetFolder(tree, root);
  const int image = fixed ? 9 : 3;
  const wxTreeItemId folder =
      tree.AppendItem(parent, wxString::FromUTF8(cutAtCharacter(LangString().Get(41), 80)), image, image - 1);
  startLabelEdit(tree, folder);
  return folder;
}

void CBrisvaneDlg::startLabelEdit(wxTreeCtrl& tree, const wxTreeItemId& item) {
  tree.SetFocus();
  tree.SelectItem(item);
  // Once the button or menu that asked for it is done with the focus: the
  // edit ends when its box loses the focus.
  CallAfter([this, id = tree.GetId(), item] {
    auto* shown = control<wxTreeCtrl>(id);
    if (!shown || shown->GetSelection() != item) return;
    shown->SetFocus();
    shown->EditLabel(item);
  });
}

bool CBrisvaneDlg::askToDeleteTreeItem(wxTreeCtrl& tree, const wxTreeItemId& item, int fileItemTextId) {
  const std::string format = LangString().Get(isTreeFolder(tree, item) ? 42 : fileItemTextId);
  const std::string question = fillInTexts(format, {tree.GetItemText(item).utf8_string()});
  // Titled as the menu item that asks it ("Delete").
  return showBoxAsChild(5, kNoTextId, 46, question.c_str()) == IDYES;
}

// Panes.

void CBrisvaneDlg::OnToggleSavedSearches() {
  if (fixedSelectionsShown_) {
    OnToggleFixedSelections();
    if (wxWindow* other = FindWindow(FixedSelectionTree)) other->Refresh();
  }
  savedSearchesShown_ = !savedSearchesShown_;
  viewMode_ = 1;
  SetViewMode();
  setToolTips();
  showTreePane(SavedSearchTree, savedSearchesShown_);
}

void CBrisvaneDlg::OnToggleFixedSelections() {
  if (savedSearchesShown_) {
    OnToggleSavedSearches();
    if (wxWindow* other = FindWindow(SavedSearchTree)) other->Refresh();
  }
  fixedSelectionsShown_ = !fixedSelectionsShown_;
  viewMode_ = 1;
  SetViewMode();
  setToolTips();
  showTreePane(FixedSelectionTree, fixedSelectionsShown_);
}

void CBrisvaneDlg::showTreePane(int treeId, bool shown) {
  auto* tree = control<wxTreeCtrl>(treeId);
  auto* sizer = control<WSizer>(TreeSizer);
  auto* report = control<WGridReport>(Grid);
  if (!tree || !sizer || !report) return;
  const bool savedSearches = treeId == SavedSearchTree;
  sizer->SetNeighbours(treeId, Grid);
  const wxRect treeRect = tree->GetRect();
  const wxRect gridRect = report->GetRect();
  if (shown) {
    // The stored width, unless it would leave the grid too narrow or the
    // pane too thin: checked against the grid as it is now.
    const long stored = savedSearches ? theApp.settings.getWindowPositionFoldersTreeWidth()
                                      : theApp.settings.getWindowPositionFixedSelTreeWidth();
    const int left = treeRect.x;
    const int right = gridRect.GetRight();
    const int width = clampTreeWidth(static_cast<int>(stored), right - left + 1);
    placeTreePane(*tree, width);
    // Opened from the welcome page, the pane shows the grid beside it: an
    // empty one looks as the results' grid does, not as a grey box.
    if (report->GetNumberRows() == 0) resetResultsGrid();
    tree->Show();
    sizer->Show();
    widenTreePaneForRoot(*tree);
  } else {
    const long width = treeRect.width;
    if (savedSearches) {
      theApp.settings.setWindowPositionFoldersTreeWidth(width);
    } else {
      theApp.settings.setWindowPositionFixedSelTreeWidth(width);
    }
    report->SetSize(treeRect.x, gridRect.y, gridRect.GetRight() - treeRect.x + 1, gridRect.height);
    tree->Hide();
    sizer->Hide();
  }
  Refresh();
  if (report->GetNumberRows() > 0) report->ExpandColumnsToFit();
  if (auto* tab = control<WButton>(savedSearches ? SavedSearchTab : FixedSelectionTab)) {
    const int image = savedSearches ? (shown ? 226 : 227) : (shown ? 617 : 618);
    tab->SetBitmaps(image, -1, -1, kMagentaKey);
    tab->Redraw();
  }
  updateTreeButtons();
  anchor().refreshRects();
  layoutStatusLines(statusStripGrid());
}

void CBrisvaneDlg::placeTreePane(wxTreeCtrl& tree, int width) {
  auto* sizer = control<WSizer>(TreeSizer);
  auto* report = control<WGridReport>(Grid);
  if (!sizer || !report) return;
  const wxRect gridRect = report->GetRect();
  const int left = tree.GetRect().x;
  const int right = gridRect.GetRight();
  tree.SetSize(left, gridRect.y, width, gridRect.height);
  sizer->SetSize(left + width, gridRect.y, kTreeSizerWidth, gridRect.height);
  report->SetSize(left + width + kTreeSizerWidth, gridRect.y, right - (left + width + kTreeSizerWidth) + 1,
                  gridRect.height);
}

void CBrisvaneDlg::keepGridWidthBesideTree() {
  auto* report = control<WGridReport>(Grid);
  if (!report || report->GetSize().x >= kMinimumGridWidth) return;
  for (int id : {SavedSearchTree, FixedSelectionTree}) {
    auto* tree = control<wxTreeCtrl>(id);
    if (!tree || !tree->IsShown() || tree->GetSize().x <= kFirstTreeWidth) continue;
    const int width = std::max(kFirstTreeWidth, tree->GetSize().x - (kMinimumGridWidth - report->GetSize().x));
    placeTreePane(*tree, width);
    anchor().refreshRects();
  }
}

void CBrisvaneDlg::widenTreePaneForRoot(wxTreeCtrl& tree) {
  const wxTreeItemId root = tree.GetId() == SavedSearchTree ? savedSearchRoot_ : fixedSelectionRoot_;
  auto* report = control<WGridReport>(Grid);
  wxRect text;
  if (!tree.IsShown() || !report || !root.IsOk() || !tree.GetBoundingRect(root, text, true)) return;
  // The text's right edge, the tree's border and scroll bar, and a little
  // air; as far as the grid keeps the width the pane's checks leave it.
  const int frame = tree.GetSize().x - tree.GetClientSize().x;
  const int wanted = text.GetRight() + 1 + frame + kRootTextMargin;
  const int room = tree.GetSize().x + kTreeSizerWidth + report->GetSize().x - kMinimumGridWidth;
  const int width = std::min(wanted, room);
  if (width <= tree.GetSize().x) return;
  placeTreePane(tree, width);
  anchor().refreshRects();
  Refresh();
}

void CBrisvaneDlg::placeLanguageLabel() {
  auto* label = control<WButton>(LanguageLabel);
  wxWindow* language = FindWindow(Language);
  if (!label || !language) return;
  // The header row under the close box: the trees' buttons from the left,
  // the language list at the right, its label between them. A narrow
  // window gives the list only the room the buttons leave, and leaves the
  // label out where its words would not show whole.
  int buttonsRight = -1;
  for (int id : {NewSearchFolder, DeleteSavedSearch, RenameSavedSearch, NewFixedFolder, DeleteFixed, RenameFixed,
                 AddFixedFiles}) {
    if (const wxWindow* button = FindWindow(id); button && button->IsShown())
      buttonsRight = std::max(buttonsRight, button->GetRect().GetRight());
  }
  // The list is as wide as drawn, or as its widest language needs in the
  // desktop's font.
  ControlInfo needs;
  if (const auto* combo = dynamic_cast<const WCombo*>(language)) combo->describe(needs);
  const int wanted = std::max(kLanguageListWidth, needs.textNeeded.x);
  const int cw = GetClientSize().x;
  const int listLeft = std::max(cw - kLanguageListRightGap - wanted, buttonsRight + kHeaderGap);
  const int listWidth = std::max(0, cw - kLanguageListRightGap - listLeft);
  const wxRect list(listLeft, language->GetPosition().y, listWidth, language->GetSize().y);
  if (language->GetRect() != list) language->SetSize(list);
  const int labelRight = listLeft - kHeaderGap;
  const int labelLeft = std::max(labelRight - kLanguageLabelWidth, buttonsRight + kHeaderGap);
  const int words = label->CaptionExtent(1 << 20).x + 8;
  const bool fits = labelRight - labelLeft >= words;
  if (fits) {
    const wxRect place(labelLeft, label->GetPosition().y, labelRight - labelLeft, label->GetSize().y);
    if (label->GetRect() != place) label->SetSize(place);
  }
  if (label->IsShown() != fits) label->Show(fits);
}

void CBrisvaneDlg::updateTreeButtons() {
  const bool changeable = !isDataFolderReadOnly(false);
  const auto show = [this](int id, bool shown) {
    if (wxWindow* button = FindWindow(id)) button->Show(shown);
  };
  auto* searches = control<wxTreeCtrl>(SavedSearchTree);
  const wxTreeItemId searchSelected = searches ? searches->GetSelection() : wxTreeItemId();
  const bool searchRoot = searchSelected.IsOk() && searchSelected == savedSearchRoot_;
  show(NewSearchFolder, savedSearchesShown_ && changeable);
  show(DeleteSavedSearch, savedSearchesShown_ && changeable && !searchRoot);
  show(RenameSavedSearch, savedSearchesShown_ && changeable && !searchRoot);

  auto* fixed = control<wxTreeCtrl>(FixedSelectionTree);
  const wxTreeItemId fixedSelected = fixed ? fixed->GetSelection() : wxTreeItemId();
  const bool fixedRoot = fixedSelected.IsOk() && fixedSelected == fixedSelectionRoot_;
  const bool fixedFile = fixed && fixedSelected.IsOk() && !isTreeFolder(*fixed, fixedSelected);
  show(NewFixedFolder, fixedSelectionsShown_ && changeable);
  show(AddFixedFiles, fixedSelectionsShown_ && changeable);
  show(DeleteFixed, fixedSelectionsShown_ && changeable && !fixedRoot);
  show(RenameFixed, fixedSelectionsShown_ && changeable && !fixedRoot && !fixedFile);
  placeLanguageLabel();
  Refresh();
}

// Drag and drop inside a tree.

void CBrisvaneDlg::onTreeBeginDrag(wxTreeEvent& event) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  const wxTreeItemId item = event.GetItem();
  const wxTreeItemId root = tree && tree->GetId() == SavedSearchTree ? savedSearchRoot_ : fixedSelectionRoot_;
  // The root folder stays where it is.
  if (!tree || !item.IsOk() || item == root) return;
  dragTree_ = tree;
  dragItem_ = item;
  tree->UnsetToolTip();
  event.Allow();
}

void CBrisvaneDlg::onTreeEndDrag(wxTreeEvent& event) {
  auto* tree = dragTree_;
  const wxTreeItemId item = dragItem_;
  dragTree_ = nullptr;
  dragItem_ = wxTreeItemId();
  stopHover();
  if (!tree || !item.IsOk()) return;
  // The tree sends the event before it ends its drag: the move waits until
  // it has.
  const wxTreeItemId target = event.GetItem();
  CallAfter([this, tree, item, target] { dropTreeItem(*tree, item, target); });
}

void CBrisvaneDlg::dropTreeItem(wxTreeCtrl& tree, const wxTreeItemId& item, const wxTreeItemId& target) {
  if (target.IsOk() && target != item) {
    wxTreeItemId moved;
    if (isTreeFolder(tree, target)) {
      moved = moveTreeItem(tree, item, target, wxTreeItemId());
    } else {
      moved = moveTreeItem(tree, item, tree.GetItemParent(target), target);
    }
    tree.Refresh();
    tree.Update();
  }
  // Written also when the move was refused.
  if (tree.GetId() == SavedSearchTree) {
    saveSavedSearches();
  } else {
    saveFixedSelections();
  }
}

wxTreeItemId CBrisvaneDlg::moveTreeItem(wxTreeCtrl& tree, const wxTreeItemId& item, const wxTreeItemId& newParent,
                                        const wxTreeItemId& after) {
  if (!item.IsOk() || !newParent.IsOk()) return {};
  if (item == newParent) return item;
  // Never into its own subtree.
  for (wxTreeItemId up = newParent; up.IsOk(); up = tree.GetItemParent(up)) {
    if (up == item) return {};
  }
  const wxString text = tree.GetItemText(item);
  const int image = tree.GetItemImage(item, wxTreeItemIcon_Normal);
  const int selectedImage = tree.GetItemImage(item, wxTreeItemIcon_Selected);
  const wxColour colour = tree.GetItemTextColour(item);
  // The record goes with the item to its new place.
  wxTreeItemData* data = tree.GetItemData(item);
  tree.SetItemData(item, nullptr);
  const wxTreeItemId moved = after.IsOk() ? tree.InsertItem(newParent, after, text, image, selectedImage, data)
                                          : tree.InsertItem(newParent, size_t{0}, text, image, selectedImage, data);
  if (colour.IsOk()) tree.SetItemTextColour(moved, colour);
  for (const wxTreeItemId& child : treeChildren(tree, item)) {
    moveTreeItem(tree, child, moved, tree.GetLastChild(moved));
  }
  tree.Delete(item);
  tree.Collapse(moved);
  return moved;
}

void CBrisvaneDlg::hoverDuringDrag(wxTreeCtrl& tree, const wxTreeItemId& item) {
  if (item == hoverItem_) return;
  stopHover();
  if (!item.IsOk() || !isTreeFolder(tree, item)) return;
  hoverItem_ = item;
  hoverTimer_.SetOwner(this, tree.GetId() == SavedSearchTree ? kSavedSearchHoverTimer : kFixedSelectionHoverTimer);
  hoverTimer_.StartOnce(kHoverDelayMs);
}

void CBrisvaneDlg::stopHover() {
  hoverTimer_.Stop();
  hoverItem_ = wxTreeItemId();
}

void CBrisvaneDlg::onHoverTimer(wxTimerEvent& event) {
  auto* tree = control<wxTreeCtrl>(event.GetId() == kSavedSearchHoverTimer ? SavedSearchTree : FixedSelectionTree);
  const wxTreeItemId item = hoverItem_;
  stopHover();
  if (!tree || !item.IsOk()) return;
  tree->Expand(item);
  tree->Refresh();
  tree->Update();
}

// Files dropped on the window.

bool CBrisvaneDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (!fixedSelectionsShown_) return false;
  addFixedSelectionPaths(paths);
  return true;
}

// Clicks, menus and label editing, handed to the tree they happen in.

void CBrisvaneDlg::onTreeLeftDown(wxMouseEvent& event) {
  event.Skip();
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  int flags = 0;
  pressedTreeItem_ = tree ? tree->HitTest(event.GetPosition(), flags) : wxTreeItemId();
}

void CBrisvaneDlg::onTreeLeftUp(wxMouseEvent& event) {
  event.Skip();
  const wxTreeItemId pressed = pressedTreeItem_;
  pressedTreeItem_ = wxTreeItemId();
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  // The end of a drag is no click.
  if (!tree || dragTree_) return;
  int flags = 0;
  const wxTreeItemId item = tree->HitTest(event.GetPosition(), flags);
  // Nor is a release over another item than the press, also when no drag
  // came of it (the root folder never drags): letting go of an item over a
  // saved search must not run that search.
  if (item != pressed) return;
  const bool onItem = isOnItem(flags);
  // After the tree has selected the item.
  CallAfter([this, id = tree->GetId(), item, onItem] {
    if (id == SavedSearchTree) {
      OnSavedSearchClick(item);
    } else {
      OnFixedSelectionClick(item, onItem);
    }
  });
}

void CBrisvaneDlg::onTreeActivated(wxTreeEvent& event) {
  // Enter on an item does what a click does; the tree still opens or closes
  // a folder.
  event.Skip();
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  if (!tree) return;
  if (tree->GetId() == SavedSearchTree) {
    OnSavedSearchClick(event.GetItem());
  } else {
    OnFixedSelectionClick(event.GetItem(), true);
  }
}

void CBrisvaneDlg::onTreeMenu(wxTreeEvent& event) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  if (!tree) return;
  int flags = 0;
  const wxTreeItemId item = tree->HitTest(event.GetPoint(), flags);
  if (!item.IsOk() || !isOnItem(flags)) return;
  if (tree->GetId() == SavedSearchTree) {
    savedSearchMenu(item, event.GetPoint());
  } else {
    fixedSelectionMenu(item, event.GetPoint());
  }
}

void CBrisvaneDlg::onTreeBeginLabelEdit(wxTreeEvent& event) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  const wxTreeItemId item = event.GetItem();
  const bool savedSearches = tree && tree->GetId() == SavedSearchTree;
  const wxTreeItemId root = savedSearches ? savedSearchRoot_ : fixedSelectionRoot_;
  // The root folder keeps its name; a fixed selection's file item its own.
  if (!tree || !item.IsOk() || item == root || (!savedSearches && !isTreeFolder(*tree, item))) {
    event.Veto();
    return;
  }
  tree->SelectItem(item);
}

void CBrisvaneDlg::onTreeEndLabelEdit(wxTreeEvent& event) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  const wxTreeItemId item = event.GetItem();
  // The text is set here, trimmed; the tree's own setting is refused.
  event.Veto();
  if (!tree || !item.IsOk()) return;
  const bool savedSearches = tree->GetId() == SavedSearchTree;
  if (!savedSearches && !isTreeFolder(*tree, item)) return;
  const std::string text =
      event.IsEditCancelled()
          ? std::string()
          : cutAtCharacter(trimmedTreeText(event.GetLabel().utf8_string()),
                           savedSearches ? kSavedSearchNameSize : kFixedSelectionNameSize);
  if (!text.empty()) tree->SetItemText(item, wxString::FromUTF8(text));
  if (savedSearches) {
    saveSavedSearches();
  } else {
    saveFixedSelections();
  }
}

// Tips.

std::string CBrisvaneDlg::treeItemToolTip(int treeId, const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(treeId);
  if (!tree || !item.IsOk()) return {};
  if (treeId == SavedSearchTree) {
    return savedSearchToolTip(tree->GetItemText(item).utf8_string(), treeRecord<SearchCriteria>(*tree, item),
                              LangString(), longDate);
  }
  const FixedSelectionItem* fixed = treeRecord<FixedSelectionItem>(*tree, item);
  return fixed ? fixedSelectionToolTip(fixed->isExternal(), fixed->getDiskLabel(), LangString()) : std::string();
}

void CBrisvaneDlg::onTreeMotion(wxMouseEvent& event) {
  event.Skip();
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  if (!tree) return;
  int flags = 0;
  const wxTreeItemId item = tree->HitTest(event.GetPosition(), flags);
  if (dragTree_ == tree) {
    hoverDuringDrag(*tree, item);
    // No tip while an item is dragged: it would cover where it may go.
    tree->UnsetToolTip();
    return;
  }
  // The tree asks for a tip only when the pointer reaches an item; off the
  // items the last one would stay and show over empty space.
  if (!item.IsOk() && tree->GetToolTip()) tree->UnsetToolTip();
}

void CBrisvaneDlg::onTreeGetToolTip(wxTreeEvent& event) {
  // The tree asks as the pointer moves onto an item (but not during its own
  // drag): a tip over the item's picture or text, none elsewhere.
  auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  int flags = 0;
  const wxTreeItemId item =
      tree && !dragTree_ ? tree->HitTest(tree->ScreenToClient(wxGetMousePosition()), flags) : wxTreeItemId();
  const std::string tip =
      item.IsOk() && item == event.GetItem() && isOnItem(flags) ? treeItemToolTip(tree->GetId(), item) : std::string();
  if (tip.empty()) {
    event.Veto();
  } else {
    // A fixed selection's path is a file's: it may be no UTF-8.
    event.SetToolTip(shownText(tip));
  }
}
