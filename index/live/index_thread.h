// The index thread (id 9993): builds the local index from scratch (a full
// build) or applies queued changes to it (update mode). It runs from the
// main window's start until shutdown and spends most of its life paused;
// each resume runs one pass, after which it pauses itself again. A pass that
// cannot run (the source list cannot be read, nothing to index, no local
// index for an update, a pause asked meanwhile) pauses the thread too,
// rather than trying again at once.
//
// The parameters are filled by the starters (startIndexThread) while the
// thread is paused and read by the thread during a pass.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/data_source_list.h"
#include "core/thread_control.h"
#include "index/text/text_line_source.h"

class WorkQueue;

// The language texts of the index thread.
inline constexpr uint32_t kTextBuildCancelled = 1052;
inline constexpr uint32_t kTextNothingToIndex = 1054;
inline constexpr uint32_t kTextBuildFailed = 1055;
inline constexpr uint32_t kTextBuildingFileList = 1060;
// The command the main window gets when a full build has finished.
inline constexpr uint64_t kIndexingFinishedCommand = 32783;
// Ticks of the delayed-message queue (about 5 s) before the next update
// when changes remain.
inline constexpr int32_t kUpdateAgainTicks = 25;
// The least time between the starts of two update passes.
inline constexpr std::chrono::seconds kUpdatePassGap{3};

struct IndexThreadParams {
  ThreadControl* control = nullptr;
  std::string sourceListPath;
  std::string sourceKey;  // the local index base
  std::atomic<bool> reloadSources{false};
  std::atomic<bool> updateMode{false};
  std::vector<WorkQueue*> changeQueues;  // update mode: the queues to apply
  std::atomic<bool> changesRemain{false};
  std::atomic<bool> reloadIdleSettings{false};
  std::atomic<int32_t> idleMs{0};
};

class IndexThread {
 public:
  using Clock = std::chrono::steady_clock;

  IndexThread() = default;
  ~IndexThread() { control.requireEnded(); }
  IndexThread(const IndexThread&) = delete;
  IndexThread& operator=(const IndexThread&) = delete;

  // The main window's start: the source list and index base set, the list
  // to be loaded, full-build mode; the thread waits paused. A running
  // thread is left as it is.
  std::thread::id start(const std::string& sourceListPath, const std::string& sourceKey);

  ThreadControl control;
  DataSourceList sources;
  IndexThreadParams params;
  // The text of the files, for the builders of the passes (tests put their
  // own); the text handlers when empty.
  TextSourceOpener textOpener;
  // When the last update pass ended; none before the first.
  std::optional<Clock::time_point> lastUpdatePass;
  // The index thread's own: before this time its cancel checks take the
  // user for idle without asking again.
  Clock::time_point nextIdleAsk;
};

extern IndexThread theIndexThread;

// The thread routine.
void indexThread(IndexThread* thread);
// The cancel checks of the walk (and index creation) and of the fill: true
// when a pause or stop has been asked of the thread; otherwise they first
// wait until the user has been idle for idleMs, asking the user's idle time
// at most every quarter of a second and never when idleMs is 0. `data` is
// the IndexThread.
bool indexCancelCheck(void* data, const char* line);
bool indexFillCancelCheck(void* data);

// The idle time the index work waits for: IndexBuildIdleTime when
// IsIndexBuiltWhenIdle is on, else 0.
int32_t indexIdleMsFromSettings();

// Whether a queue holds records; one that another thread holds counts as
// holding some (it is being worked on).
bool queueHasRecords(const WorkQueue& queue);
