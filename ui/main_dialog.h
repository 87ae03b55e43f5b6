// CBrisvaneDlg: the program's main window. A skinned, caption-less,
// resizable dialog that the program runs modeless in its event loop
// (RunAsMainWindow), so that it can hide in the tray while the program goes
// on, and the windows beside its dialogs take input: the criteria panel on the
// left, the results grid with the two tree panes beside it, four status
// lines under the grid, the header buttons along the top and the tray icon.
// It owns the search countdown, search and context threads and the results
// they share, starts the index work at start-up and stops all background
// work before it closes. Workers reach it only by messages on the bus.
//
// The window's parts live in files of their own: start-up and stopping
// (main_dialog.cpp), the worker messages (main_dialog_messages.cpp), the
// controls and their places (main_dialog_layout.cpp), the window behaviour
// (main_dialog_window.cpp), the texts and tooltips (main_dialog_texts.cpp),
// the criteria panel (main_dialog_criteria.cpp), the commands
// (main_dialog_commands.cpp), the search feed (main_dialog_search.cpp), the
// index-update scheduling (main_dialog_index_update.cpp), the results' menu
// and file actions (main_dialog_result_actions.cpp), the media preview
// (main_dialog_media.cpp) and the trees (main_dialog_trees.cpp,
// main_dialog_saved_searches.cpp, main_dialog_fixed_selections.cpp).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/timer.h>
#include <wx/treebase.h>
#include <wx/weakref.h>

#include "core/list_file_keeper.h"
#include "core/main_window_services.h"
#include "core/search_countdown.h"
#include "index/query/query_word.h"
#include "platform/numbered_copy.h"
#include "search/context_thread.h"
#include "search/result_list.h"
#include "search/search_criteria.h"
#include "search/search_thread.h"
#include "kit/bv_dialog.h"
#include "kit/main_window_link.h"
#include "ui/main_window_layout.h"
#include "ui/tray_frames.h"
#include "ui/update_progress.h"

class CSystemTray;
class MediaPreviewPlayer;
class ResultFileJobs;
class ResultItem;
class ResultsTable;
struct ItemFacts;
struct ResultSelection;
class wxMenu;
class ThumbnailLoader;
class wxGridEvent;
class CWarningDlg;
class TrayBackend;
class WButton;
class WCombo;
class WGridReport;
class wxStaticText;
class wxTreeCtrl;
class wxTreeEvent;

// Where the criteria panel stands, in pixels.
struct MainPanelGeometry {
  int left = 8, top = 64, width = 272;
  int closedHeight = 222;  // down to the bottom of its frame while closed
  int advancedTop = 220;   // the first row of the advanced panel
  int rowHeight = 27;
  int openHeight = 482;    // down to the bottom of its frame while open
  int gridLeft = 316;
  // Under the grid: the status lines, room for two lines of text.
  int statusStrip = 40;
};
inline constexpr MainPanelGeometry kMainPanel{};

class CBrisvaneDlg : public CBVDialog, public MainWindowServices, public MainWindowLink {
 public:
  explicit CBrisvaneDlg(wxWindow* parent = nullptr);
  ~CBrisvaneDlg() override;

  // The tray of the windows made from now on: the desktop's unless a
  // factory is set (tests put a fake).
  static void setTrayBackendFactory(std::function<std::unique_ptr<TrayBackend>()> factory);
  // The dialog that a command runs as the open child (the source dialogs
  // live in a layer above the window, which installs them); an empty
  // factory removes it.
  using ChildDialogFactory = std::function<std::unique_ptr<CBVDialog>(wxWindow* parent)>;
  static void setCommandDialog(int commandId, ChildDialogFactory factory);


  // Worker messages (MainWindowServices and the rest). Each handler of a
  // registered message answers with the message's number.
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;
  void OnAreYouMe(std::uint64_t wParam, std::int64_t lParam) override;
  void OnShutdown() override;
  void OnUpdateStatusLine(std::uint64_t line, const std::string& text, const std::string& balloonTitle) override;
  void OnTrayIconUpdate(std::uint64_t wParam, std::int64_t lParam) override;
  void OnUpdateSearchBtn(std::int64_t look);
  void OnUpdateResultCount(std::int64_t count);
  void OnUpdateGrid();
  void OnReloadTexts();
  void OnProgUpdateProgress(std::uint64_t state, std::int64_t value);
  void OnUpdateCheckProgress(std::uint64_t state, std::int64_t value);
  void OnIndexingDoneBalloon();
  void OnWorkerError(const std::string& first, const std::string& second);

  // Stops the background work in the program's end order (stopWindowWorkers,
  // the same order as at the program's end); status line 1 shows the
  // progress. The search, context and countdown threads are stopped too, and
  // the local index is let go last.
  void stopAllThreads() override;
  bool isIndexHoldSet() const override { return hookState_->indexHold; }

  // Texts and tooltips.
  void setTexts() override;
  void setToolTips() override;

  // Window behaviour.
  void SetViewMode();
  int viewMode() const { return viewMode_; }
  void setViewMode(int mode) { viewMode_ = mode; }
  void OnMaximizeBtn();
  bool isMaximised() const { return maximised_; }
  void OnMinimizeToTray();
  void OnRestoreFromTray();
  // The first index is being built (no local index yet): the window waits
  // for it in the tray.
  bool isFirstIndexBuilding() const;
  // The end of an index build, whatever its outcome: the window that went
  // to the tray for the first index comes back, and a box that asked the
  // user to wait for it closes.
  void onIndexBuildEnded();
  // Applies the minimum size of the current state (advanced panel, page,
  // maximised).
  void applyMinimumSize();

  // Criteria panel: the period list, the language and the advanced panel.
  void fillPeriodCombo();
  void OnAdvancedBtn();
  bool hasCriteria() const;
  // Both dates are set and no moment lies between them.
  bool areDatesReversed() const;
  void OnLanguageES();
  void OnLanguageFR();
  void OnLanguageEN();
  void OnLanguageChanged();

  // Start-up helpers.
  void resetResultsGrid();
  bool isUpdateDownloaded();
  void updateHideSplashBtn() override;
  void layoutStatusLines(const wxRect& grid);
  void paintPanelSides(wxDC& dc) const;
  void placeTreeTabs();
  void layoutAdvancedRows();

  // Child dialogs. Every modal dialog the window runs, and every box it
  // shows, is kept on a stack while it runs, so closing the window ends
  // them all, innermost first.
  int runChildDialog(CBVDialog& child);
  // The launch rule of every dialog the window opens: made with no parent,
  // recorded as an open child while it runs modally, gone when its command
  // returns. A closing window opens none (IDCANCEL).
  template <class Dialog, class... Args>
  int launchDialog(Args&&... args) {
    if (closing_) return 2;
    Dialog dialog(std::forward<Args>(args)...);
    return runChildDialog(dialog);
  }
  // `running`, when given, names the box while it shows.
  int showBoxAsChild(int kind, int message1Id, int message2Id, const char* message1 = nullptr,
                     const char* message2 = nullptr, CWarningDlg** running = nullptr);
  void closeOpenChildren();
  const std::vector<CBVDialog*>& openChildren() const { return openChildren_; }

  // The window's commands (main_dialog_commands.cpp).
  void OnInfo();
  void OnFolderHelp();
  void OnBuildIndex();
  // "Build the index now" takes clicks only while no index work runs.
  void refreshBuildIndexButton();
  void OnHideSplashToggle();
  void OnToggleIdleIndexing();
  void OnInstallUpdate();
  // Ends the process even when the orderly close hangs: a watchdog ends it
  // a second after the close began.
  void OnForceQuit();
  // Window activation: the update check, the notice of a downloaded update
  // (at most once an hour) and the version on status line 1.
  void OnActivate();
  // The tray menu, opened from the header band on a desktop without a tray.
  void showTrayMenuInWindow(const wxPoint& at);
  // The clock of the update notice (seconds); tests set their own, which
  // also forgets when the notice was last shown.
  static void setActivationClock(std::function<std::int64_t()> clock);

  // The window's end (close box, Cancel, a restart, the exit command): the
  // open children close, the work stops and the modal run ends.
  void OnCancel() override;
  void OnOK() override;

  // State read by the search feed, the commands, the trees and tests.
  SearchCriteria& criteria() { return criteria_; }
  ResultList& results() { return results_; }
  QueryWordList& highlightWords() { return highlight_; }
  SearchCountdownThread& countdown() { return countdown_; }
  SearchThread& searchThread() { return searchThread_; }
  ContextThread& contextThread() { return contextThread_; }
  CSystemTray* tray() const { return tray_.get(); }
  std::int32_t resultCount() const { return resultCount_; }
  bool isAdvancedOpen() const { return advancedOpen_; }
  bool isContextMode() const { return contextMode_; }
  bool isSavedSearchTreeShown() const { return savedSearchesShown_; }
  bool isFixedSelectionTreeShown() const { return fixedSelectionsShown_; }
  const std::string& languageCode() const { return languageCode_; }
  wxRect startupRect() const { return startupRect_; }
  const std::array<wxIcon, kTrayFrameCount>& trayFrames() const { return trayFrames_; }
  int shownTrayFrame() const { return shownTrayFrame_; }
  const std::string& statusLineText(int line) const { return statusTexts_[line]; }
  // Whether the files of rows are being looked up (their medium has not
  // answered yet).
  bool isLookingUpRowFiles() const { return !lookingUpRows_.empty(); }

 
  // The trees beside the results. Their panes, drag and drop, and files
  // dropped on the window (main_dialog_trees.cpp).
  void OnToggleSavedSearches();
  void OnToggleFixedSelections();
  // Moves `item` with its subtree under `newParent`, after `after` (first
  // when `after` is not an item). Refused (an invalid id) for a move into
  // the item's own subtree; the item itself when it is the new parent.
  wxTreeItemId moveTreeItem(wxTreeCtrl& tree, const wxTreeItemId& item, const wxTreeItemId& newParent,
                            const wxTreeItemId& after);
  // The end of a drag in `tree`: `item` dropped on `target`; the tree's file
  // is written, also when nothing moved.
  void dropTreeItem(wxTreeCtrl& tree, const wxTreeItemId& item, const wxTreeItemId& target);
  // Files dropped on the window: filed as fixed selections while that pane
  // shows. Whether they were taken.
  bool OnDropFiles(const std::vector<std::string>& paths);

  // The saved searches (main_dialog_saved_searches.cpp).
  void OnSaveSearch();
  void OnNewSearchFolder();
  void OnDeleteSavedSearch();
  void OnRenameSavedSearch();
  void deleteSavedSearchItem(const wxTreeItemId& item);
  void renameSavedSearchItem(const wxTreeItemId& item);
  // A click on `item` (none: on no item).
  void OnSavedSearchClick(const wxTreeItemId& item);
  // After the user changed a criterion: no saved search is selected, unless
  // one is being put into the panel.
  void clearSavedSearchSelection();
  bool isLoadingSavedSearch() const { return loadingSavedSearch_; }
  bool saveSavedSearches();
  wxTreeItemId savedSearchRoot() const { return savedSearchRoot_; }

  // The fixed selections (main_dialog_fixed_selections.cpp).
  void OnNewFixedSelectionFolder();
  void OnDeleteFixedSelection();
  void OnRenameFixedSelection();
  void OnAddFixedSelectionFiles();
  // Files one path into the folder of the selected item and, unless `write`
  // is false, writes the file. Whether an item was added.
  bool addFixedSelectionPath(const std::string& path, const std::string& diskLabel, bool write = true);
  // Files several paths, the label of the same place with each (none: empty
  // labels), and writes the file once: a write that fails is told once.
  void addFixedSelectionPaths(const std::vector<std::string>& paths, const std::vector<std::string>& labels = {});
  // The clipboard's files, with its text lines as their disk labels, into
  // the folder of `item`.
  void pasteFixedSelections(const wxTreeItemId& item);
  // A click on `item`; `onItem` when it hit the item's picture or text.
  void OnFixedSelectionClick(const wxTreeItemId& item, bool onItem);
  void deleteFixedSelectionItem(const wxTreeItemId& item);
  void renameFixedSelectionItem(const wxTreeItemId& item);
  bool saveFixedSelections();
  wxTreeItemId fixedSelectionRoot() const { return fixedSelectionRoot_; }

 protected:
  bool OnInitDialog() override;
  // The run shows the window, or hides it in the tray for a start with
  // "-minimize".
  void showAtRunStart() override;
  // A maximised window keeps its size.
  bool resizesByEdges() const override { return !maximised_; }
  // The control a user starts with on the page shown: the words box, or
  // on a page without the criteria its first button.
  wxWindow* initialFocus() override;
  // Adds `step` to the progress of the stop on status line 1.
  void appendStatusProgress(const char* step);

 private:

  // Start-up (main_dialog.cpp, main_dialog_layout.cpp).
  void createControls();
  void setUpButtons();
  void setUpStatusLines();
  void setUpTrees();
  void setUpCriteriaControls();
  void chooseLanguage(const char* code);
  void registerAnchors();
  void loadHeaderPictures();
  void openLocalIndexFile();
  void loadDataSourceList();
  void startIndexWork();
  void installWindowHooks();
  void removeWindowHooks();
  void stopSearchWork();
  void deleteWorkFiles();

  // Window behaviour (main_dialog_window.cpp).
  void bindWindowEvents();
  void onPaint(wxPaintEvent& event);
  void paintBackground(wxDC& dc) const;
  // What the skinned controls show under them: the window's background.
  void paintSurface(wxDC& dc, const wxRect& client) const override;
  void onSize(wxSizeEvent& event);
  void onMotion(wxMouseEvent& event);
  // Gives the keys back to the control that had them once the window comes
  // back from the tray or from an icon.
  void bindFocusKeeping();
  // A control hidden by a change of page hands the keys, and the claim to
  // get them back, to the page's first control.
  void keepKeysOnShownControls();
  void onCharHook(wxKeyEvent& event);
  void onCommand(wxCommandEvent& event);
  void onSizerMoved(bool dragging, wxWindow* left, wxWindow* right);
  void refreshGridAfterSize();
  wxRect gridRect() const;
  wxRect statusStripGrid() const;
  void setStatusControlText(int line, const std::string& text);
  // The box (text `textId`) that asks the user to wait for the first index;
  // the window comes back once the index is there.
  void waitForFirstIndex(int textId);

  // Texts (main_dialog_texts.cpp).
  // The page picture and the view mode that the local index calls for (the
  // build page without one), with the header row placed for them.
  void showPageOfIndex();
  void alignHeaderButtons();
  void fitHideSplashToggle();
  void centrePanelTitle();
  void fitAdvancedButton();
  void setTrayFrame(int frame);
  void buildTrayFrames();

  // The criteria controls' texts and their change (main_dialog_criteria.cpp).
  void onCriteriaTextChanged(int id);
  void updateTextToolTip(int id);
  void showAdvancedControls(bool open);

  // Commands other parts of the window handle (main_dialog_commands.cpp);
  // the buttons and the bus reach them through onCommand and
  // OnWindowMessage. True when the command was handled.
  bool handleCommand(int id);
  void saveTreeWidths();
  void bindCommandEvents();
  void onRightUp(wxMouseEvent& event);
  // The rest of closing, once the open children have ended.
  void finishCancel();
  // The search feed and index scheduling (main_dialog_search.cpp): the
  // answer to a message of theirs, 0 for another message.
  std::uint32_t handleSearchMessage(const platform::WindowMessage& message);
  bool handleSearchCommand(int id);
  void OnAllWordsChanged();
  void OnCriteriaEditChanged(int id);
 public:
  // The search feed's entry points that the trees use.
  void StopSearch();
  // Gives up a snippet read held by a medium that does not answer.
  bool isSearchStopped(bool wait);
  void restartSearchCountdown();
  // Withdraws every search asked for and not yet started (the countdown, a
  // retry of DoSearch, one already on its way to the window), so that a
  // Stop or an emptied box is not undone a moment later.
  void cancelPendingSearch();
  // A file (a path, optionally a tab and stored details) added to the
  // results directly; null first readies the grid for such files, and is
  // false when the running search could not be stopped yet. Many files are
  // added through one gathering sink (see SearchHitSink), then
  // SearchThread::addWaitingHits.
  bool AddToResultsGrid(const char* text, SearchHitSink* gathering = nullptr);
  // Shows the criteria in the panel's controls.
  void setCriteriaToControls();

  // The search feed (main_dialog_search.cpp): the countdown's search, the
  // rows the context thread releases and their snippets.
  void OnRunSearch();
  void DoSearch();
  void OnUpdateResults(std::uint64_t first, std::int64_t count);
  void OnUpdateContext(bool clear);
  void OnGetContexts();
  void OnToggleContextMode();
  ResultsTable* resultsTable() const { return resultsTable_; }

  // The actions on the results (main_dialog_result_actions.cpp): the
  // right-click menu at `at` (grid coordinates) for row `row` (-1: below
  // the rows) and the start of a drag of row `row`.
  void OnResultsRClick(int row, const wxPoint& at);
  // The results menu opened by the keys, at the current row.
  void openResultsMenuFromKeys();
  // The Delete key: asks to delete the selected rows' files.
  void deleteSelectedResults();
  void OnResultsBeginDrag(int row);
  // What shows the results menu and returns the chosen command (0 none);
  // tests put their own, an empty one restores the popup.
  static void setResultsMenuChooser(std::function<int(wxMenu&)> chooser);
  // The order of the rows: key 0 date, 1 name, 2 path, 3 size; order 1
  // ascending, 0 descending.
  int sortKey() const { return sortKey_; }
  int sortOrder() const { return sortOrder_; }
  void sortResults(int key, int order);
  // Copies the files of `rows` into `root` without overwriting, on the
  // worker of the result files; a failure is told to the user when it ends.
  // With `expected`, a root that is no longer that folder (its drive has
  // gone) gets nothing.
  void copyResultsToFolder(const std::vector<int>& rows, const std::string& root,
                           std::optional<platform::FolderIdentity> expected = std::nullopt);
  // The workers of the result files: copies and the trash (one after
  // another), and the reading of texts for the clipboard (`reading`).
  ResultFileJobs& resultFileJobs(bool reading);
  // Copies or moves to the trash not yet ended and handled.
  bool isWorkingOnResultFiles() const;
  // Texts of files being read for the clipboard that have not arrived.
  bool isReadingClipboardText() const;
  bool isUpdatingResults() const { return isUpdatingResults_; }
  bool isUpdatingContext() const { return isUpdatingContext_; }
  // How many times the rows were walked for their snippets.
  int contextScans() const { return contextScans_; }
  // The criteria the running search reads: the panel's, copied when it
  // started.
  const SearchCriteria& searchedCriteria() const { return searchedCriteria_; }

  // The media preview (main_dialog_media.cpp): a sound or video result
  // played from its row's buttons, a video in area 1161. Loading is not
  // waited for: a play asked meanwhile runs once the file is ready.
  bool loadMedia(const char* path);
  void playMedia();
  void pauseMedia();
  // Stops and takes down the player at once; the row that played shows its
  // play button again.
  void stopMediaPreview();
  // A click on row `row`'s play/pause button, or on its stop button.
  void onMediaButton(int row, bool stopButton);
  MediaPreviewPlayer* mediaPreview() const { return mediaPreview_.get(); }
  // The result whose file the preview holds (none: nothing loaded).
  ResultItem* mediaItem() const { return mediaItem_; }

  // The criteria panel's commands (main_dialog_criteria.cpp).
  void OnSearchBtnClicked();
  void OnNewSearch();
  void OnFuzzyToggle();
  void OnSearchExternalToggle();
  void OnDateFromChange();
  void OnDateToChange();

  // Index-update scheduling (main_dialog_index_update.cpp).
  void OnUpdateIndex(std::uint64_t wParam, std::int64_t lParam);
  void OnHoldUpdateIndex(bool hold);
  // A search, its rows or its snippets are at work.
  bool isSearchAtWork();
  void OnForceIndexUpdate();
  void OnUpdateForceIdxIcon(std::int64_t changesQueued);
  void OnStartIndex();
  void OnCancelIndex();
 private:
  void OnPeriodChanged();
  // The player went by itself: the track ended or the file would not play.
  void OnGraphNotify();
  void setUpMediaPreview();
  void layoutMediaPreview();
  // Redraws the row of `item`, when it still has one.
  void refreshItemRow(const ResultItem* item);
  void OnUpdateContextAfterSize();
  void refreshSearchButton();
  void selectHandSetPeriod();
  void showPeriodDates();
  void namePeriodOfDates();
  void takePeriodDates();
  // The results grid is about to show new results: the search page, the
  // search button's look, the index work paused and held, the search
  // stopped.
  void stopForNewResults();
  void onDatePicked(bool fromPicker);
  void searchAgainForChangedCriteria();
  void flipToggle(std::uint8_t& flag, int toggleId);
  void setUpResultsGrid();
  // Sets row `row`'s height to what its cell needs at the column's width.
  void measureResultRow(int row);
  // Measures the rows in view whose height is not yet what their cells
  // need at the column's width (rows out of view wait until they show).
  void measureShownResultRows();
  // The same once the events now waiting have been handled: a paint that
  // met a row of the wrong height asks for it.
  void measureShownResultRowsLater();
  void fitResultsColumn();
  void onResultsClick(wxGridEvent& event);
  void onResultsDoubleClick(wxGridEvent& event);
  // Opens the row's file or folder (with `folderForm`, the folder that holds
  // it) with the desktop's application. The file is looked at and opened
  // on a worker, as its medium may not answer; the row learns the outcome
  // later. `afterQuestion`: the user was just asked to insert its medium.
  void openResultRow(int row, bool folderForm = false, bool afterQuestion = false);
  struct RowOpening;
  void finishRowOpening(const RowOpening& opening);
  // Finds the usable paths of `rows` (none for a file whose medium is not
  // found) and hands them to `act` on the main thread, with the rows where
  // those files then are. Files of the computer are handed at once; a row
  // on a medium is looked up on a worker, as the medium may not answer.
  using RowPathsAction =
      std::function<void(const std::vector<int>& rows, const std::vector<std::optional<std::string>>& paths)>;
  void withRowPaths(const std::vector<int>& rows, bool folderForm, RowPathsAction act, bool afterQuestion = false);
  // Runs `launch` (an application started for row `row`'s file) on a worker;
  // the row is marked opened when it started.
  void launchForRow(int row, std::function<bool()> launch);
  void showResultsMenu(int row, const wxPoint& at, const std::vector<int>& rows,
                       const std::vector<std::optional<std::string>>& paths);
  void playRow(int row, const std::optional<std::string>& path);
  // Opens a file on a medium on a worker, then loads and plays it.
  void playFromMedium(const ResultItem& item, const std::string& path);
  // Whether a worker still opens (copies) the file of `item` to play it;
  // the user is then told so, and nothing else is done for the click.
  bool toldFileStillOpening(const ResultItem& item);
  // Says on the status line that a row's medium has not answered yet.
  static void tellMediumStillLooked();
  // Marks the rows of the file `path` of this computer as gone (it was
  // deleted or moved), those fed in later included.
  void markRowsGone(const std::string& path);
  // The rows of the file `path` of this computer are no longer gone (it was
  // made again).
  void markRowsBack(const std::string& path);
  // Marks row `row` and the other rows of the same file as gone: a file of
  // this computer as markRowsGone, one on a medium by the medium and its
  // path there.
  void markRowGone(int row);
  void requestRowContext(int row, bool fromSign);
  // The result actions' parts.
  std::vector<int> selectResultsForAction(int row);
  // Ctrl+C in the results: the selected files, with their paths as text.
  void copySelectedResults();
  void runResultsCommand(int command, ResultSelection& selection);
  std::vector<std::string> resultFilePaths(const std::vector<int>& rows);
  std::vector<ItemFacts> resultFacts(const std::vector<int>& rows);
  void copyResultFiles(const std::vector<int>& rows);
  void copyResultText(const std::vector<int>& rows);
  void copyResultPaths(const std::vector<int>& rows);
  void deleteResults(const std::vector<int>& rows);
  // The trees (main_dialog_trees.cpp and the two files of the trees).
  void loadTrees();
  void loadSavedSearches();
  void loadFixedSelections();
  void selectRememberedTreeItems();
  void setTreeRootTexts();
  bool handleTreeCommand(int id);
  void bindTreeEvents(wxTreeCtrl& tree);
  wxTreeCtrl* shownTree();
  void showTreePane(int treeId, bool shown);
  void updateTreeButtons();
  // The folder new items go into: the selected folder, the folder of the
  // selected item, else the root folder (else the top level).
  wxTreeItemId targetFolder(wxTreeCtrl& tree, const wxTreeItemId& root);
  wxTreeItemId insertTreeFolder(wxTreeCtrl& tree, const wxTreeItemId& root, bool fixed);
  // Selects `item` and edits its text once the current event is done.
  void startLabelEdit(wxTreeCtrl& tree, const wxTreeItemId& item);
  bool askToDeleteTreeItem(wxTreeCtrl& tree, const wxTreeItemId& item, int fileItemTextId);
  // Puts the tree `width` pixels wide at the grid's left, the sizer after
  // it and the grid in the rest.
  void placeTreePane(wxTreeCtrl& tree, int width);
  // Widens a shown pane that cuts its root folder's name.
  // A window made narrower takes the width from a widened tree pane
  // before the grid goes below its least width.
  void keepGridWidthBesideTree();
  // Places the language list and its label beside the trees' buttons.
  void placeLanguageLabel();
  void widenTreePaneForRoot(wxTreeCtrl& tree);
  void onTreeLeftDown(wxMouseEvent& event);
  void onTreeLeftUp(wxMouseEvent& event);
  void onTreeMenu(wxTreeEvent& event);
  void onTreeActivated(wxTreeEvent& event);
  void onTreeBeginDrag(wxTreeEvent& event);
  void onTreeEndDrag(wxTreeEvent& event);
  void onTreeBeginLabelEdit(wxTreeEvent& event);
  void onTreeEndLabelEdit(wxTreeEvent& event);
  void onHoverTimer(wxTimerEvent& event);
  void hoverDuringDrag(wxTreeCtrl& tree, const wxTreeItemId& item);
  void stopHover();
  void savedSearchMenu(const wxTreeItemId& item, const wxPoint& at);
  void fixedSelectionMenu(const wxTreeItemId& item, const wxPoint& at);
  // The tip of a tree's item, made when the pointer reaches it.
  std::string treeItemToolTip(int treeId, const wxTreeItemId& item);
  void onTreeMotion(wxMouseEvent& event);
  void onTreeGetToolTip(wxTreeEvent& event);

  // Members, in the order of their lives.
  wxImageList savedSearchImages_;
  wxImageList fixedSelectionImages_;
  wxIcon windowIcon_;
  std::array<wxIcon, kTrayFrameCount> trayFrames_;
  bool trayFramesBuilt_ = false;
  int trayIconHeight_ = 0;
  TrayFrameChooser trayFrameChooser_;
  int shownTrayFrame_ = -1;
  std::mt19937 trayRandom_{std::random_device{}()};
  UpdateProgressReport downloadProgress_{true};
  UpdateProgressReport checkProgress_{false};
  std::unique_ptr<CSystemTray> tray_;
  SearchCriteria criteria_;
  QueryWordList highlight_;
  std::vector<CBVDialog*> openChildren_;
  // A box that the engine shows for the window (the question for a medium).
  CWarningDlg* engineBox_ = nullptr;
  bool savedSearchesShown_ = false;
  bool fixedSelectionsShown_ = false;
  std::int32_t resultCount_ = 0;
  std::array<wxStaticText*, 4> statusLines_{};
  std::array<std::string, 4> statusTexts_;
  std::string languageCode_;
  std::string periodKey_;
  // What the criteria edits show; each change is copied into criteria_.
  std::map<int, std::string> criteriaTexts_;
  // The trees' files and root folders.
  ListFileKeeper savedSearchFile_{"ActiveFolders"};
  ListFileKeeper fixedSelectionFile_{"FixedSelection"};
  wxTreeItemId savedSearchRoot_;
  wxTreeItemId fixedSelectionRoot_;
  bool loadingSavedSearch_ = false;
  // A drag in a tree: the tree and its item, and the hover timer (3456 for
  // the saved searches, 3457 for the fixed selections) with its item.
  wxTreeCtrl* dragTree_ = nullptr;
  wxTreeItemId dragItem_;
  // The item the left button went down on: a click is a press and a
  // release on the same item.
  wxTreeItemId pressedTreeItem_;
  wxTimer hoverTimer_;
  wxTreeItemId hoverItem_;
  wxBitmap headerPicture_;
  wxBitmap overlayPicture_;
  wxBitmap mainPicture_;
  bool advancedOpen_ = false;
  bool searchStoppedByButton_ = false;
  bool contextMode_ = true;
  int viewMode_ = 0;
  int previousViewMode_ = 1;
  bool maximised_ = false;
  wxRect normalRect_;
  wxRect startupRect_;
  bool gridRefreshQueued_ = false;
  wxWeakRef<wxWindow> lastFocus_;
  wxWeakRef<wxWindow> focusBeforeHiding_;
  bool focusToGiveBack_ = false;
  platform::WindowHandle hooksHandle_ = 0;  // lent to the index engine
  // What the hooks lent to the index engine read. A worker may hold a copy
  // of the hooks after the window has gone, so this outlives the window.
  struct IndexHookState {
    std::atomic<bool> indexHold{true};
    bool windowAlive = true;  // read and cleared on the main thread only
    // The window's work is being stopped (stopAllThreads runs, letting
    // messages through between its steps). A call handed to the main
    // thread meanwhile waits in `afterStop` until every worker has ended.
    // Both on the main thread only.
    bool stopping = false;
    std::vector<std::function<void()>> afterStop;
    // The files of this computer that went while the results show: a row
    // of one of them fed in later shows it too. Emptied with the rows; a
    // file that is indexed again leaves it.
    bool isGone(const std::string& path) {
      std::lock_guard lock(goneMutex);
      return goneFiles.count(path) != 0;
    }
    void setGone(const std::string& path, bool gone) {
      std::lock_guard lock(goneMutex);
      if (gone)
        goneFiles.insert(path);
      else
        goneFiles.erase(path);
    }
    void clearGone() {
      std::lock_guard lock(goneMutex);
      goneFiles.clear();
    }
    std::mutex goneMutex;
    std::set<std::string> goneFiles;
  };
  std::shared_ptr<IndexHookState> hookState_ = std::make_shared<IndexHookState>();
  bool closing_ = false;
  // The window went to the tray while the first index is built, and comes
  // back at the build's end; the box that asks to wait for it meanwhile.
  bool backAfterFirstIndex_ = false;
  CWarningDlg* firstIndexBox_ = nullptr;
  // What the next activation shows on status line 1 in place of the version
  // (a failure told there by a dialog that has just gone).
  std::string statusLine1OnActivation_;
  bool closeAfterChildren_ = false;
  ResultList results_;
  // The search feed's state (main thread only).
  SearchCriteria searchedCriteria_;
  bool isUpdatingResults_ = false;
  bool isUpdatingContext_ = false;
  bool shownRowsMeasureAsked_ = false;
  int cursorRowToShow_ = -1;  // brought into view after the rows above it were measured
  // The walk of every row for their snippets runs at most every so often
  // on a long result; one asked for meanwhile runs on this timer.
  wxTimer contextScanTimer_;
  std::chrono::steady_clock::time_point nextContextScan_{};
  int contextScans_ = 0;
  bool stopUpdatingActivity_ = false;
  std::int32_t lastResultRowToAdd_ = 0;
  bool datesSetByHand_ = false;
  bool contextsWanted_ = false;  // all snippets asked for while a walk ran
  bool searchWaitsForIndexWork_ = false;  // a search asks again once the index work pauses
  bool pendingSearchCancelled_ = false;   // UWM_RUN_SEARCH is ignored until the countdown is set again
  bool indexUpdateInFunction_ = false;
  std::uint32_t lastIndexUpdateCheckTick_ = 0;
  ResultsTable* resultsTable_ = nullptr;  // owned by the grid
  // The rows being opened (results generation, item): a row waits for its
  // open to end before it is opened again.
  std::set<std::pair<std::uint32_t, const ResultItem*>> openingRows_;
  // The rows whose paths are being looked up, by the first of them.
  std::set<std::pair<std::uint32_t, const ResultItem*>> lookingUpRows_;
  std::int32_t sortKey_ = 0;
  std::int32_t sortOrder_ = 0;
  // The workers of the result files; they end with the window.
  std::unique_ptr<ResultFileJobs> fileJobs_;
  std::unique_ptr<ResultFileJobs> textJobs_;
  std::unique_ptr<ThumbnailLoader> thumbnailLoader_;
  std::unique_ptr<MediaPreviewPlayer> mediaPreview_;
  ResultItem* mediaItem_ = nullptr;  // an item of results_
  // Each stop of the preview or new play counts one: a file on a medium
  // opened after the user stopped or played something else is not played.
  std::uint64_t playRequests_ = 0;
  // The row (results generation, item, compared only) whose file on a
  // medium a worker is opening: a hung medium holds one worker per row.
  std::pair<std::uint32_t, const ResultItem*> playOpening_{0, nullptr};
  // Set by every stop of the preview: the local copy that the worker of the
  // last play makes of a file on a medium ends there (see playFromMedium).
  std::shared_ptr<std::atomic<bool>> playCopyStop_;
  ContextThread contextThread_;
  SearchThread searchThread_;
  SearchCountdownThread countdown_;
};
