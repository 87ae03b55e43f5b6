// CSyncFilesMaint: the sync pairs dialog (template 615). It lists the pairs
// of this device and computer in a grid, one row per pair, and adds pairs
// (through the pair wizard), removes them, runs a synchronisation or its
// preview under a progress window, shows the last log and opens the sync
// and mail options. The close button saves the pairs; Escape and a close
// request end it without saving.
//
// While a run or a preview goes on, every command, cell and menu does
// nothing; a close request then cancels the run and ends the dialog, unsaved,
// once the run has stopped.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "syncui/sync_pair_cells.h"
#include "syncui/sync_pairs_table.h"
#include "sync/sync_pair_list.h"
#include "kit/bv_dialog.h"

class CWarningDlg;
class SyncFileSystem;
class wxMenu;

namespace syncmaint {

inline constexpr int Title = 1054;
inline constexpr int Options = 1255;
inline constexpr int Add = 1031;
inline constexpr int Remove = 1032;
inline constexpr int SyncNow = 1033;
inline constexpr int Preview = 1034;
inline constexpr int Log = 1035;
inline constexpr int CancelButton = 1105;
// The pair menu's commands.
inline constexpr int MenuAdd = 11300;
inline constexpr int MenuRemove = 11301;
inline constexpr int MenuSaveAndClose = 11311;

}  // namespace syncmaint

// The dialog's smallest size, in pixels.
inline constexpr int kSyncMaintMinWidth = 765;
inline constexpr int kSyncMaintMinHeight = 220;

class CSyncFilesMaint : public CBVDialog {
 public:
  // Loads the pairs from `pairsFile` (nothing: the file of the settings).
  explicit CSyncFilesMaint(wxWindow* parent = nullptr, std::optional<std::string> pairsFile = std::nullopt);
  ~CSyncFilesMaint() override;

  // Commands (also of the pair menu).
  void OnAddPair();
  void OnRemovePair();
  void OnSyncNow() { runSync(false); }
  void OnSyncPreview() { runSync(true); }
  void OnSyncLog();
  // The sync and mail options (button 1255), as the open child.
  void OnSyncOptions();
  // The close button: saves the pairs and ends with OK; a save that fails is
  // told and the dialog stays, so no change is lost.
  void OnOK() override;
  // Escape and close requests: ends without saving (during a run, once the
  // run has stopped).
  void OnCancel() override;

  // A click on the focus cell, and the pair menu, as the grid's cells see them.
  void clickFocusCell();
  void showPairMenu();

  // Adds a made pair as the grid's last row and saves the list.
  void addPair(std::unique_ptr<SyncFileRecord> pair);
  // Writes the pair list; false (told in a box) when the file was not written.
  bool savePairs();
  // Redraws a row after its pair or pictures changed.
  void refreshRow(int row);
  // Whether a run or preview goes on.
  bool isRunning() const { return running_; }
  // Whether a close request came (the Add command's wizard then stops).
  bool isClosing() const { return closing_; }

  SyncFileListStore& pairs() { return pairs_; }
  SyncPairsTable& table() { return table_; }
  WGridReport* pairsGrid() const { return grid(); }
  CBVDialog** openChildSlot() { return &openChild_; }
  CWarningDlg** openBoxSlot() { return &openBox_; }

  // The pair menu's choice (the desktop's popup menu); tests answer it.
  using MenuChooser = std::function<int(wxWindow* owner, wxMenu& menu)>;
  static void setMenuChooser(MenuChooser chooser);
  // The file layer of runs (tests put their own); null: the disk.
  void setFileSystem(SyncFileSystem* files) { files_ = files; }

  void setTexts() override;
  void setToolTips() override;

 protected:
  bool OnInitDialog() override;
  void layoutControls() override;
  // The keys start where the work is.
  wxWindow* initialFocus() override;

 private:
  void setUpGrid();
  void fillGrid();
  void layoutBottomButtons();
  void onCellClick(wxGridEvent& event);
  void onCellRightClick(wxGridEvent& event);
  void onGridKey(wxKeyEvent& event);
  void onActivate(wxActivateEvent& event);
  void runSync(bool preview);
  // A box that tells why a command does nothing.
  void tellWhyNothing(int textId);
  // Ends the dialog when a close request came while a child ran; whether it did.
  bool endIfCloseRequested();
  bool isBusy() const;

  SyncFileListStore pairs_;
  SyncPairsTable table_;
  std::array<std::unique_ptr<SyncPairCell>, kSyncGridColumns> cells_;
  CBVDialog* openChild_ = nullptr;
  CWarningDlg* openBox_ = nullptr;
  SyncFileSystem* files_ = nullptr;
  int lastListIndex_ = -1;
  // The bottom buttons' distance from the client area's bottom edge, and
  // the grid's from its right edge, as laid out first.
  int buttonsFromBottom_ = -1, gridFromRight_ = 0;
  bool running_ = false;
  bool closing_ = false;
  bool inCommand_ = false;
};
