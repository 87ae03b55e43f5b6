#include "index/live/index_starters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/restart_request.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/wait_cursor.h"
#include "core/warning_box.h"
#include "index/live/index_thread.h"
#include "index/live/index_update.h"
#include "index/live/index_update_state.h"
#include "index/live/local_index.h"
#include "index/live/refresh_thread.h"
#include "index/live/update_thread.h"
#include "index/store/index_database.h"
#include "index/store/index_trace.h"
#include "index/store/rollback_journal.h"
#include "platform/files.h"
#include "platform/message_bus.h"
#include "wlib/langstring.h"

namespace {

std::atomic<bool> localIndexRefused{false};
// The user was told that the index waits for its journal's rights.
std::atomic<bool> toldJournalUnreadable{false};
// One opening of an index that waited for its journal at a time: the
// schedule thread and the window may both ask.
std::mutex journalWaitMutex;
// "Index now" was asked while index work ran: the build starts once the
// work has paused.
std::atomic<bool> buildPending{false};
// The user has been told that the build waits for work held on a medium.
bool toldBuildHeld = false;
// Ticks of the icon thread (200 ms) between two looks at the work a build
// waits for.
constexpr int32_t kBuildRetryTicks = 1;

void showText(uint32_t textId) { setStatusLine(LangString().Get(textId).c_str(), 2); }

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// What the integrity check found, in the engine's words.
std::string integrityFaults(int faults) {
  std::string text = "the integrity check found";
  const char* separator = " ";
  const auto add = [&](int fault, const char* what) {
    if (!(faults & fault)) return;
    text += separator;
    text += what;
    separator = "; ";
  };
  add(1, "a list heap or a word head that cannot be what it tells");
  add(2, "a word hash or word list that cannot be read or holds values out of range");
  add(4, "a word's list that does not hold what its head tells");
  return text + " (integrity.txt in the temporary folder)";
}

std::mutex checkHookMutex;
std::function<void()> checkHook;

void runCheckHook() {
  std::function<void()> hook;
  {
    const std::lock_guard lock(checkHookMutex);
    hook = checkHook;
  }
  if (hook) hook();
}

// The integrity check of the open local index, with its report appended to
// "integrity.txt". It reads the index under the shared lock: no update
// writes it meanwhile (a writer waits for the check's end), while searches
// read it beside the check. What a search reads is opened first, so that
// a search needs no more than the shared lock either, and let go with what
// the check read when it ends (unless it was open before). What is wrong goes
// to `why`: the check's findings, or why the file could not be opened. A
// check that `stopped` ended before its end found nothing (Unchecked).
enum class Soundness { Sound, Damaged, Unchecked };
Soundness checkLocalIndex(IndexDatabase* index, std::string* why, const std::function<bool()>& stopped = {}) {
  if (!index) {
    *why = localIndexOpenError();
    return Soundness::Damaged;
  }
  // Memory then holds again what it held before the check.
  const PassTablesRelease release(index);
  {
    // A table that cannot be opened counts as damage met (isDamaged),
    // which the check then finds.
    auto lock = index->writeLock();
    if (index->isOpen()) index->openQueryTables();
  }
  FILE* report = std::fopen(getTempPath("integrity.txt").c_str(), "ae");
  int faults = 0;
  {
    auto lock = index->readLock();
    runCheckHook();
    faults = index->isOpen() ? index->checkIntegrity(report, 3, stopped) : 1;
  }
  if (report) std::fclose(report);
  if (faults == IndexDatabase::kIntegrityCheckStopped) return Soundness::Unchecked;
  if (faults != 0) *why = integrityFaults(faults);
  return faults == 0 ? Soundness::Sound : Soundness::Damaged;
}

bool isLocalIndexSound(IndexDatabase* index, std::string* why) { return checkLocalIndex(index, why) == Soundness::Sound; }

// Tells the user that the local index was damaged, set aside and will be
// built again, and why on a line of its own.
void tellIndexSetAside(const std::string& why) {
  WarningRequest request;
  request.kind = 3;
  request.firstLine = LangString().Get(kTextIndexSetAside);
  if (!why.empty()) request.secondLine = why;
  request.title = getProductName();
  request.waitForAnswer = false;
  showWarningBox(request, nullptr);
}

// Stopping the main window's work waits for the worker threads, the
// schedule and refresh threads among them: a worker hands the setting aside
// to the main thread.
void setAsideFromAnyThread(bool rebuild, const std::string& why) {
  const IndexWindowHooks hooks = indexWindowHooks();
  if (!isMainThread() && hooks.runOnMainThread)
    hooks.runOnMainThread([rebuild, why] { setAsideLocalIndex(rebuild, why); });
  else
    setAsideLocalIndex(rebuild, why);
}

// Hands the setting aside of `index` to the main thread, where it is done
// only while `index` is still the program's local index.
void setAsideOnMainThread(const std::shared_ptr<IndexDatabase>& index, const std::string& why) {
  indexWindowHooks().runOnMainThread([weak = std::weak_ptr<IndexDatabase>(index), why] {
    const std::shared_ptr<IndexDatabase> seen = weak.lock();
    if (seen && seen == theApp.theMainIndex.get()) setAsideLocalIndex(false, why);
  });
}

// The index the refresh is to compare, opened now when it waited for its
// journal to be readable. Null while the journal still cannot be read (the
// user told once, in words: no damage) or when there is no index; an index
// that still fails to open is then damage as any other.
std::shared_ptr<IndexDatabase> localIndexForRefresh(bool* waits) {
  const std::lock_guard lock(journalWaitMutex);
  std::shared_ptr<IndexDatabase> index = theApp.theMainIndex.get();
  *waits = false;
  if (index || !isLocalIndexWaitingForJournal()) return index;
  const std::string path = getIndexFilePath(getLocalIndexBase());
  int error = 0;
  const std::string journal = unreadableJournalOf(path, &error);
  if (!journal.empty()) {
    *waits = true;
    if (!toldJournalUnreadable.exchange(true)) tellIndexFileRefused(kTextIndexJournalUnreadable, journal, error);
    return nullptr;
  }
  toldJournalUnreadable = false;
  index = openLocalIndex(path);
  if (index) {
    traceIndex("the index's journal can be read again: " + path + " is opened");
    theApp.theMainIndex.reset(index);
  }
  return index;
}

}  // namespace

namespace {

// Sets the index thread to a pass and lets it work; the thread is idle
// (the pause returns at once), or a full build is asked of it.
void startIndexPass(const std::vector<WorkQueue*>* queues) {
  ThreadControl& control = theIndexThread.control;
  WaitCursor busy;
  control.pause(true);
  IndexThreadParams& params = theIndexThread.params;
  if (!queues) {
    params.reloadSources = true;
    theUpdateThread.cancel(true);
  }
  params.updateMode = queues != nullptr;
  params.changeQueues = queues ? *queues : std::vector<WorkQueue*>();
  params.idleMs = indexIdleMsFromSettings();
  params.sourceListPath = getSourceListPath();
  params.sourceKey = getLocalIndexBase();
  params.reloadIdleSettings = true;
  control.resume(true);
}

}  // namespace

bool startIndexThread(const std::vector<WorkQueue*>* queues) {
  if (queues && (theIndexThread.control.isBusy() || buildPending)) return false;
  if (theApp.extSourceIndexRunning) return false;
  if (queues) {
    startIndexPass(queues);
    return true;
  }
  // The running work (an update, a refresh, an earlier build) is asked to
  // pause, never waited for: it may be held reading a medium that does not
  // answer. The build starts once it has paused.
  buildPending = true;
  toldBuildHeld = false;
  continuePendingIndexBuild();
  return true;
}

bool isIndexBuildPending() { return buildPending; }

bool continuePendingIndexBuild() {
  if (!buildPending) return false;
  if (theApp.extSourceIndexRunning) {
    buildPending = false;
    return false;
  }
  // Asked again at every look: a search that ended may have let the work go
  // on meanwhile.
  theRefreshThread.control.pause(false);
  theIndexThread.control.pause(false);
  if (theIndexThread.control.isBusy() || theRefreshThread.control.isBusy()) {
    const bool held = isReadingSources(IndexWorker::Update) || isReadingSources(IndexWorker::Refresh);
    if (held && !toldBuildHeld) showText(kTextBuildWaitsForMedium);
    toldBuildHeld = toldBuildHeld || held;
    postDelayedMessage(UWM_START_INDEX_BUILD, 0, 0, kBuildRetryTicks);
    return false;
  }
  buildPending = false;
  theRefreshThread.params.checkCalledOff = false;
  if (toldBuildHeld) setStatusLine("", 2);
  toldBuildHeld = false;
  startIndexPass(nullptr);
  return true;
}

void cancelIndexThread(bool wait) {
  // Cancelled by the user: not run again after a search.
  theRefreshThread.params.pausedForSearch = false;
  theRefreshThread.params.cutShortBySearch = false;
  buildPending = false;
  theRefreshThread.params.checkCalledOff = false;
  theRefreshThread.control.pause(wait);
  theIndexThread.control.pause(wait);
}

bool isIndexBuildRunning() { return isFullIndexBuildRunning() || theRefreshThread.control.isBusy(); }

bool isFullIndexBuildRunning() {
  return theIndexThread.control.isBusy() && !theIndexThread.params.updateMode;
}

bool startIndexRebuild() {
  // A refresh would queue changes found in the index that goes: the build
  // waits for it to pause as well; the check of that index, long on a large
  // one, ends at its next step.
  theRefreshThread.params.pausedForSearch = false;
  theRefreshThread.params.cutShortBySearch = false;
  theRefreshThread.params.checkCalledOff = true;
  return startIndexThread(nullptr);
}

void pauseIndexWorkForSearch() {
  theRefreshThread.params.pausedForSearch = true;
  theRefreshThread.control.pause(false);
  if (!isFullIndexBuildRunning()) theIndexThread.control.pause(false);
}

bool resumeRefreshCutShortBySearch() {
  RefreshThreadParams& params = theRefreshThread.params;
  // The queue the pass filled is not taken meanwhile: the pass run again
  // empties it and finds it all again.
  if (!params.cutShortBySearch || theRefreshThread.control.isBusy() || theIndexThread.control.isBusy()) return false;
  std::shared_ptr<IndexDatabase> index = theApp.theMainIndex.get();
  if (!index) return false;
  std::set<std::string> folders = params.onlyFolders;
  theRefreshThread.start(getSourceListPath(), getLocalIndexBase(), std::move(index), std::move(folders));
  theRefreshThread.control.resume(true);
  return true;
}

bool isIndexWorkInSearchWay() {
  // Work that only reads its sources is not waited for: a medium that does
  // not answer may hold it there for good (see SourceReading); nor is the
  // refresh's integrity check, which a search passes.
  const bool refreshInWay = theRefreshThread.control.isBusy() && !theRefreshThread.params.checking &&
                            !isReadingSources(IndexWorker::Refresh);
  const bool updateInWay = theIndexThread.control.isBusy() && theIndexThread.params.updateMode &&
                           !isReadingSources(IndexWorker::Update);
  return refreshInWay || updateInWay;
}

bool isIndexWorkRunning() { return theIndexThread.control.isBusy() || theRefreshThread.control.isBusy(); }

bool isIndexThreadStopping() {
  return theIndexThread.control.isBusy() && theIndexThread.control.isInterrupted();
}

void startIndexRefresh(bool rebuild) {
  if (!rebuild && (theIndexThread.control.isBusy() || buildPending)) return;
  bool waits = false;
  const std::shared_ptr<IndexDatabase> index = rebuild ? theApp.theMainIndex.get() : localIndexForRefresh(&waits);
  if (waits) return;
  // No local index yet is no damage, and one that could not be set aside
  // has been reported already: neither is moved, reported or restarted for.
  if (!rebuild && !index && (isLocalIndexRefused() || !fileExists(getIndexFilePath(getLocalIndexBase())))) return;
  const IndexWindowHooks hooks = indexWindowHooks();
  // With a window to hand a damaged index to, the check (it reads the word
  // heads, the lists and the names) is the refresh thread's first step: the
  // window shows and answers while it runs.
  if (!rebuild && index && hooks.runOnMainThread) {
    theRefreshThread.start(getSourceListPath(), getLocalIndexBase(), index, {}, true);
    theRefreshThread.control.resume(true);
    return;
  }
  std::string why;
  if (!rebuild && isLocalIndexSound(index.get(), &why)) {
    showText(kTextIndexSound);
    theRefreshThread.start(getSourceListPath(), getLocalIndexBase(), index);
    theRefreshThread.control.resume(true);
    return;
  }
  setAsideFromAnyThread(rebuild, why);
}

bool checkLocalIndexBeforeRefresh(const std::shared_ptr<IndexDatabase>& index, const std::function<bool()>& stopped) {
  std::string why;
  switch (checkLocalIndex(index.get(), &why, stopped)) {
    case Soundness::Sound: showText(kTextIndexSound); return true;
    case Soundness::Unchecked: return false;
    case Soundness::Damaged: break;
  }
  // Another refresh may check the same index before the main thread gets
  // to this one's finding: it is set aside once.
  if (index && indexWindowHooks().runOnMainThread && !isMainThread())
    setAsideOnMainThread(index, why);
  else
    setAsideFromAnyThread(false, why);
  return false;
}

void startFolderRefresh(const std::set<std::string>& folders) {
  if (folders.empty() || buildPending || theIndexThread.control.isBusy() || theRefreshThread.control.isBusy()) return;
  // A new pass drops what the last one found and finds it again, but this
  // one looks only at the given folders: what an earlier whole refresh
  // found elsewhere would be lost. It waits for the update to take it.
  if (theRefreshThread.params.changes.hasWork()) return;
  std::shared_ptr<IndexDatabase> index = theApp.theMainIndex.get();
  if (!index) return;
  theRefreshThread.start(getSourceListPath(), getLocalIndexBase(), std::move(index), folders);
  theRefreshThread.control.resume(true);
}

void setAsideLocalIndex(bool rebuild, const std::string& why) {
  showText(kTextIndexDamaged);
  const IndexWindowHooks hooks = indexWindowHooks();
  if (hooks.stopAllThreads) hooks.stopAllThreads();
  // Our own reference goes; the file is closed when the last user lets go.
  theApp.theMainIndex.reset();

  const std::string oldPath = getOldIndexPath();
  const std::string indexPath = getIndexFilePath(getLocalIndexBase());
  ::unlink(oldPath.c_str());
  if (rebuild) {
    ::unlink(indexPath.c_str());
    rebuildRequested = true;
  } else {
    std::string error;
    if (platform::replaceFile(indexPath, oldPath, &error)) {
      // The window made again builds the index anew, and the copy set
      // aside goes once it is built.
      rebuildRequested = true;
      tellIndexSetAside(why);
    } else {
      const int code = errno != 0 ? errno : EIO;
      std::string text;
      int answer = 0;
      reportError(__FILE__, __LINE__, (indexPath + ": " + error).c_str(), &text, &answer, 3, code);
      localIndexRefused = true;
    }
  }
  // A journal left by an unfinished update belongs to the file set aside.
  ::unlink(RollbackJournal::pathFor(indexPath).c_str());
  restartRequested = true;
  if (hooks.mainWindow != 0) platform::postMessage(hooks.mainWindow, platform::WM_COMMAND, IDCANCEL, 0);
}

void setAsideDamagedIndex(const std::shared_ptr<IndexDatabase>& index) {
  if (!index || !indexWindowHooks().runOnMainThread) return;
  setAsideOnMainThread(index, index->lastError());
}

void setIntegrityCheckHook(std::function<void()> hook) {
  const std::lock_guard lock(checkHookMutex);
  checkHook = std::move(hook);
}

bool isLocalIndexRefused() { return localIndexRefused; }
void clearLocalIndexRefused() { localIndexRefused = false; }

std::string getOldIndexPath() { return getDataFolder() + "/index.old"; }
