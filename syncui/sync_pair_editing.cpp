/*
 * Lets the user choose a sync pair's folders, options and file types, each through a modal
 * chooser. The folder picker and the extension chooser live in function-local statics that default
 * to the program's own choosers and are swapped by the setters, so every call goes through
 * folderPicker() or extensionChooser(). While a chooser or the options dialog runs, it is recorded
 * in the caller's openChild slot and the slot is cleared afterwards.
 */
#include "syncui/sync_pair_editing.h"

#include "core/run_mode.h"
#include "core/special_folders.h"
#include "core/warning_box.h"
#include "syncui/sync_params_dlg.h"
#include "sources/extensions_win.h"
#include "sync/sync_folder_place.h"
#include "sync/sync_pair.h"
#include "sync/sync_pair_list.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"
#include "kit/bv_dialog.h"
#include "kit/folder_picker.h"

namespace {

constexpr int kTextFoldersOverlap = 9295;
constexpr int kTextDeviceFolder = 617, kTextComputerFolder = 622;

SyncFolderPicker& folderPicker() {
  // A function-local static: one picker for the whole program, made on first use.
  static SyncFolderPicker picker = browseForFolder;
  return picker;
}

// The extension chooser, recorded as the owner's open child while it runs.
std::optional<std::string> runExtensionChooser(wxWindow* owner, const std::string& list, CBVDialog** openChild) {
  CExtensionsWin chooser(owner);
  chooser.setExtensions(list.c_str());
  // The slot points at a stack object, so it is cleared before the chooser is destroyed; otherwise
  // a reader of the slot would find a dead dialog.
  if (openChild) *openChild = &chooser;
  chooser.DoModal();
  if (openChild) *openChild = nullptr;
  return chooser.getExtensions();
}

SyncExtensionChooser& extensionChooser() {
  static SyncExtensionChooser chooser = runExtensionChooser;
  return chooser;
}

std::string withSlash(std::string path) {
  // Appends '/' to a non-empty path lacking one: "E:" becomes "E:/", "E:/" stays, and an empty
  // path stays empty.
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path;
}

}  // namespace

void setSyncFolderPicker(SyncFolderPicker picker) {
  // An empty function restores the default instead of being stored, so a call through
  // folderPicker() always has a target.
  folderPicker() = picker ? std::move(picker) : SyncFolderPicker(browseForFolder);
}

void setSyncExtensionChooser(SyncExtensionChooser chooser) {
  extensionChooser() = chooser ? std::move(chooser) : SyncExtensionChooser(runExtensionChooser);
}

bool chooseSyncFolder(int side, SyncFileRecord* pair, std::string* text, wxWindow* owner, bool rootAtDrive,
                      std::string_view otherFolder) {
  // The start is the pair's folder on this side, else the text passed in, else empty, which falls
  // back to a mode-dependent default below.
  std::string start = pair ? (side == 1 ? pair->getSync1() : pair->getSync2()) : (text ? *text : std::string());
  if (start.empty()) {
    if (side == 1 && isU3Mode()) {
      start = withSlash(getU3DevicePath());
    } else if (side == 1 && isPortableMode()) {
      start = withSlash(getPortableDevicePath());
    } else {
      // With no Documents folder known, the picker starts from an empty path.
      start = getMyDocumentsFolder().value_or(std::string());
    }
  }
  // The folder the choice must not overlap: the pair's other side, else the given otherFolder;
  // empty means no overlap check.
  const std::string other =
      pair ? (side == 1 ? pair->getSync2() : pair->getSync1()) : std::string(otherFolder);
  // The chooser's title names the side, as the pairs' grid heads it.
  const std::string title = LangString().Get(side == 1 ? kTextDeviceFolder : kTextComputerFolder);
  std::optional<std::string> chosen = folderPicker()(owner, start, rootAtDrive, title);
  // A pair whose folders are one, or lie one inside the other, would never
  // run: the user hears so now and chooses again.
  while (chosen && !chosen->empty() && !other.empty() && syncPairFoldersOverlap(*chosen, other)) {
    const std::string text = fillInTexts(LangString().Get(kTextFoldersOverlap), {*chosen, other});
    showWarningDlg(kNoTextId, kTextSyncTitle, 3, nullptr, text.c_str(), nullptr, nullptr, nullptr);
    // An end that closed the box (the program's, or the page's) opens no
    // chooser again.
    if (CBVDialog::anEndWaits()) return false;
    // Each retry starts at the refused folder. The loop ends on a cancel, an empty choice, or a
    // folder clear of the other side.
    chosen = folderPicker()(owner, *chosen, rootAtDrive, title);
  }
  // A cancel or an empty choice leaves both the pair and the text untouched.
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
  if (openChild) *openChild = &dialog;
  const int answer = dialog.DoModal();
  if (openChild) *openChild = nullptr;
  // The options are stored whatever the answer, so a Cancel or the close box still keeps what was
  // changed in the dialog; callers compare the options before and after rather than trust the
  // answer.
  dialog.options().storeInto(pair);
  return answer == 1;
}

std::optional<std::string> chooseSyncExtensions(const SyncFileRecord& pair, wxWindow* owner, CBVDialog** openChild) {
  std::optional<std::string> chosen = extensionChooser()(owner, pair.getFileTypes(), openChild);
  // A list equal to the current one counts as no choice, so the caller does not mark the pair
  // changed.
  if (!chosen || *chosen == pair.getFileTypes()) return std::nullopt;
  return chosen;
}
