// The refresh thread (id 9999): compares the indexed folders of the local
// sources with the open local index. Entries of files that are gone, or that
// no source takes any more, are removed at once; new files (action 1) and
// changed files (action 3) are queued in `changes` for the index thread,
// which applies them in update mode. It never indexes a file itself.
//
// Each resume runs one pass, after which the thread pauses itself again.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "core/data_source_list.h"
#include "core/thread_control.h"
#include "core/work_queue.h"

class IndexBuilder;
class IndexDatabase;

inline constexpr uint32_t kTextRefreshingIndex = 1061;

struct RefreshThreadParams {
  ThreadControl* control = nullptr;
  std::string sourceListPath;
  std::string sourceKey;  // the local index base
  std::atomic<bool> reloadSources{false};
  // New and changed files found, in the order found (owned).
  WorkQueue changes;
  // The local index to compare with, for the next pass; the pass's own
  // reference, so the index lives while the pass uses it even when a build
  // replaces it. Let go when the pass ends.
  std::shared_ptr<IndexDatabase> index;
  IndexBuilder* builder = nullptr;  // the builder of the running pass
  int32_t pendingCount = 0;         // records queued by the running pass
  bool indexReadOnly = false;       // the pass's index cannot be written now
  // The files the index holds by name only because they could not be read.
  std::set<std::string> unreadFiles;
  // The source folders the pass compares (without a trailing '/'); empty:
  // every source. Entries outside them are left as they are.
  std::set<std::string> onlyFolders;
  // The index's integrity check comes first (see startIndexRefresh); a
  // damaged index gets no pass.
  bool checkFirst = false;
  // The pass runs that check now: it only reads, and searches go on.
  std::atomic<bool> checking{false};
  // The pause asked of the running pass is a search's (see
  // pauseIndexWorkForSearch), which lasts only as long as the search.
  std::atomic<bool> pausedForSearch{false};
  // A search's pause cut the last pass short: what it had not looked at yet
  // (the files changed while the program was not running, at the start) is
  // looked at by a pass run again once the search is done.
  std::atomic<bool> cutShortBySearch{false};
  // Called by the walk before it looks at each file (tests hold the walk
  // there); nothing when empty.
  std::function<void(const std::string& path)> beforeLook;
  // A build of a new index is asked: the check of the one it replaces ends
  // at its next step (it is still owed), so the asker does not wait for it.
  std::atomic<bool> checkCalledOff{false};
};

class RefreshThread {
 public:
  RefreshThread() = default;
  ~RefreshThread() { control.requireEnded(); }
  RefreshThread(const RefreshThread&) = delete;
  RefreshThread& operator=(const RefreshThread&) = delete;

  // Fills the parameters (the list to be loaded, the queue emptied) and
  // starts the thread paused unless it runs; a running thread is paused
  // first, with waiting. The caller then resumes it. With `onlyFolders`,
  // the pass compares only the sources with those roots; with `checkFirst`
  // the pass checks the index's integrity first.
  std::thread::id start(const std::string& sourceListPath, const std::string& indexBase,
                        std::shared_ptr<IndexDatabase> index, std::set<std::string> onlyFolders = {},
                        bool checkFirst = false);
  // Removes the index entries of files that are gone or that no source
  // takes; true when a pause or stop interrupted it.
  static bool removeMissing(DataSourceList& sources, RefreshThreadParams* params);

  ThreadControl control;
  DataSourceList sources;
  RefreshThreadParams params;
};

extern RefreshThread theRefreshThread;

void refreshThread(RefreshThread* thread);
// The walk's callback: queues the line's file when it is new or changed.
// True stops the walk (a pause or stop was asked).
bool refreshCollector(void* params, const char* line);

// Whether the entry of the file at `path` no longer stands for a file there:
// nothing is there, a folder on its way became something else, or it is a
// folder now.
bool isNoLongerFile(const std::string& path);
