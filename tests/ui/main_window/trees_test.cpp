// The two trees of the main window as a user meets them: saved searches
// saved, named and put back; folders made, renamed, deleted and moved by
// dragging; fixed selections filed from paths, drops and the clipboard and
// shown in the results; their panes; their files on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <wx/clipbrd.h>
#include <wx/combo.h>
#include "kit/date_picker.h"
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "core/fixed_selection_file.h"
#include "platform/files.h"
#include "search/saved_search_file.h"
#include "tests/core/list_file_test_support.h"
#include "tests/kit/desktop_chooser_answer.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include "ui/period_list.h"
#include "ui/tree_item_data.h"

using namespace mainids;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Answers the next warning box with Yes.
class YesAnswerer : public wxTimer {
 public:
  YesAnswerer() { Start(10); }
  void Notify() override {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<CWarningDlg*>(top);
      if (box && box->IsShown() && box->IsModal()) {
        box->EndDialog(IDYES);
        ++answered;
        return;
      }
    }
  }
  int answered = 0;
};

class TreesTest : public MainWindowTest {
 protected:
  wxTreeCtrl& tree(int id) { return *window_->control<wxTreeCtrl>(id); }

  // The child of `parent` with that text; an invalid id when none.
  static wxTreeItemId child(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& text) {
    for (const wxTreeItemId& item : treeChildren(tree, parent))
      if (tree.GetItemText(item).utf8_string() == text) return item;
    return {};
  }
  static std::string childTexts(wxTreeCtrl& tree, const wxTreeItemId& parent) {
    std::string texts;
    for (const wxTreeItemId& item : treeChildren(tree, parent)) {
      if (!texts.empty()) texts += ',';
      texts += tree.GetItemText(item).utf8_string();
    }
    return texts;
  }

  // A point of an item's text, on the screen.
  static wxPoint itemPoint(wxTreeCtrl& tree, const wxTreeItemId& item) {
    wxRect rect;
    EXPECT_TRUE(tree.GetBoundingRect(item, rect, true));
    return tree.ClientToScreen(wxPoint(rect.x + std::min(rect.width / 2, 6), rect.y + rect.height / 2));
  }

  // A point of the empty space below `last`, the tree's last item.
  static wxPoint pointBelow(wxTreeCtrl& tree, const wxTreeItemId& last) {
    wxRect rect;
    EXPECT_TRUE(tree.GetBoundingRect(last, rect));
    return tree.ClientToScreen(wxPoint(rect.x + 4, rect.GetBottom() + 2 * rect.height));
  }

  // Opens the window on the search page with the fixed selections shown:
  // `items` in the root folder, then the local file a.txt.
  wxTreeCtrl& openWithFixedSelections(const std::string& items) {
    std::ofstream(dir_ + "/home/a.txt") << "a";
    writeBytes(getFixedSelectionsPath(), "<FixedSelection><Folder Name=\"x\">" + items + "<File Name=\"a.txt\"><Path>" +
                                             dir_ + "/home/a.txt</Path><External>N</External></File></Folder>"
                                             "</FixedSelection>");
    open();
    showSearchPage();
    window_->OnToggleFixedSelections();
    settleEvents();
    return tree(FixedSelectionTree);
  }

  void click(wxTreeCtrl& tree, const wxTreeItemId& item) {
    wxUIActionSimulator input;
    input.MouseMove(itemPoint(tree, item));
    settleEvents(5);
    input.MouseClick();
    settleEvents();
  }

  // Presses on `from`, moves in small steps to `to` (resting there until
  // `whileThere` holds, when given) and lets go.
  void drag(wxTreeCtrl& tree, const wxTreeItemId& from, const wxPoint& to,
            const std::function<bool()>& whileThere = {}) {
    drag(itemPoint(tree, from), to, whileThere);
  }
  void drag(const wxPoint& start, const wxPoint& to, const std::function<bool()>& whileThere = {}) {
    wxUIActionSimulator input;
    input.MouseMove(start);
    settleEvents(5);
    input.MouseDown();
    settleEvents(5);
    for (int step = 1; step <= 8; ++step) {
      input.MouseMove(start + (to - start) * step / 8);
      settleEvents(3);
    }
    if (whileThere) {
      EXPECT_TRUE(pumpUntilTrue(whileThere));
    }
    input.MouseUp();
    settleEvents();
  }

  // Ends the label edit under way by typing `text` and Enter.
  void typeLabel(wxTreeCtrl& tree, const std::string& text) {
    settleEvents();
    ASSERT_TRUE(pumpUntilTrue([&] { return tree.GetEditControl() != nullptr; }));
    wxTextCtrl* edit = tree.GetEditControl();
    edit->SetFocus();
    edit->SelectAll();
    ASSERT_TRUE(pumpUntilTrue([&] { return wxWindow::FindFocus() == edit; })) << "the label edit never had the keys";
    wxUIActionSimulator input;
    input.Text(text.c_str());
    input.Char(WXK_RETURN);
    settleEvents();
    ASSERT_TRUE(pumpUntilTrue([&] { return tree.GetEditControl() == nullptr; }));
    settleEvents();
  }

  void showSearchPage() {
    window_->setViewMode(1);
    window_->SetViewMode();
  }

  void setWords(int id, const char* text) {
    window_->control<WEdit>(id)->SetValue(wxString::FromUTF8(text));
    settleEvents(3);
  }
};

}  // namespace

TEST_F(TreesTest, SavedSearchesAreNamedFromTheCriteriaAndPutBackByAClick) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  showSearchPage();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  const wxTreeItemId root = window.savedSearchRoot();
  ASSERT_TRUE(root.IsOk());
  EXPECT_EQ(searches.GetItemText(root), "Saved searches");

  setWords(AllWords, "tax 2008");
  window.OnSaveSearch();
  EXPECT_TRUE(window.isSavedSearchTreeShown());
  EXPECT_TRUE(shown(SavedSearchTree));
  window.OnSaveSearch();
  setWords(AllWords, "");
  setWords(NoneOfThoseWords, "memo");
  window.OnSaveSearch();
  setWords(NoneOfThoseWords, "");
  window.OnSaveSearch();
  EXPECT_EQ(childTexts(searches, root), "tax 2008,tax 2008 1,!memo,Saved search");
  // A date as the picker shows it, with the century.
  window.OnAdvancedBtn();
  auto* from = window.control<WDatePicker>(DateFrom);
  from->setDate(wxDateTime(2, wxDateTime::Jan, 2008));
  window.OnDateFromChange();
  window.OnSaveSearch();
  const wxString shownDate = from->GetValue();
  EXPECT_EQ(shownDate, "01/02/2008");  // in English
  EXPECT_EQ(searches.GetItemText(searches.GetLastChild(root)), shownDate + " -");
  from->setDate(wxInvalidDateTime);
  window.OnDateFromChange();
  window.OnAdvancedBtn();
  searches.Delete(searches.GetLastChild(root));
  const std::string file = readBytes(getSavedSearchesPath());
  EXPECT_NE(file.find("<Criteria Name=\"tax 2008 1\">\r\r\n<AllWords>tax 2008</AllWords>"), std::string::npos);
  EXPECT_NE(file.find("<Criteria Name=\"!memo\">\r\r\n<NoneOfThoseWords>memo</NoneOfThoseWords>"), std::string::npos);

  // A click puts the criteria back, opens the advanced panel they need and
  // runs the search half a second later.
  setWords(AllWords, "other words");
  ASSERT_FALSE(window.isAdvancedOpen());
  // A value no countdown takes: the click restarts it (and it may have run
  // out already, the search started).
  window.countdown().setSearchCountdown(-7);
  click(searches, child(searches, root, "!memo"));
  ASSERT_TRUE(pumpUntilTrue([&] { return std::string(window.criteria().NoneOfThoseWords) == "memo"; }));
  const int countdown = window.countdown().getSearchCountdown();
  EXPECT_TRUE(countdown >= -1 && countdown <= 5) << countdown;
  EXPECT_STREQ(window.criteria().AllWords, "");
  EXPECT_EQ(window.control<WEdit>(AllWords)->GetValue(), "");
  EXPECT_EQ(window.control<WEdit>(NoneOfThoseWords)->GetValue(), "memo");
  EXPECT_TRUE(window.isAdvancedOpen());
  EXPECT_FALSE(window.isLoadingSavedSearch());
  // By the keyboard: Enter on a saved search does what a click does.
  searches.SetFocus();
  searches.SelectItem(child(searches, root, "tax 2008 1"));
  ASSERT_TRUE(pumpUntilTrue([&] { return wxWindow::FindFocus() == &searches; })) << "the tree never had the keys";
  wxUIActionSimulator keys;
  keys.Char(WXK_RETURN);
  EXPECT_TRUE(pumpUntilTrue([&] { return std::string(window.criteria().AllWords) == "tax 2008"; }));
  EXPECT_EQ(window.control<WEdit>(AllWords)->GetValue(), "tax 2008");

  // The buttons of the pane follow the clicked item, and the item the keys
  // move to.
  EXPECT_TRUE(shown(DeleteSavedSearch));
  click(searches, root);
  EXPECT_FALSE(shown(DeleteSavedSearch));
  EXPECT_FALSE(shown(RenameSavedSearch));
  EXPECT_TRUE(shown(NewSearchFolder));
  keys.Char(WXK_DOWN);
  EXPECT_TRUE(pumpUntilTrue([&] { return shown(DeleteSavedSearch) && shown(RenameSavedSearch); }));
  keys.Char(WXK_UP);
  EXPECT_TRUE(pumpUntilTrue([&] { return searches.GetSelection() == root && !shown(DeleteSavedSearch); }));
}

TEST_F(TreesTest, FoldersAreMadeRenamedAndDeletedButNotTheRoot) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  window.OnToggleSavedSearches();
  settleEvents();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  const wxTreeItemId root = window.savedSearchRoot();

  window.OnNewSearchFolder();
  typeLabel(searches, "Taxes");
  const wxTreeItemId taxes = child(searches, root, "Taxes");
  ASSERT_TRUE(taxes.IsOk());
  EXPECT_NE(readBytes(getSavedSearchesPath()).find("<Folder Name=\"Taxes\"/>"), std::string::npos);

  // Blanks keep the name.
  window.renameSavedSearchItem(taxes);
  typeLabel(searches, "   ");
  EXPECT_EQ(searches.GetItemText(taxes), "Taxes");
  window.renameSavedSearchItem(taxes);
  typeLabel(searches, "  Bills ");
  EXPECT_EQ(searches.GetItemText(taxes), "Bills");

  // The root folder keeps its name and stays.
  window.renameSavedSearchItem(root);
  settleEvents();
  EXPECT_EQ(searches.GetEditControl(), nullptr);
  window.deleteSavedSearchItem(root);
  EXPECT_TRUE(searches.GetItemText(root) == "Saved searches");

  // Asked first: No keeps the folder, Yes deletes it; the file is written
  // either way.
  std::filesystem::remove(getSavedSearchesPath());
  window.deleteSavedSearchItem(taxes);
  EXPECT_TRUE(child(searches, root, "Bills").IsOk());
  ASSERT_EQ(boxes_.texts.size(), 1u);
  // The question with its title.
  EXPECT_EQ(boxes_.texts[0], "Delete the folder \"Bills\" and everything in it?|Delete|");
  EXPECT_TRUE(std::filesystem::exists(getSavedSearchesPath()));
  boxes_.Stop();
  YesAnswerer yes;
  window.deleteSavedSearchItem(taxes);
  EXPECT_EQ(yes.answered, 1);
  EXPECT_FALSE(child(searches, root, "Bills").IsOk());
  EXPECT_EQ(readBytes(getSavedSearchesPath()).find("Bills"), std::string::npos);
}

TEST_F(TreesTest, ItemsAreMovedByDraggingAndFoldersOpenWhenHoveredOn) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  const auto search = [](const char* name) {
    return std::string("<Criteria Name=\"") + name + "\"><AllWords>" + name + "</AllWords></Criteria>";
  };
  writeBytes(getSavedSearchesPath(), "<ActiveFolders><Folder Name=\"x\"><Folder Name=\"A\"><Folder Name=\"B\"/>"
                                     "</Folder>" + search("s1") + search("s2") + "</Folder>"
                                     "<Folder Name=\"Other\">" + search("deep") + "</Folder></ActiveFolders>");
  CBrisvaneDlg& window = open();
  window.OnToggleSavedSearches();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  const wxTreeItemId root = window.savedSearchRoot();
  wxTreeItemId a = child(searches, root, "A");
  searches.Expand(a);
  settleEvents();
  ASSERT_EQ(childTexts(searches, root), "A,s1,s2");

  // A folder dropped into its own subfolder stays; the file is written all
  // the same.
  std::filesystem::remove(getSavedSearchesPath());
  drag(searches, a, itemPoint(searches, child(searches, a, "B")));
  EXPECT_EQ(childTexts(searches, root), "A,s1,s2");
  EXPECT_EQ(childTexts(searches, a), "B");
  EXPECT_TRUE(std::filesystem::exists(getSavedSearchesPath()));

  // A search dropped on a folder goes first in it; on a search, right after
  // it.
  drag(searches, child(searches, root, "s2"), itemPoint(searches, a));
  a = child(searches, root, "A");
  EXPECT_EQ(childTexts(searches, a), "s2,B");
  searches.Expand(a);
  settleEvents();
  drag(searches, child(searches, root, "s1"), itemPoint(searches, child(searches, a, "s2")));
  EXPECT_EQ(childTexts(searches, root), "A");
  EXPECT_EQ(childTexts(searches, a), "s2,s1,B");
  const std::string file = readBytes(getSavedSearchesPath());
  EXPECT_NE(file.find("<Folder Name=\"A\">\r\r\n<Criteria Name=\"s2\">"), std::string::npos) << file;
  // The moved search keeps its criteria.
  EXPECT_STREQ(treeRecord<SearchCriteria>(searches, child(searches, a, "s1"))->AllWords, "s1");

  // Resting on a closed folder opens it; no tip covers the items meanwhile.
  const wxTreeItemId other = child(searches, searches.GetRootItem(), "Other");
  ASSERT_FALSE(searches.IsExpanded(other));
  bool tipShown = false;
  drag(searches, child(searches, a, "B"), itemPoint(searches, other), [&] {
    tipShown = tipShown || searches.GetToolTip() != nullptr;
    return searches.IsExpanded(other);
  });
  EXPECT_FALSE(tipShown);

  // The root folder is never dragged.
  std::filesystem::remove(getSavedSearchesPath());
  drag(searches, root, itemPoint(searches, child(searches, searches.GetRootItem(), "Other")));
  EXPECT_EQ(childTexts(searches, searches.GetRootItem()), "Saved searches,Other");
  EXPECT_FALSE(std::filesystem::exists(getSavedSearchesPath()));
}

// Letting go of the button over another item than the one it went down on
// is no click on either, also when no drag came of it: the root folder,
// which never drags, let go of over a saved search, must not run it.
TEST_F(TreesTest, APressAndAReleaseOnDifferentItemsIsNoClick) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  writeBytes(getSavedSearchesPath(), "<ActiveFolders><Folder Name=\"x\"><Criteria Name=\"s1\"><AllWords>s1"
                                     "</AllWords></Criteria></Folder></ActiveFolders>");
  // In the fixed selections (before any search runs, which would keep the
  // results from being shown): the root let go of over a file shows
  // nothing.
  wxTreeCtrl& fixed = openWithFixedSelections("");
  CBrisvaneDlg& window = *window_;
  const wxTreeItemId a = child(fixed, window.fixedSelectionRoot(), "a.txt");
  ASSERT_TRUE(a.IsOk());
  drag(fixed, window.fixedSelectionRoot(), itemPoint(fixed, a));
  EXPECT_EQ(window.results().GetCount(), 0);
  click(fixed, a);
  EXPECT_TRUE(pumpUntilTrue([&] { return window.results().GetCount() == 1; }));

  // In the saved searches:
  window.OnToggleSavedSearches();
  settleEvents();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  const wxTreeItemId s1 = child(searches, window.savedSearchRoot(), "s1");
  ASSERT_TRUE(s1.IsOk());
  // From the root, and from the empty space below the items.
  for (const wxPoint& from : {itemPoint(searches, window.savedSearchRoot()), pointBelow(searches, s1)}) {
    drag(from, itemPoint(searches, s1));
    EXPECT_STREQ(window.criteria().AllWords, "");
  }
  // A click on it loads it.
  click(searches, s1);
  EXPECT_TRUE(pumpUntilTrue([&] { return std::string(window.criteria().AllWords) == "s1"; }));
}

// The pointer resting on a saved search shows what it searches for, each
// criterion under the criteria panel's own caption.
TEST_F(TreesTest, ASavedSearchShowsItsCriteriaInItsTip) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  writeBytes(getSavedSearchesPath(), "<ActiveFolders><Folder Name=\"x\"><Criteria Name=\"tea\"><AllWords>kettle"
                                     "</AllWords><FileName>*.txt</FileName></Criteria></Folder></ActiveFolders>");
  CBrisvaneDlg& window = open();
  showSearchPage();
  window.OnToggleSavedSearches();
  settleEvents();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  const wxPoint on = itemPoint(searches, child(searches, window.savedSearchRoot(), "tea"));
  wxUIActionSimulator input;
  input.MouseMove(on);
  settleEvents(5);
  input.MouseMove(on + wxPoint(1, 0));
  ASSERT_TRUE(pumpUntilTrue([&] { return searches.GetToolTip() != nullptr; }));
  EXPECT_EQ(searches.GetToolTipText(), "tea\n\nAll of these words: kettle\nFile name: *.txt\n");
}

// A tip belongs to the item under the pointer: an item on an external
// medium shows its disk label, one on a local disk none, and the empty
// space below the items none either, whichever tip showed before.
TEST_F(TreesTest, ATipShowsOnlyOverAnItemThatHasOne) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  wxTreeCtrl& fixed = openWithFixedSelections("<File Name=\"card\"><Path>/media/u/CARD/p.jpg</Path><DiskLabel>"
                                              "Holiday card</DiskLabel><External>Y</External></File>");
  const wxTreeItemId card = child(fixed, window_->fixedSelectionRoot(), "card");
  const wxTreeItemId local = child(fixed, window_->fixedSelectionRoot(), "a.txt");
  ASSERT_TRUE(card.IsOk() && local.IsOk());
  const auto hover = [&](const wxPoint& at) {
    wxUIActionSimulator input;
    input.MouseMove(at);
    settleEvents(5);
    input.MouseMove(at + wxPoint(1, 0));
  };
  for (const wxPoint& away : {itemPoint(fixed, local), pointBelow(fixed, local)}) {
    hover(itemPoint(fixed, card));
    ASSERT_TRUE(pumpUntilTrue([&] { return fixed.GetToolTip() != nullptr; }));
    EXPECT_EQ(fixed.GetToolTipText(), "Medium: Holiday card");
    hover(away);
    EXPECT_TRUE(pumpUntilTrue([&] { return fixed.GetToolTip() == nullptr; })) << fixed.GetToolTipText();
  }
}

TEST_F(TreesTest, PanesOpenWideEnoughForTheirRootAndCheckedAgainstTheGrid) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setWindowPositionFoldersTreeWidth(20);
  theApp.settings.setWindowPositionFixedSelTreeWidth(5000);
  CBrisvaneDlg& window = open();
  const auto toggle = [&](int id) {
    if (id == SavedSearchTree) {
      window.OnToggleSavedSearches();
    } else {
      window.OnToggleFixedSelections();
    }
    settleEvents();
  };
  // Whether the root folder's name shows whole in its pane.
  const auto rootShowsWhole = [&](int id) {
    wxTreeCtrl& shownTree = tree(id);
    const wxTreeItemId root = id == SavedSearchTree ? window.savedSearchRoot() : window.fixedSelectionRoot();
    wxRect text;
    return shownTree.GetBoundingRect(root, text, true) && text.GetRight() < shownTree.GetClientSize().x;
  };
  for (int id : {SavedSearchTree, FixedSelectionTree}) {
    toggle(id);
    EXPECT_TRUE(shown(id));
    EXPECT_GE(item(id)->rect.width, 130);
    EXPECT_TRUE(rootShowsWhole(id));
    EXPECT_EQ(item(Grid)->rect.x, item(id)->rect.GetRight() + 1 + 5);
    EXPECT_GT(item(Grid)->rect.width, 0);
  }
  EXPECT_FALSE(shown(SavedSearchTree));
  const int width = item(FixedSelectionTree)->rect.width;
  toggle(FixedSelectionTree);
  EXPECT_FALSE(shown(FixedSelectionTree));
  EXPECT_EQ(item(Grid)->rect.x, item(FixedSelectionTree)->rect.x);
  EXPECT_EQ(theApp.settings.getWindowPositionFixedSelTreeWidth(), width);

  // From the first start's 80 pixels, in every language; and a pane that
  // shows while the language changes follows its new name.
  theApp.settings.setWindowPositionFoldersTreeWidth(80);
  theApp.settings.setWindowPositionFixedSelTreeWidth(80);
  toggle(SavedSearchTree);
  for (const char* code : {"FR", "ES", "EN"}) {
    SCOPED_TRACE(code);
    window.control<WCombo>(Language)->SelectKey(code);
    settleEvents();
    EXPECT_TRUE(rootShowsWhole(SavedSearchTree));
    toggle(FixedSelectionTree);
    EXPECT_TRUE(rootShowsWhole(FixedSelectionTree));
    toggle(SavedSearchTree);
  }
}

TEST_F(TreesTest, FixedSelectionsComeFromPathsDropsAndTheClipboard) {
  ASSERT_TRUE(startInstalled());
  const std::string docs = dir_ + "/home/docs";
  std::filesystem::create_directories(docs);
  std::filesystem::create_directories(dir_ + "/home/only/sub");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(docs + "/" + name) << "text";
  CBrisvaneDlg& window = open();
  wxTreeCtrl& fixed = tree(FixedSelectionTree);
  const wxTreeItemId root = window.fixedSelectionRoot();
  EXPECT_EQ(fixed.GetItemText(root), "Fixed selections");

  // Dropped while the saved searches show: refused, nothing is filed.
  window.OnToggleSavedSearches();
  auto* windowTarget = dynamic_cast<wxFileDropTarget*>(window.GetDropTarget());
  ASSERT_NE(windowTarget, nullptr);
  EXPECT_EQ(windowTarget->OnDragOver(0, 0, wxDragCopy), wxDragNone);
  wxArrayString dropped;
  dropped.Add(wxString::FromUTF8(docs + "/a.txt"));
  EXPECT_FALSE(windowTarget->OnDropFiles(0, 0, dropped));
  EXPECT_EQ(childTexts(fixed, root), "");

  // Taken on the window or the tree, always as a copy: the files stay where
  // they are.
  window.OnToggleFixedSelections();
  fixed.SelectItem(root);
  auto* treeTarget = dynamic_cast<wxFileDropTarget*>(fixed.GetDropTarget());
  ASSERT_NE(treeTarget, nullptr);
  EXPECT_EQ(treeTarget->OnDragOver(0, 0, wxDragMove), wxDragCopy);
  dropped.Add(wxString::FromUTF8(docs + "/a.txt"));
  EXPECT_TRUE(treeTarget->OnDropFiles(0, 0, dropped));
  window.addFixedSelectionPath(docs + "/a.txt", "");
  EXPECT_EQ(childTexts(fixed, root), "a.txt");
  const wxTreeItemId a = child(fixed, root, "a.txt");
  EXPECT_EQ(fixed.GetItemImage(a), 11);
  EXPECT_TRUE(shown(DeleteFixed));
  EXPECT_FALSE(shown(RenameFixed));
  // A file item keeps its name.
  window.renameFixedSelectionItem(a);
  settleEvents();
  EXPECT_EQ(fixed.GetEditControl(), nullptr);

  // The same path in another folder is a second item.
  fixed.SelectItem(root);
  window.OnNewFixedSelectionFolder();
  typeLabel(fixed, "Pasted");
  const wxTreeItemId pasted = child(fixed, root, "Pasted");
  fixed.SelectItem(pasted);
  window.addFixedSelectionPath(dir_ + "/home/only", "");
  EXPECT_EQ(fixed.GetItemImage(child(fixed, pasted, "only")), 15);

  // Three files and three lines of text: the lines are the disk labels.
  ASSERT_TRUE(wxTheClipboard->Open());
  auto* files = new wxFileDataObject;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) files->AddFile(wxString::FromUTF8(docs + "/" + name));
  auto* both = new wxDataObjectComposite;
  both->Add(files, true);
  both->Add(new wxTextDataObject("disk one\ndisk two\r\ndisk three\n"));
  wxTheClipboard->SetData(both);
  wxTheClipboard->Close();
  settleEvents();
  window.pasteFixedSelections(pasted);
  EXPECT_EQ(childTexts(fixed, pasted), "only,a.txt,b.txt,c.txt");
  EXPECT_EQ(treeRecord<FixedSelectionItem>(fixed, child(fixed, pasted, "c.txt"))->getDiskLabel(), "disk three");
  const std::string file = readBytes(getFixedSelectionsPath());
  EXPECT_NE(file.find("<DiskLabel>disk two</DiskLabel>"), std::string::npos) << file;

  // A click on a file shows it; on a folder of folders, nothing.
  showSearchPage();
  click(fixed, a);
  ASSERT_TRUE(pumpUntilTrue([&] { return window.results().GetCount() == 1; }));
  EXPECT_TRUE(pumpUntilTrue([&] { return window.resultCount() == 1; }));
  fixed.SelectItem(root);
  window.OnNewFixedSelectionFolder();
  typeLabel(fixed, "Folders only");
  const wxTreeItemId only = child(fixed, root, "Folders only");
  fixed.SelectItem(only);
  window.OnNewFixedSelectionFolder();
  typeLabel(fixed, "Inner");
  click(fixed, only);
  EXPECT_TRUE(pumpUntilTrue([&] { return window.results().GetCount() == 0 && window.resultCount() == 0; }));
  click(fixed, pasted);
  EXPECT_TRUE(pumpUntilTrue([&] { return window.results().GetCount() == 4; }));
}

// "Add files" files every file chosen in the desktop's chooser as it is
// named on the disk, also a name that is not UTF-8.
TEST_F(TreesTest, AddFilesFilesEveryChosenFileByItsOwnName) {
  ASSERT_TRUE(startInstalled());
  const std::string docs = dir_ + "/home/docs";
  std::filesystem::create_directories(docs);
  const std::vector<std::string> names = {"a.txt", "caf\xE9.txt", "r\xE9sum\xE9 \xFF.txt"};  // two in Latin-1
  for (const std::string& name : names) std::ofstream(docs + "/" + name) << "text";
  CBrisvaneDlg& window = open();
  window.OnToggleFixedSelections();
  wxTreeCtrl& fixed = tree(FixedSelectionTree);
  fixed.SelectItem(window.fixedSelectionRoot());

  DesktopChooserAnswer answer(docs, names);
  window.OnAddFixedSelectionFiles();
  EXPECT_TRUE(answer.answered());
  std::vector<std::string> filed;
  for (const wxTreeItemId& item : treeChildren(fixed, window.fixedSelectionRoot()))
    if (const auto* record = treeRecord<FixedSelectionItem>(fixed, item)) filed.push_back(record->getPath());
  std::sort(filed.begin(), filed.end());
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back(docs + "/" + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filed, expected);
}

TEST_F(TreesTest, AFixedSelectionOnAMissingDiskSurvivesARestart) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  const std::string absent = dir_ + "/USBDISK/docs/x.txt";
  const std::string gone = dir_ + "/home/gone.txt";
  const auto fileItem = [](const std::string& path) {
    return "<File Name=\"f\"><Path>" + path + "</Path><External>N</External></File>";
  };
  writeBytes(getFixedSelectionsPath(),
             "<FixedSelection><Folder Name=\"x\">" + fileItem(absent) + fileItem(gone) + "</Folder></FixedSelection>");
  for (int start = 0; start < 2; ++start) {
    CBrisvaneDlg& window = open();
    wxTreeCtrl& fixed = tree(FixedSelectionTree);
    const wxTreeItemId root = window.fixedSelectionRoot();
    ASSERT_EQ(childTexts(fixed, root), start == 0 ? "f" : "f,notes");
    const wxTreeItemId kept = child(fixed, root, "f");
    EXPECT_EQ(treeRecord<FixedSelectionItem>(fixed, kept)->getPath(), absent);
    EXPECT_EQ(fixed.GetItemTextColour(kept), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    if (start == 0) {
      // A change writes the file: the item on the absent disk stays in it.
      std::ofstream(dir_ + "/home/notes") << "n";
      window.OnToggleFixedSelections();
      fixed.SelectItem(root);
      window.addFixedSelectionPath(dir_ + "/home/notes", "");
    }
    const std::string file = readBytes(getFixedSelectionsPath());
    EXPECT_NE(file.find(absent), std::string::npos);
    EXPECT_EQ(file.find(gone), std::string::npos);
    closeWindow();
  }
}

// A saved period is kept without dates (they move with the day): chosen at
// a later start, it searches the period's dates as of now, and the pickers
// show them greyed.
TEST_F(TreesTest, ASavedPeriodSearchesItsDatesAfterARestart) {
  ASSERT_TRUE(startInstalled());
  for (int start = 0; start < 2; ++start) {
    CBrisvaneDlg& window = open();
    showSearchPage();
    if (start == 0) {
      setWords(AllWords, "kettle");
      window.OnAdvancedBtn();
      auto* period = window.control<WCombo>(Period);
      period->SelectKey("04");
      period->CommitSelection();
      window.OnSaveSearch();
    } else {
      wxTreeCtrl& searches = tree(SavedSearchTree);
      if (!window.isSavedSearchTreeShown()) window.OnToggleSavedSearches();
      const wxTreeItemId saved = searches.GetLastChild(window.savedSearchRoot());
      ASSERT_TRUE(saved.IsOk());
      click(searches, saved);
      ASSERT_TRUE(pumpUntilTrue([&] { return std::string(window.criteria().PeriodKey) == "04"; }));
      const std::time_t now = std::time(nullptr);
      EXPECT_TRUE(window.criteria().HasDateFrom && window.criteria().HasDateTo);
      EXPECT_EQ(window.criteria().DateFrom, localDayStart(now, -14));
      EXPECT_EQ(window.criteria().DateTo, localDayStart(now, 1));
      const auto* from = window.control<WDatePicker>(DateFrom);
      EXPECT_FALSE(from->date().IsValid()) << "the period's date became the picker's own";
      EXPECT_EQ(from->shownDate(), wxDateTime(localDayStart(now, -14)).GetDateOnly());
    }
    closeWindow();
  }
}

TEST_F(TreesTest, ADamagedFileIsSetAsideAndTheUserIsTold) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  std::string utf16;
  for (char c : std::string("<ActiveFolders><Folder Name=\"mine\"/></ActiveFolders>")) utf16 += std::string{c, '\0'};
  writeBytes(getSavedSearchesPath(), utf16);
  CBrisvaneDlg& window = open();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  EXPECT_EQ(childTexts(searches, searches.GetRootItem()), "Saved searches");
  const std::string aside = testsupport::damagedCopy(getDataFolder(), "ActiveFolders.xml");
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(readBytes(aside), utf16);
  ASSERT_TRUE(pumpUntilTrue([&] { return !boxes_.texts.empty(); }));
  EXPECT_NE(boxes_.texts[0].find(aside), std::string::npos) << boxes_.texts[0];
  EXPECT_TRUE(window.IsShown());
}

// Pictures of the panes for a person to look at, written into the folder
// BRISVANE_SHOTS names. Run with --gtest_also_run_disabled_tests.
TEST_F(TreesTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  std::filesystem::create_directories(dir_ + "/home/docs");
  std::ofstream(dir_ + "/home/docs/report.pdf") << "x";
  writeBytes(getSavedSearchesPath(),
             "<ActiveFolders><Folder Name=\"x\"><Folder Name=\"Taxes\"><Criteria Name=\"tax 2008\">"
             "<AllWords>tax 2008</AllWords></Criteria><Criteria Name=\"!memo\"><NoneOfThoseWords>memo"
             "</NoneOfThoseWords></Criteria></Folder><Criteria Name=\"invoice *.pdf\"><AllWords>invoice</AllWords>"
             "<FileName>*.pdf</FileName><FuzzyOn>Y</FuzzyOn></Criteria></Folder></ActiveFolders>");
  writeBytes(getFixedSelectionsPath(),
             "<FixedSelection><Folder Name=\"x\"><Folder Name=\"Project\"><File Name=\"report.pdf\"><Path>" + dir_ +
                 "/home/docs/report.pdf</Path><External>N</External></File><File Name=\"docs\"><Path>" + dir_ +
                 "/home/docs</Path><External>N</External></File><File Name=\"photo.jpg\"><Path>/media/u/CARD/"
                 "photo.jpg</Path><DiskLabel>Holiday card</DiskLabel><External>Y</External></File></Folder>"
                 "</Folder></FixedSelection>");
  // The panes at the first start's width.
  CBrisvaneDlg& window = open();
  showSearchPage();
  for (const char* code : {"EN", "FR", "ES"}) {
    window.control<WCombo>(Language)->SelectKey(code);
    settleEvents();
    for (int id : {SavedSearchTree, FixedSelectionTree}) {
      if (id == SavedSearchTree) {
        window.OnToggleSavedSearches();
      } else {
        window.OnToggleFixedSelections();
      }
      wxTreeCtrl& shownTree = tree(id);
      shownTree.ExpandAll();
      settleEvents(60);
      const std::string file = std::string(folder) + "/trees-" + code + "-" + std::to_string(id) + ".png";
      EXPECT_TRUE(photographScreen(file)) << file;
    }
    window.OnToggleFixedSelections();
    // The question before a delete, answered No.
    boxes_.Stop();
    wxTreeCtrl& searches = tree(SavedSearchTree);
    const std::string file = std::string(folder) + "/trees-" + code + "-delete.png";
    WhenShown<CWarningDlg> shot([&](CWarningDlg& box) {
      EXPECT_TRUE(photographScreen(file)) << file;
      box.EndDialog(IDNO);
    });
    window.deleteSavedSearchItem(child(searches, window.savedSearchRoot(), "Taxes"));
    EXPECT_TRUE(shot.done());
    boxes_.Start(30);
  }
}

TEST_F(TreesTest, AFailedWriteIsToldOnceForAChangeAndTheTreeKeepsIt) {
  ASSERT_TRUE(startInstalled());
  const std::string docs = dir_ + "/home/docs";
  std::filesystem::create_directories(docs);
  std::vector<std::string> paths;
  for (const char* name : {"a", "b", "c", "d"}) {
    paths.push_back(docs + "/" + name);
    std::ofstream(paths.back()) << name;
  }
  CBrisvaneDlg& window = open();
  window.OnToggleSavedSearches();
  settleEvents();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  window.OnNewSearchFolder();
  typeLabel(searches, "Taxes");
  const std::string saved = readBytes(getSavedSearchesPath());
  // A file where the data folder was: every write fails.
  const std::string data = getDataFolder();
  std::filesystem::rename(data, data + ".kept");
  writeBytes(data, "x");
  boxes_.texts.clear();

  // A rename whose write fails, told while the label edit ends.
  const wxTreeItemId taxes = child(searches, window.savedSearchRoot(), "Taxes");
  window.renameSavedSearchItem(taxes);
  typeLabel(searches, "Bills");
  EXPECT_EQ(searches.GetItemText(taxes), "Bills");
  EXPECT_EQ(boxes_.texts.size(), 1u);
  // Four files dropped at once: one write, one box.
  window.OnToggleFixedSelections();
  EXPECT_TRUE(window.OnDropFiles(paths));
  settleEvents();
  EXPECT_EQ(childTexts(tree(FixedSelectionTree), window.fixedSelectionRoot()), "a,b,c,d");
  EXPECT_EQ(boxes_.texts.size(), 2u);

  std::filesystem::remove(data);
  std::filesystem::rename(data + ".kept", data);
  EXPECT_EQ(readBytes(getSavedSearchesPath()), saved);
}

TEST_F(TreesTest, NamesWrittenInASingleByteCodePageAreShownAndKept) {
  ASSERT_TRUE(startInstalled());
  std::filesystem::create_directories(getDataFolder());
  writeBytes(getSavedSearchesPath(), "<ActiveFolders><Folder Name=\"x\"><Folder Name=\"Pr\xFC" "fung\">"
                                     "<Criteria Name=\"caf\xE9\"><AllWords>tea</AllWords></Criteria>"
                                     "</Folder></Folder></ActiveFolders>");
  // A file whose name is no UTF-8 on disk, and a name written as character
  // references.
  const std::string latin1File = dir_ + "/home/caf\xE9.txt";
  std::filesystem::create_directories(dir_ + "/home");
  std::ofstream(latin1File) << "x";
  writeBytes(getFixedSelectionsPath(), "<FixedSelection><Folder Name=\"x\"><Folder Name=\"R\xE9sum\xE9\"/>"
                                       "<File Name=\"caf\xE9.txt\"><Path>" + latin1File + "</Path><External>N"
                                       "</External></File><Folder Name=\"Caf&#233; &#x2014; bar\"/>"
                                       "</Folder></FixedSelection>");
  CBrisvaneDlg& window = open();
  wxTreeCtrl& searches = tree(SavedSearchTree);
  const wxTreeItemId folder = child(searches, window.savedSearchRoot(), "Pr\xC3\xBC" "fung");
  ASSERT_TRUE(folder.IsOk()) << childTexts(searches, window.savedSearchRoot());
  EXPECT_EQ(childTexts(searches, folder), "caf\xC3\xA9");
  const std::string fixedTexts = "R\xC3\xA9sum\xC3\xA9,caf\xC3\xA9.txt,Caf\xC3\xA9 \xE2\x80\x94 bar";
  EXPECT_EQ(childTexts(tree(FixedSelectionTree), window.fixedSelectionRoot()), fixedTexts);
  // Written back in UTF-8, not as empty names, and the file item's name and
  // path as valid UTF-8 too.
  ASSERT_TRUE(window.saveSavedSearches());
  ASSERT_TRUE(window.saveFixedSelections());
  EXPECT_NE(readBytes(getSavedSearchesPath()).find("<Criteria Name=\"caf\xC3\xA9\">"), std::string::npos);
  const std::string fixedFile = readBytes(getFixedSelectionsPath());
  EXPECT_NE(fixedFile.find("<Folder Name=\"R\xC3\xA9sum\xC3\xA9\"/>"), std::string::npos);
  EXPECT_EQ(toValidUtf8(fixedFile), fixedFile) << fixedFile;
  // And read back the same: the item still names its file.
  closeWindow();
  CBrisvaneDlg& again = open();
  wxTreeCtrl& fixed = tree(FixedSelectionTree);
  EXPECT_EQ(childTexts(fixed, again.fixedSelectionRoot()), fixedTexts);
  const FixedSelectionItem* item = treeRecord<FixedSelectionItem>(fixed, child(fixed, again.fixedSelectionRoot(),
                                                                               "caf\xC3\xA9.txt"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getPath(), latin1File);
  EXPECT_EQ(item->getName(), "caf\xE9.txt");
}
