#include "search/context_thread.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/brisvane_app.h"
#include "core/icon_thread.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "index/query/query_word.h"
#include "platform/confined_path.h"
#include "platform/medium_probe.h"
#include "platform/message_bus.h"
#include "search/drive_list.h"
#include "search/result_item_facts.h"
#include "search/result_list.h"
#include "search/search_button.h"

namespace {

constexpr int32_t kBatchRows = 10;
constexpr int kBackgroundLength = 100;
constexpr unsigned kStatusContext = 1;

void post(uint32_t message, uint64_t wParam, int64_t lParam) {
  platform::postMessage(platform::HWND_BROADCAST, message, wParam, lParam);
}

void waitWhileDrawn(const ResultItem& item) {
  while (item.context.isDrawing()) std::this_thread::yield();
}

// A row's snippet is computed apart from the row: the file calls work on
// copies of its facts, its snippet and the words, and the row takes the
// outcome once they have all returned.
struct RowApart {
  RowApart(const ResultItem& item, const QueryWordList* highlight)
      : facts(ItemFacts::of(item)), displayName(item.displayName()) {
    context.copyFrom(item.context);
    if (!highlight) return;
    for (const ListNode* node = highlight->GetHead(); node; node = node->GetNext())
      words.Insert(nullptr, new QueryWord(*static_cast<const QueryWord*>(node)));
  }
  void deliverTo(ResultItem& item) const {
    item.takeClassesOf(twin);
    item.setLeadsOutOfDisc(twin.leadsOutOfDisc());
    waitWhileDrawn(item);
    item.context.copyFrom(context);
  }

  const ItemFacts facts;
  const std::string displayName;
  QueryWordList words;
  ResultItem twin;  // filled inside the file calls: it looks at the medium
  WordContext context;
};

class Walk {
 public:
  explicit Walk(ContextThreadParams& params)
      : params_(params), control_(*params.control), fileCalls_(params.fileCalls) {}

  void run() {
    if (params_.highlight) params_.highlight->Sort();
    ResultItem* batch = nullptr;
    for (int pass = 1; pass <= 2; ++pass) {
      if (interrupted()) break;
      const bool second = pass == 2 && params_.mode;
      batch = walkPass(second);
      if (batch && !interrupted()) postBatch(batch);
      if (pass == 2 || !params_.mode) break;
    }
    const bool complete = !interrupted();
    if (complete && batch) postBatch(batch);
    post(UWM_UPDATE_SEARCH_BTN, 0, kSearchButtonSearch);
    // Every finished walk ends with a refresh, also when its last batch was
    // already full: the refresh shows the button for the missing snippets
    // and releases the search's hold on the index updates.
    if (complete) postDelayedMessage(UWM_UPDATE_CONTEXT, 0, 0, 2);
    setStatusLine("", kStatusContext);
  }

 private:
  bool interrupted() { return control_.isInterrupted(); }

  // Around the calls that may wait on a medium. False when the owner ends:
  // no call begins then.
  bool enterFileCalls() {
    std::lock_guard lock(fileCalls_->mutex);
    if (fileCalls_->ending) return false;
    fileCalls_->inCall = true;
    fileCalls_->callBegan = std::chrono::steady_clock::now();
    return true;
  }
  // The owner that gave the thread up has freed the results and the words:
  // nothing of them is touched any more, and the thread parks until the
  // process ends.
  void leaveFileCalls() {
    std::unique_lock lock(fileCalls_->mutex);
    fileCalls_->inCall = false;
    fileCalls_->settled.notify_all();
    if (!fileCalls_->abandoned) return;
    lock.unlock();
    for (;;) ::pause();
  }

  void postBatch(const ResultItem* first) {
    post(UWM_UPDATE_RESULTS, packResultRow(params_.results->generation(), first->row), kBatchRows);
  }

  // One pass over the list; returns the first item of the open batch.
  ResultItem* walkPass(bool second) {
    auto* head = static_cast<ResultItem*>(params_.results->GetHead());
    ResultItem* start = params_.startItem.load();
    ResultItem* item = start ? start : head;
    ResultItem* batch = item;
    ResultItem* wrappedAt = nullptr;  // the start item after which the walk went on at the head
    while (item && !interrupted()) {
      serveRequests();
      if (second && !item->context.hasContext()) computeInBackground(*item);
      item->context.setReady();

      auto* next = static_cast<ResultItem*>(item->GetNext());
      // Rows before the start item come after it, once: the walk goes on at
      // the head, and passes over the start item when it meets it again.
      if (!wrappedAt && item == params_.startItem.load() && item != head) {
        wrappedAt = item;
        next = head;
      }
      if (next && next == wrappedAt) next = static_cast<ResultItem*>(next->GetNext());
      if (--params_.countdown == 0) {
        postBatch(batch);
        batch = next;
        params_.countdown = kBatchRows;
      }
      item = next;
    }
    return batch;
  }

  void serveRequests() {
    WorkQueue& queue = params_.requests;
    while (!interrupted()) {
      // Held while it is served; the grid's new requests wait in the
      // overflow list, which joins the queue when it is released.
      {
        WorkQueue::Hold hold(queue);
        if (!hold || !queue.GetHead()) return;
        for (ListNode* node = queue.GetHead(); node;) {
          auto* request = static_cast<ContextRequest*>(node);
          if (request->generation == params_.results->generation()) serve(*request);
          node = hold.remove(node);
        }
      }
      post(UWM_UPDATE_CONTEXT, 0, 0);
    }
  }

  void serve(const ContextRequest& request) {
    ResultItem& item = *request.item;
    RowApart apart(item, item.highlightList());
    const int length = requestedContextLength(item.context.length());
    // The request belongs to the owner's queue: an owner that gives the
    // thread up while a call below waits frees it.
    const std::optional<std::string> requestedPath = request.path;
    if (!enterFileCalls()) return;
    apart.facts.fill(apart.twin);
    const std::optional<std::string> path = requestedPath ? requestedPath : apart.twin.fullPath(false, false);
    apart.twin.classify();
    calcContext(apart.context, path, apart.displayName, !apart.facts.isFolder, &apart.words, length,
                apart.twin.leadsOutOfDisc());
    leaveFileCalls();
    apart.deliverTo(item);
    item.context.setReady();
  }

  // The file to read for a row: in the CD viewer under the viewed index's
  // folder; on a medium where the medium is mounted now (none when absent).
  // A file gone from a medium that is in a drive is read there all the
  // same, so that it gets its own error, as a local file does. A path that
  // leads out of the folder or medium is not read at all.
  std::optional<std::string> pathToRead(ResultItem& item) {
    if (isCDViewerMode()) return item.pathOnViewedDisc(item.fullPathText());
    if (!item.isOnMedium()) return item.fullPathText();
    if (!drivesRefreshed_) {
      theDriveList.refresh(false);
      drivesRefreshed_ = true;
    }
    std::optional<std::string> root =
        findMountedSourceRoot(theDriveList, item.volumeId(), item.fullPathText().c_str());
    if (!root) root = findMountedSourceRoot(theDriveList, item.volumeId(), nullptr);
    if (!root) return std::nullopt;
    return platform::confinedPath(*root, item.fullPathText());
  }

  void computeInBackground(ResultItem& item) {
    RowApart apart(item, params_.highlight);
    item.contextRequested = true;
    if (!enterFileCalls()) return;
    apart.facts.fill(apart.twin);
    const std::optional<std::string> usable = apart.twin.fullPath(false, false);
    const bool canPlay = !apart.facts.isFolder && usable && platform::pathExists(*usable) &&
                         isDirectShowCompatible(usable->c_str());
    const std::optional<std::string> path = pathToRead(apart.twin);
    apart.twin.classify();
    calcContext(apart.context, path, apart.displayName, !apart.facts.isFolder, &apart.words, kBackgroundLength,
                apart.twin.leadsOutOfDisc());
    leaveFileCalls();
    item.setMediaFlags(canPlay);
    apart.deliverTo(item);
    if (++computed_ % 3 == 0) post(UWM_UPDATE_CONTEXT, 0, 0);
  }

  ContextThreadParams& params_;
  ThreadControl& control_;
  const std::shared_ptr<ContextFileCalls> fileCalls_;
  bool drivesRefreshed_ = false;
  int computed_ = 0;
};

}  // namespace

int requestedContextLength(int requestedLength) {
  const int length = 2 * requestedLength;
  return length < 300 ? 500 : length;
}

ContextThread::~ContextThread() { control_.stop(true); }

void ContextThread::end() {
  control_.stop(false);
  const std::shared_ptr<ContextFileCalls> calls = params_.fileCalls;
  std::unique_lock lock(calls->mutex);
  calls->ending = true;
  // A snippet being read ends soon; a call that a medium holds up is left
  // to the process's end.
  const auto giveUpAt = std::chrono::steady_clock::now() + platform::kMediumAnswerLimit;
  while (control_.isRunning()) {
    if (calls->inCall && std::chrono::steady_clock::now() >= giveUpAt) {
      calls->abandoned = true;
      break;
    }
    calls->settled.wait_for(lock, std::chrono::milliseconds(50));
  }
  const bool abandoned = calls->abandoned;
  lock.unlock();
  if (abandoned) control_.abandon();
  else control_.stop(true);
}

bool ContextThread::giveUpIfHeld(std::chrono::milliseconds limit) {
  const std::shared_ptr<ContextFileCalls> calls = params_.fileCalls;
  {
    std::lock_guard lock(calls->mutex);
    if (!calls->inCall || std::chrono::steady_clock::now() - calls->callBegan < limit) return false;
    calls->ending = true;
    calls->abandoned = true;
  }
  control_.abandon();
  return true;
}

void ContextThread::start(ResultList* results, QueryWordList* highlight, bool contextMode) {
  control_.stop(true);
  params_.fileCalls = std::make_shared<ContextFileCalls>();
  if (const WorkQueue::Hold hold(params_.requests); hold) params_.requests.RemoveAll();
  params_.results = results;
  params_.highlight = highlight;
  params_.mode = contextMode;
  params_.setStart(nullptr, 0);
  control_.start(&SetContextThread, &params_, kContextThreadId);
}

void ContextThread::requestContext(ResultItem* item, std::optional<std::string> path) {
  if (!item || !params_.results) return;
  params_.requests.insertSorted(new ContextRequest(item, params_.results->generation(), std::move(path)));
}

void SetContextThread(ContextThreadParams* params) {
  ThreadControl& control = *params->control;
  for (;;) {
    control.nap(std::chrono::milliseconds(100));
    std::this_thread::yield();
    if (control.isStopRequested()) break;
    if (control.isInterrupted()) continue;
    control.beginWorkPhase();
    if (params->results) Walk(*params).run();
    control.endWorkPhase();
  }
}
