/*
 * Lets the sync dialogs pick a folder for one side of a pair, edit a pair's options in a modal
 * dialog and choose its file types. The folder picker and the extension chooser are replaceable
 * function-local statics. The picker falls back to a desktop folder dialog; the chooser stays
 * empty until one is set, and chooseSyncExtensions then returns nullopt.
 */
#include "sync/dialogs/sync_pair_editing.h"

#include <wx/dirdlg.h>

#include "core/run_mode.h"
#include "core/special_folders.h"
#include "sync/dialogs/sync_params_dlg.h"
#include "sync/sync_pair.h"

namespace {

// The third argument, rootAtDrive, is ignored here; a cancelled dialog gives nullopt.
std::optional<std::string> pickWithDesktop(wxWindow* owner, const std::string& start, bool) {
  wxDirDialog dialog(owner, wxString(), wxString::FromUTF8(start), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return std::string(dialog.GetPath().utf8_str());
}

SyncFolderPicker& folderPicker() {
  static SyncFolderPicker picker = pickWithDesktop;
  return picker;
}

SyncExtensionChooser& extensionChooser() {
  static SyncExtensionChooser chooser;
  return chooser;
}

// Adds a slash only to a non-empty path without one: "a/b" becomes "a/b/", while "" stays empty.
std::string withSlash(std::string path) {
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path;
}

}  // namespace

void setSyncFolderPicker(SyncFolderPicker picker) {
  // An empty picker restores the desktop dialog, so folderPicker() always holds a callable.
  folderPicker() = picker ? std::move(picker) : SyncFolderPicker(pickWithDesktop);
}

void setSyncExtensionChooser(SyncExtensionChooser chooser) { extensionChooser() = std::move(chooser); }

bool chooseSyncFolder(int side, SyncFileRecord* pair, std::string* text, wxWindow* owner, bool rootAtDrive) {
  // With a pair, the start is that pair's folder for the side (side 1 is Sync1, any other side
  // Sync2); otherwise it is *text, or empty when text is null.
  std::string start = pair ? (side == 1 ? pair->getSync1() : pair->getSync2()) : (text ? *text : std::string());
  if (start.empty()) {
    if (side == 1 && isU3Mode()) {
      start = withSlash(getU3DevicePath());
    } else if (side == 1 && isPortableMode()) {
      start = withSlash(getPortableDevicePath());
    } else {
      // Only side 1 starts at the U3 or portable device path. Any other case starts in My
      // Documents, or at an empty path when that folder is unknown.
      start = getMyDocumentsFolder().value_or(std::string());
    }
  }
  const std::optional<std::string> chosen = folderPicker()(owner, start, rootAtDrive);
  // A cancelled pick or an empty path changes nothing and returns false.
  if (!chosen || chosen->empty()) return false;
  if (pair) {
    if (side == 1) {
      pair->setSync1(*chosen);
    } else {
      pair->setSync2(*chosen);
    }
  } else if (text) {
    *text = *chosen;
  }
  return true;
}

bool editPairOptions(SyncFileRecord& pair, wxWindow* owner, CBVDialog** openChild) {
  SyncParamsDlg dialog(owner);
  dialog.setOptions(SyncPairOptions::of(pair));
  // openChild points at the dialog only while DoModal runs, and it is nulled before the dialog
  // goes out of scope.
  if (openChild) *openChild = &dialog;
  const int answer = dialog.DoModal();
  if (openChild) *openChild = nullptr;
  // The options are stored back whatever the answer; the result only tells whether DoModal
  // returned 1.
  dialog.options().storeInto(pair);
  return answer == 1;
}

std::optional<std::string> chooseSyncExtensions(const SyncFileRecord& pair, wxWindow* owner) {
  if (!extensionChooser()) return std::nullopt;
  std::optional<std::string> chosen = extensionChooser()(owner, pair.getFileTypes());
  // No chooser, a cancel or an unchanged type list all give nullopt, so a returned value always
  // differs from the pair's types.
  if (!chosen || *chosen == pair.getFileTypes()) return std::nullopt;
  return chosen;
}
