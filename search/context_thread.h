// The context thread: brings the rows of the results list to the grid and
// fills their snippets without holding up the user interface. A walk (one
// per resume) first sets every row ready and releases the rows in batches of
// ten; then, while the context mode is on, it computes each row's snippet
// and media flags. A row for which the user asked more context is served
// first, from the request queue. It tells the main window everything by
// posted messages.
//
// Rows travel in messages as (generation, row) of the results list (see
// ResultList), never as addresses, and requests carry the generation of the
// list they were made for: a request left from an earlier search is dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/thread_control.h"
#include "core/work_queue.h"

class QueryWordList;
class ResultItem;
class ResultList;
class ContextThread;

// A row for which the user asked more context; made by the grid cell.
struct ContextRequest : ListNode {
  ContextRequest(ResultItem* item, uint32_t generation, std::optional<std::string> path)
      : item(item), generation(generation), path(std::move(path)) {}
  ResultItem* item;  // not owned
  uint32_t generation;  // of the results list the item belongs to
  std::optional<std::string> path;  // the file to read; none: the item's usable path, found by the thread
};

// The thread's calls into the file system (finding a row's file, reading
// it), watched: a medium that does not answer may hold one for ever, and
// the owner then goes without the thread (ContextThread::end). The calls
// work on copies of the row, never on the row itself.
struct ContextFileCalls {
  std::mutex mutex;
  std::condition_variable settled;  // a call has ended
  bool ending = false;              // no call begins any more
  bool inCall = false;
  std::chrono::steady_clock::time_point callBegan;  // of the call under way
  bool abandoned = false;           // the owner has gone without the thread
};

struct ContextThreadParams {
  ThreadControl* control = nullptr;
  ResultList* results = nullptr;
  QueryWordList* highlight = nullptr;
  std::atomic<int32_t> countdown{0};
  std::atomic<bool> mode{false};
  std::atomic<ResultItem*> startItem{nullptr};  // null: the head of the list
  WorkQueue requests;
  std::shared_ptr<ContextFileCalls> fileCalls = std::make_shared<ContextFileCalls>();

  // Before a resume (or during a walk, from a click on a row): where the
  // walk begins and how many rows until the first batch message.
  void setStart(ResultItem* item, int32_t rowsToBatch) {
    startItem = item;
    countdown = rowsToBatch;
  }
  void setMode(bool on) { mode = on; }
};

class ContextThread {
 public:
  ContextThread() = default;
  ContextThread(const ContextThread&) = delete;
  ContextThread& operator=(const ContextThread&) = delete;
  ~ContextThread();

  // startContextThread: stops the thread (waiting), drops every queued
  // request, takes the parameters with no start item and starts the thread
  // (id 9991), which waits paused for its first resume.
  void start(ResultList* results, QueryWordList* highlight, bool contextMode);
  ThreadControl& control() { return control_; }
  // Stops the thread for good, waiting for it; a thread that a medium
  // which does not answer holds in a file call for a moment is given up
  // instead, and never touches the results, the words or this again.
  void end();
  // Gives the thread up, without waiting, when a file call has held it
  // `limit` or longer (a medium that does not answer): it never touches
  // the results, the words or this again, and the thread can be started
  // anew. Whether it was given up.
  bool giveUpIfHeld(std::chrono::milliseconds limit);
  ContextThreadParams& params() { return params_; }

  // Queues a request for the item (of the list's current generation).
  // Without a path, the thread finds the item's file itself (on its medium
  // where that is mounted), so that the window never looks at a medium.
  void requestContext(ResultItem* item, std::optional<std::string> path);

 private:
  ThreadControl control_{WorkerPriority::UserFacing};
  ContextThreadParams params_;
};

// The thread routine.
void SetContextThread(ContextThreadParams* params);

// The length of a snippet the user asked for: twice the requested length,
// at least 500.
int requestedContextLength(int requestedLength);
