#include "index/live/program_workers.h"

#include <thread>

#include "core/icon_thread.h"
#include "core/update_check_thread.h"
#include "core/warning_box.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_thread.h"
#include "index/live/index_update_state.h"
#include "index/live/refresh_thread.h"
#include "index/live/update_thread.h"

// Why each worker has its place in kWorkerEndOrder (producers before what
// they feed; nothing ends while another worker may still start it or post
// to it):
//  1. UpdateCheck: feeds no other worker, only the window; first, so that a
//     download in progress has the whole stop to notice.
//  2. IndexSchedule: starts refresh passes (startIndexRefresh), which start
//     the refresh thread anew: it ends before the refresh and index threads.
//  3. SearchCountdown: posts UWM_RUN_SEARCH, whose handler starts a search:
//     it ends before the search thread.
//  4. FolderWatcher: fills the pending changes the index thread applies,
//     asks for updates, and its changes-lost handler starts a refresh: it
//     ends before the refresh and index threads.
//  5. Refresh: fills the queue of changes found that the index thread
//     applies: before the index thread.
//  6. Index: applies both queues; the delay set to kStopIndexWork first
//     makes a running update give up at its next step, leaving its records
//     queued. It posts delayed messages: before the icon thread.
//  7. Search: fills the results the context thread reads: before the
//     context thread.
//  8. Context: reads the results and posts rows and snippets; nothing feeds
//     it any more.
//  9. Icon: delivers the delayed messages every worker above may post: last,
//     and only at the program's end (the main window's next run needs it).

bool isWindowWorker(ProgramWorker worker) {
  return worker == ProgramWorker::SearchCountdown || worker == ProgramWorker::Search ||
         worker == ProgramWorker::Context;
}

namespace {

void stopGlobalWorker(ProgramWorker worker, bool wait) {
  switch (worker) {
    case ProgramWorker::UpdateCheck:
      theUpdateCheckThread.control().stop(wait);
      break;
    case ProgramWorker::IndexSchedule:
      theIndexScheduleThread.control().stop(wait);
      break;
    case ProgramWorker::FolderWatcher:
      // Its cancel always waits for the watcher's end: not asked early.
      if (wait) theUpdateThread.cancel(true);
      break;
    case ProgramWorker::Refresh:
      theRefreshThread.control.stop(wait);
      break;
    case ProgramWorker::Index:
      // Asked through the delay, once: a running update gives up at its next
      // step and acknowledges the stop (the delay then counts down again for
      // the window's next run). The thread's end is also the end of its
      // update step, so the wait needs no look of its own at the update.
      if (wait) theIndexThread.control.stop(true);
      else setUpdateIndexDelay(kStopIndexWork);
      break;
    case ProgramWorker::Icon:
      // Never asked early: it keeps delivering until the others have ended.
      if (wait) theIconThread.control().stop(true);
      break;
    case ProgramWorker::SearchCountdown:
    case ProgramWorker::Search:
    case ProgramWorker::Context:
      break;
  }
}

void stopInEndOrder(bool windowRoad, const WindowWorkerStops* window) {
  WorkerBoxesUnanswered noBoxes;
  const auto included = [&](ProgramWorker worker) {
    if (worker == ProgramWorker::Icon) return !windowRoad;
    return !isWindowWorker(worker) || window != nullptr;
  };
  const auto stop = [&](ProgramWorker worker, bool wait) {
    if (isWindowWorker(worker)) window->stop(worker, wait);
    else stopGlobalWorker(worker, wait);
  };
  for (ProgramWorker worker : kWorkerEndOrder)
    if (included(worker)) stop(worker, false);
  if (window && window->allAsked) window->allAsked();
  for (ProgramWorker worker : kWorkerEndOrder) {
    if (!included(worker)) continue;
    stop(worker, true);
    if (window && window->stopped) window->stopped(worker);
  }
}

}  // namespace

void stopWindowWorkers(const WindowWorkerStops& window) { stopInEndOrder(true, &window); }

void stopProgramWorkers() {
  stopInEndOrder(false, nullptr);
  std::this_thread::yield();
}
