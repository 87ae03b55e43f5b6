#include "index/live/index_thread.h"

#include <unistd.h>

#include "core/brisvane_app.h"
#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/work_queue.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "index/build/pass_loop.h"
#include "index/live/index_starters.h"
#include "index/live/index_update.h"
#include "index/live/index_update_state.h"
#include "index/live/local_index.h"
#include "index/live/update_thread.h"
#include "index/store/index_database.h"
#include "index/store/index_trace.h"
#include "platform/message_bus.h"
#include "wlib/langstring.h"

IndexThread theIndexThread;

namespace {

constexpr std::chrono::milliseconds kDelayPoll{100};
constexpr std::chrono::milliseconds kGapPoll{1000};
constexpr std::chrono::milliseconds kIdleWaitPoll{50};
constexpr std::chrono::milliseconds kIdleAskGap{250};

void broadcast(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message != 0) platform::postMessage(platform::HWND_BROADCAST, message, wParam, lParam);
}

void showText(uint32_t textId, bool asProgress) {
  const std::string text = LangString().Get(textId);
  setStatusLine(text.c_str(), 2);
  if (asProgress) theApp.progress.setText(text);
}

// A full build: walk, create, fill, and put the new index in place of the
// open one. True when it succeeded (the pass then shows its end text).
bool runFullBuild(IndexThread& thread, IndexBuilder& builder) {
  theUpdateThread.cancel(true);
  if (theApp.settings.getIsIndexBuiltAutoOnChangedFiles()) theUpdateThread.init();
  showText(kTextBuildingFileList, true);

  const IndexBuildFiles files = indexBuildFiles(thread.params.sourceKey);
  IndexBuildOptions options;
  options.pathMode = isU3Mode() || isPortableMode() ? StoredPathMode::DevicePlaceholder : StoredPathMode::AsWalked;
  options.cancel = indexCancelCheck;
  options.cancelData = &thread;
  // The open index stays the application's until the new one is open in
  // its place, so that a search meanwhile ("Index now") finds what it held;
  // searches and the refresh thread that hold it keep it until they let go.
  // Before the new file takes its name, it is written back and committed
  // while still at its path, and from then on only read: written later, it
  // would write into a file that is no longer the index, with a journal at
  // the new index's journal path.
  std::shared_ptr<IndexDatabase> replaced;
  options.releaseIndex = [&replaced] {
    replaced = theApp.theMainIndex.get();
    if (!replaced) return;
    const auto lock = replaced->writeLock();
    if (!replaced->reopen(true)) traceIndex("the index to be replaced: " + replaced->lastError());
  };
  const IndexBuildResult result = buildIndexFile(builder, files, options);
  theApp.progress.setText({});
  // A new index that could not be put in place leaves the old one the
  // index, written to again.
  if (replaced && !result.built()) {
    const auto lock = replaced->writeLock();
    if (!replaced->reopen(false)) traceIndex("the index kept: " + replaced->lastError());
  }

  switch (result.outcome) {
    case IndexBuildResult::Outcome::NothingToIndex:
      showText(kTextNothingToIndex, true);
      return false;
    case IndexBuildResult::Outcome::Cancelled:
      showText(kTextBuildCancelled, false);
      return false;
    case IndexBuildResult::Outcome::Failed:
      traceIndex("the index build failed: " + result.error);
      showText(kTextBuildFailed, false);
      return false;
    case IndexBuildResult::Outcome::Built:
      break;
  }
  clearLocalIndexRefused();
  std::string error;
  std::shared_ptr<IndexDatabase> built = openLocalIndex(files.indexPath, &error);
  if (!built) {
    traceIndex("the new index cannot be opened: " + error);
    showText(kTextBuildFailed, false);
    return false;
  }
  theApp.theMainIndex.reset(std::move(built));
  // A damaged index set aside is of no more use once a new one is built.
  ::unlink(getOldIndexPath().c_str());

  if (theApp.settings.getIsIndexBuiltAutoOnChangedFiles()) {
    broadcast(UWM_HOLD_UPDATE_INDEX, 0, 0);
    broadcast(UWM_UPDATE_INDEX, 0, 0);
  }
  if (const platform::WindowHandle window = indexWindowHooks().mainWindow)
    platform::postMessage(window, platform::WM_COMMAND, kIndexingFinishedCommand, 0);
  return true;
}

// An update pass: the queues are applied once the delay counter, the gap
// since the last pass and the user allow it. False when it was interrupted
// before it began.
bool runUpdatePass(IndexThread& thread, IndexBuilder& builder) {
  ThreadControl& control = thread.control;
  while (getUpdateIndexDelay() > 0 && !control.isInterrupted() && !isForceIndexUpdate()) {
    control.napBetweenSteps(kDelayPoll);
    std::this_thread::yield();
  }
  if (control.isInterrupted()) return false;
  if (thread.lastUpdatePass) {
    const IndexThread::Clock::time_point due = *thread.lastUpdatePass + kUpdatePassGap;
    while (IndexThread::Clock::now() < due && !control.isInterrupted())
      control.napBetweenSteps(std::min<std::chrono::milliseconds>(
          kGapPoll, std::chrono::ceil<std::chrono::milliseconds>(due - IndexThread::Clock::now())));
    if (control.isInterrupted()) return false;
  }

  const std::shared_ptr<IndexDatabase> index = theApp.theMainIndex.get();
  if (!index) return false;
  const std::vector<WorkQueue*>& queues = thread.params.changeQueues;
  bool hadChanges = false;
  for (WorkQueue* queue : queues) hadChanges = hadChanges || queueHasRecords(*queue);
  size_t stoppedAt = 0;
  {
    const PassTablesRelease release(index.get());
    for (; stoppedAt < queues.size() && !control.isInterrupted(); ++stoppedAt)
      if (updateHTable(builder, queues[stoppedAt], index.get(), &control)) break;
  }
  thread.lastUpdatePass = IndexThread::Clock::now();
  // Damage the update met (and reported) takes the damaged-index path: the
  // index is set aside, the user told, and a new one built.
  if (index->isDamaged()) setAsideDamagedIndex(index);
  broadcast(UWM_UPDATE_FORCE_IDX_ICON, 0, 1);
  if (stoppedAt >= queues.size() || !queueHasRecords(*queues[stoppedAt])) setForceIndexUpdate(false);

  bool remain = false;
  for (WorkQueue* queue : queues) remain = remain || queueHasRecords(*queue);
  thread.params.changesRemain = remain;
  if (remain) postDelayedMessage(UWM_UPDATE_INDEX, 0, 0, kUpdateAgainTicks);
  // The changes it told of are applied: line 2 no longer speaks of them
  // (one that waits on is told again by its update).
  if (hadChanges) setStatusLine("", 2);
  return true;
}

// One pass; true when it ran to its end.
bool runIndexPass(IndexThread& thread) {
  IndexThreadParams& params = thread.params;
  params.idleMs = indexIdleMsFromSettings();
  if (params.reloadSources) {
    thread.sources.RemoveAll();
    // A missing list gives the default list; one that exists but cannot be
    // read ends the pass.
    if (!thread.sources.load(params.sourceListPath, params.sourceKey, true) &&
        !thread.sources.getLoadError().empty())
      return false;
    params.reloadSources = false;
  }
  if ((params.updateMode && !theApp.theMainIndex) || !thread.sources.hasIndexedLocalSource() ||
      thread.control.isInterrupted())
    return false;

  IndexBuilder builder(params.sourceKey, &thread.sources);
  if (thread.textOpener) builder.setTextOpener(thread.textOpener);
  return params.updateMode ? runUpdatePass(thread, builder) : runFullBuild(thread, builder);
}

}  // namespace

std::thread::id IndexThread::start(const std::string& sourceListPath, const std::string& sourceKey) {
  if (control.isRunning()) return control.getThreadId();
  params.sourceListPath = sourceListPath;
  params.sourceKey = sourceKey;
  params.reloadSources = true;
  params.updateMode = false;
  params.changeQueues.clear();
  params.changesRemain = false;
  params.reloadIdleSettings = false;
  params.idleMs = 0;
  return control.startRoutine([this] { indexThread(this); }, &params.control, kIndexThreadId);
}

void indexThread(IndexThread* thread) {
  // A pass that ran to its end leaves line 2 to what it said last (the
  // index ready after a build): a mark of the pass's end would tell a user
  // nothing.
  runPassLoop(thread->control, [thread] { runIndexPass(*thread); });
}

int32_t indexIdleMsFromSettings() {
  if (!theApp.settings.getIsIndexBuiltWhenIdle()) return 0;
  const int32_t ms = theApp.settings.getIndexBuildIdleTime();
  return ms > 0 ? ms : 0;
}

bool indexCancelCheck(void* data, const char* /*line*/) { return indexFillCancelCheck(data); }

bool indexFillCancelCheck(void* data) {
  auto* thread = static_cast<IndexThread*>(data);
  if (thread->control.isInterrupted()) return true;
  IndexThreadParams& params = thread->params;
  if (params.reloadIdleSettings.load(std::memory_order_relaxed) && params.reloadIdleSettings.exchange(false))
    params.idleMs = indexIdleMsFromSettings();
  const int32_t idleMs = params.idleMs;
  if (idleMs <= 0) return false;
  // This runs every few words of a build, and the user's idle time is a
  // round trip to the display server: it is asked at most every
  // kIdleAskGap, the user counting as idle in between as at the last ask.
  if (IndexThread::Clock::now() < thread->nextIdleAsk) return false;
  // As waitForUserIdle, but a pause or stop ends the wait: the user is
  // usually busy when closing the program.
  while (getUserIdleTime() < static_cast<uint64_t>(idleMs) && !thread->control.isInterrupted())
    thread->control.napBetweenSteps(kIdleWaitPoll);
  thread->nextIdleAsk = IndexThread::Clock::now() + kIdleAskGap;
  return thread->control.isInterrupted();
}

bool queueHasRecords(const WorkQueue& queue) {
  // A queue held by another thread is being worked on: it counts as holding
  // records. Asked in one step under the queue's own mutex, so a producer
  // that adds meanwhile is seen or comes after.
  return queue.hasWork();
}
