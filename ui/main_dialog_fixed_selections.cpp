// The fixed selections: tree 1064 and its file "FixedSel.xml". The user
// files chosen files and folders into folders of their own, independently
// of the index: from the open-file dialog, from files dropped on the window
// while the pane shows, and from the clipboard. A click on a file shows it
// in the results grid; a click on a folder shows the files filed directly
// in it. Every change writes the whole file at once.
#include <filesystem>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "core/app_paths.h"
#include "core/fixed_selection_file.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "kit/chooser_child.h"
#include "platform/medium_probe.h"
#include "platform/message_bus.h"
#include "search/result_item.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/tree_item_data.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

// The title of the chooser of files to add: the tooltip of its button.
constexpr int kTextAddFiles = 183;

// Items whose path is not there now (a disk not mounted, a medium that
// does not answer) stay, greyed.
void showAvailability(wxTreeCtrl& tree, const wxTreeItemId& item, const FixedSelectionItem& fixed) {
  if (!platform::pathExists(fixed.getPath()))
    tree.SetItemTextColour(item, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

wxTreeItemId appendFixedSelection(wxTreeCtrl& tree, const wxTreeItemId& parent, const FixedSelectionItem& fixed) {
  const TreeItemImages images = fixedSelectionImages(fixed);
  const wxTreeItemId item = tree.AppendItem(parent, treeItemText(fixed.getName()), images.normal,
                                            images.selected, new FixedSelectionData(fixed));
  showAvailability(tree, item, fixed);
  return item;
}

void appendFixedSelections(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::vector<FixedSelectionNode>& nodes) {
  for (const FixedSelectionNode& node : nodes) {
    if (node.isFolder()) {
      const wxTreeItemId folder = tree.AppendItem(parent, treeItemText(node.text),
                                                  kFixedSelectionFolderImages.normal,
                                                  kFixedSelectionFolderImages.selected);
      appendFixedSelections(tree, folder, node.children);
    } else {
      appendFixedSelection(tree, parent, *node.record);
    }
  }
}

// The clipboard's text, cut into the lines each ended by a line feed (a
// carriage return before it is no part of the line).
std::vector<std::string> clipboardLines(const std::string& text) {
  constexpr size_t kLongestLine = 1023;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLongestLine) line = cutAtCharacter(line, kLongestLine);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> clipboardFiles() {
  std::vector<std::string> files;
  if (!wxTheClipboard->IsSupported(wxDF_FILENAME)) return files;
  wxFileDataObject data;
  if (!wxTheClipboard->GetData(data)) return files;
  for (const wxString& name : data.GetFilenames()) files.push_back(name.utf8_string());
  return files;
}

}  // namespace

void CBrisvaneDlg::loadFixedSelections() {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree) return;
  tree->DeleteAllItems();
  const wxTreeItemId top = tree->AddRoot("");
  fixedSelectionFile_.setBoxSlot(&engineBox_);
  const std::string rootText = cutAtCharacter(LangString().Get(40), 80);
  appendFixedSelections(*tree, top, loadFixedSelectionFile(fixedSelectionFile_, getFixedSelectionsPath(), rootText));
  fixedSelectionRoot_ = wxTreeItemId();
  for (const wxTreeItemId& item : treeChildren(*tree, top)) {
    if (!isTreeFolder(*tree, item)) continue;
    fixedSelectionRoot_ = item;
    tree->SetItemText(item, wxString::FromUTF8(rootText));
    break;
  }
}

bool CBrisvaneDlg::saveFixedSelections() {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree) return false;
  return saveFixedSelectionFile(fixedSelectionFile_, treeNodes<FixedSelectionItem>(*tree, tree->GetRootItem()));
}

bool CBrisvaneDlg::addFixedSelectionPath(const std::string& path, const std::string& diskLabel, bool write) {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree || path.empty()) return false;
  const wxTreeItemId folder = targetFolder(*tree, fixedSelectionRoot_);
  for (const wxTreeItemId& child : treeChildren(*tree, folder)) {
    const FixedSelectionItem* filed = treeRecord<FixedSelectionItem>(*tree, child);
    if (filed && filed->getPath() == path) return false;
  }
  const FixedSelectionItem fixed(fixedSelectionName(path), path, {}, diskLabel, isExternalPath(path));
  const wxTreeItemId item = appendFixedSelection(*tree, folder, fixed);
  tree->SetFocus();
  tree->SelectItem(item);
  updateTreeButtons();
  if (write) saveFixedSelections();
  return true;
}

void CBrisvaneDlg::addFixedSelectionPaths(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& labels) {
  bool added = false;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (addFixedSelectionPath(paths[i], labels.size() == paths.size() ? labels[i] : std::string(), false))
      added = true;
  }
  if (added) saveFixedSelections();
}

void CBrisvaneDlg::OnAddFixedSelectionFiles() {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree) return;
  tree->SetFocus();
  // Titled as the button that opens it, and opened in the home folder: the
  // program's working folder means nothing to the user.
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::OpenFiles;
  request.title = LangString().Get(kTextAddFiles);
  request.start = wxGetHomeDir().utf8_string();
  // The names' bytes: a file not named in UTF-8 is added as it is.
  if (const auto chosen = chooseOnDesktop(this, request)) addFixedSelectionPaths(*chosen);
}

void CBrisvaneDlg::OnFixedSelectionClick(const wxTreeItemId& item, bool onItem) {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree) return;
  updateTreeButtons();
  if (!item.IsOk() || !onItem) return;
  // A search still stopping keeps its results: nothing is added to them.
  if (!AddToResultsGrid(nullptr)) return;
  if (const FixedSelectionItem* fixed = treeRecord<FixedSelectionItem>(*tree, item)) {
    AddToResultsGrid(fixed->getPath().c_str());
  } else {
    // The folder's files on a stick or a share are looked at together, a
    // worker for many of them: one for each file would hold the window for
    // a long list.
    SearchHitSink gathering{&results_, false};
    gathering.gathersHits = true;
    for (const wxTreeItemId& child : treeChildren(*tree, item)) {
      if (const FixedSelectionItem* filed = treeRecord<FixedSelectionItem>(*tree, child))
        AddToResultsGrid(filed->getPath().c_str(), &gathering);
    }
    SearchThread::addWaitingHits(gathering);
  }
  int row = 0;
  for (ListNode* node = results_.GetHead(); node; node = node->GetNext()) static_cast<ResultItem*>(node)->row = row++;
  setStatusLine("", 3);
  platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_RESULTS, 0, 0);
  platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_RESULT_COUNT, 0, row);
}

void CBrisvaneDlg::fixedSelectionMenu(const wxTreeItemId& item, const wxPoint& at) {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree) return;
  const LangString texts;
  wxMenu menu;
  menu.Append(1, wxString::FromUTF8(texts.Get(45)));
  if (item != fixedSelectionRoot_) {
    menu.Append(2, wxString::FromUTF8(texts.Get(46)));
    if (isTreeFolder(*tree, item)) menu.Append(3, wxString::FromUTF8(texts.Get(47)));
  }
  menu.Append(4, wxString::FromUTF8(texts.Get(48)));
  if (wxTheClipboard->Open()) {
    const size_t count = clipboardFiles().size();
    wxTheClipboard->Close();
    if (count > 0) {
      menu.AppendSeparator();
      // "%d" takes the count and "%s" the plural ending; the text is never
      // a printf format.
      std::string paste = texts.Get(49);
      if (const size_t at = paste.find("%d"); at != std::string::npos) paste.replace(at, 2, std::to_string(count));
      menu.Append(5, wxString::FromUTF8(fillInTexts(paste, {count >= 2 ? "s" : ""})));
    }
  }
  switch (tree->GetPopupMenuSelectionFromUser(menu, at)) {
    case 1:
      tree->SelectItem(item);
      OnNewFixedSelectionFolder();
      break;
    case 2: deleteFixedSelectionItem(item); break;
    case 3: renameFixedSelectionItem(item); break;
    case 4:
      tree->SelectItem(item);
      OnAddFixedSelectionFiles();
      break;
    case 5: pasteFixedSelections(item); break;
    default: break;
  }
}

void CBrisvaneDlg::pasteFixedSelections(const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree || !wxTheClipboard->Open()) return;
  const std::vector<std::string> files = clipboardFiles();
  std::vector<std::string> labels;
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
    wxTextDataObject text;
    if (wxTheClipboard->GetData(text)) labels = clipboardLines(text.GetText().utf8_string());
  }
  wxTheClipboard->Close();
  if (item.IsOk()) tree->SelectItem(item);
  addFixedSelectionPaths(files, labels);
}

void CBrisvaneDlg::OnNewFixedSelectionFolder() {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree) return;
  insertTreeFolder(*tree, fixedSelectionRoot_, true);
  saveFixedSelections();
}

void CBrisvaneDlg::OnDeleteFixedSelection() {
  if (auto* tree = control<wxTreeCtrl>(FixedSelectionTree)) deleteFixedSelectionItem(tree->GetSelection());
}

void CBrisvaneDlg::deleteFixedSelectionItem(const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree || !item.IsOk() || item == fixedSelectionRoot_) return;
  if (askToDeleteTreeItem(*tree, item, 44)) tree->Delete(item);
  saveFixedSelections();
}

void CBrisvaneDlg::OnRenameFixedSelection() {
  if (auto* tree = control<wxTreeCtrl>(FixedSelectionTree)) renameFixedSelectionItem(tree->GetSelection());
}

void CBrisvaneDlg::renameFixedSelectionItem(const wxTreeItemId& item) {
  auto* tree = control<wxTreeCtrl>(FixedSelectionTree);
  if (!tree || !item.IsOk() || item == fixedSelectionRoot_) return;
  startLabelEdit(*tree, item);
}
