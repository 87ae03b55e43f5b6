// CSyncFilesMaint: the sync pairs dialog (template 615). It lists the pairs
// of this device and computer in a grid, one row per pair, and adds pairs
// (through the pair wizard), removes them, runs a synchronisation or its
// preview under a progress window, shows the last log and opens the sync
// and mail options. The close button saves the pairs; Escape and a close
// request end it without saving.
//
// A run or a preview goes on a worker (SyncRunWorker), the dialog live
// beside it; meanwhile every command, cell and menu does nothing. A close
// request, or the Cancel of its progress window, cancels the run; a close
// request ends the dialog, unsaved, once the run has stopped. A run that has
// not stopped a few seconds after its cancel waits on a medium that does
// not answer: it is given up, its log (what was done until then) is shown,
// and the dialog ends.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <wx/timer.h>

#include "syncui/sync_pair_cells.h"
#include "syncui/sync_pairs_table.h"
#include "sync/sync_pair_list.h"
#include "kit/bv_dialog.h"

class CWarningDlg;
class ProgressWin;
class SyncFileSystem;
class SyncRunWorker;
struct SyncRunResult;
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

// How long a cancelled run may take to stop before it counts as held by a
// medium that does not answer, and is given up.
inline constexpr std::chrono::milliseconds kSyncRunGiveUpDelay{3000};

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

  SyncFileListStore& pairs() { return *pairs_; }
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
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;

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
  // The run's end on the main thread (ended, or given up).
  void finishRun(const SyncRunResult& result, bool givenUp);
  // While a run goes on: notices a Cancel of its progress window and gives
  // the run up once its cancel has waited too long.
  void onRunTimer(wxTimerEvent& event);
  void noteRunCancelled();
  // Ends the dialog when a close request came while a child ran; whether it did.
  bool endIfCloseRequested();
  bool isBusy() const;

  // Shared with a run's worker, which may outlive the dialog.
  std::shared_ptr<SyncFileListStore> pairs_;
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
  std::unique_ptr<SyncRunWorker> run_;
  wxTimer runTimer_;
  // The progress windows that were there before the run began.
  std::set<ProgressWin*> otherProgress_;
  std::optional<std::chrono::steady_clock::time_point> giveUpAt_;
  bool closing_ = false;
  bool inCommand_ = false;
};
