// What the main window, the option dialogs and the start-up use to start,
// pause and ask after the index work: the index thread (a full build or an
// update from queued changes), the refresh thread, and the start of an index
// refresh, which checks the open local index first and sets a damaged one
// aside.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class IndexDatabase;
class WorkQueue;

inline constexpr uint32_t kTextIndexDamaged = 1058;
inline constexpr uint32_t kTextIndexSound = 1059;
// "The index was damaged and has been set aside. It will be built again."
inline constexpr uint32_t kTextIndexSetAside = 1074;
// The index waits for the rights of its journal, which cannot be read.
inline constexpr uint32_t kTextIndexJournalUnreadable = 1079;
// "Index now" waits for work held by a drive that does not answer.
inline constexpr uint32_t kTextBuildWaitsForMedium = 1080;

// Starts a full build (null) or an update from the given queues. False when
// queues are given while the index thread is busy or a build waits to
// start, or while an external source's wizard is indexing; nothing is
// changed then. A full build never waits for running work (it may be held
// reading a medium that does not answer): the work is asked to pause and
// the build starts once it has, through continuePendingIndexBuild.
bool startIndexThread(const std::vector<WorkQueue*>* queues);
// A full build waits for the index work to pause.
bool isIndexBuildPending();
// Called on the main thread (UWM_START_INDEX_BUILD): starts the full build
// that waits, once the index and refresh threads are idle, and returns
// true then. Otherwise asks them again to pause and posts itself a little
// later; work held reading a medium is told on status line 2.
bool continuePendingIndexBuild();
// Asks the refresh thread and then the index thread to pause, each waiting
// until it is idle when `wait` is set; a full build that waits is dropped.
void cancelIndexThread(bool wait);
// A full build or a refresh runs.
bool isIndexBuildRunning();
// The index thread builds the local index from scratch. It writes a file of
// its own: the searches read the open index until the new one replaces it.
bool isFullIndexBuildRunning();
// Builds the local index again from scratch beside the open one ("Index
// now"), which the searches go on using until the new one replaces it.
// False while an external source's wizard is indexing.
bool startIndexRebuild();
// What a search that starts asks of the index work: the refresh thread and
// an update of the local index pause (not waited for); a full build goes
// on.
void pauseIndexWorkForSearch();
// For when the search is done: a refresh pass that the search's pause cut
// short runs again, from the start, with the folders it compared (at the
// program's start, the files changed while it was not running). True when
// it was started; false when none is owed, or while the refresh or the index
// thread is busy (the call is made again later).
bool resumeRefreshCutShortBySearch();
// The index work that a search waits for: a refresh or an update of the
// local index (not a full build, nor the refresh's integrity check, which
// only reads), except while it reads its sources outside the index.
bool isIndexWorkInSearchWay();
// The index thread or the refresh thread is busy, in any mode.
bool isIndexWorkRunning();
// The index thread is busy while a pause or stop has been asked of it.
bool isIndexThreadStopping();

// Checks the open local index (the integrity check, reported into
// "integrity.txt" in the temp folder, never while an update writes it).
// Sound and no rebuild asked: the refresh thread compares it with the
// folders. Otherwise it is set aside on the main thread (see
// setAsideLocalIndex), with what the check found or why the file could not
// be opened. While a window can take the setting aside (its hooks hand
// calls to the main thread) the check of an open index is the refresh
// thread's first step, and this returns without waiting for it. Without rebuild nothing happens while the index thread is
// busy, when there is no local index file (no index yet is no damage), and
// when the local index is refused (its failed move aside was reported
// already).
void startIndexRefresh(bool rebuild);
// The refresh thread's check before its first pass: true when the index is
// sound (line 2 tells so); otherwise the setting aside is handed to the main
// thread (done there only while `index` is still the local index) and false
// returned. `stopped` is asked between the check's steps: when it says so
// (the program closes) the check ends there, false is returned, and the
// index is neither changed nor set aside.
bool checkLocalIndexBeforeRefresh(const std::shared_ptr<IndexDatabase>& index,
                                  const std::function<bool()>& stopped = {});
// Called by the integrity check of the local index once it holds the index
// for reading, before it reads: a test holds the check there. None by
// default.
void setIntegrityCheckHook(std::function<void()> hook);
// Compares the open local index with the sources whose roots are `folders`
// only (those whose file system gives no change events), without the
// integrity check of a full refresh. Nothing while the index thread or a
// refresh is busy, while the findings of the last refresh wait for the
// update, nor without a local index: the next look does it.
void startFolderRefresh(const std::set<std::string>& folders);
// Stops all work of the main window, deletes the local index (rebuild) or
// moves it to "index.old" in the data folder, and has the main window built
// again, which builds a new index. A damaged index moved aside is told to
// the user in the interface language, with `why` on a line of its own; the
// copy set aside is removed once the new index is built. A move that fails
// is reported, and the damaged file is not opened again in this run of the
// program, so the new main window starts without a local index. Runs on the
// main thread.
void setAsideLocalIndex(bool rebuild, const std::string& why = {});
// A worker (an update, a search) met damage in `index`: the main thread is
// handed its setting aside (see setAsideLocalIndex), with the index's last
// error as the reason. Once only: when it runs, an index that is no longer
// the program's local index (set aside already, or replaced by a build) is
// left alone. Nothing without a window to hand it to.
void setAsideDamagedIndex(const std::shared_ptr<IndexDatabase>& index);
// Whether the local index file must not be opened: a damaged one that could
// not be moved aside. A full build that puts a new file in place clears it.
bool isLocalIndexRefused();
void clearLocalIndexRefused();
// Where a damaged local index is kept: "index.old" in the data folder.
std::string getOldIndexPath();
