// UpdateThread: the folder change watcher. It watches every selected local
// data-source folder and turns each change of a file whose type its source
// indexes into a ChangedFile record in its pending-change list, which the
// index thread applies. After each batch it tells the main window, which
// decides when the changes are applied.
//
// There is one watcher, `theUpdateThread`. init (re)starts it with the
// folders of the source list as they are then; cancel ends it and drops the
// changes not yet applied. Both may be called from any thread (the main
// thread and the index thread both do): one runs at a time.
//
// Changes the system could not deliver (its event queue overflowed, or the
// number of folders exceeds the user's watch limit) are not lost silently:
// the watcher calls its changes-lost handler, whose owner has the folders
// compared with the index.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/data_source_list.h"
#include "index/live/pending_change_list.h"

#include "platform/volumes.h"

namespace platform {
class FolderWatch;
struct FolderChange;
}  // namespace platform

class UpdateThread {
 public:
  UpdateThread();
  // Never waits: a watcher still running when it is destroyed is its
  // owner's fault and ends the program (the program's shut-down cancels it
  // in the order of its workers).
  ~UpdateThread();
  UpdateThread(const UpdateThread&) = delete;
  UpdateThread& operator=(const UpdateThread&) = delete;

  // Cancels a running watcher, then loads the source list and starts the
  // watcher on the folders of its selected local sources; the watches of
  // their trees are set up on the watcher's thread. Nothing is started when
  // the list can't be loaded or holds no selected, indexed local source with
  // file types and an existing folder; the watcher ends on its own when
  // none of the trees can be watched.
  void init();
  // Ends the watcher and releases its folders and pending changes; returns
  // once the watcher thread has ended, also when it had ended on its own.
  // A watcher that was never started returns at once. A cancel that comes
  // while another thread starts or cancels the watcher waits for it first,
  // unless `wait` is false and a cancel is under way: that one ends the
  // watcher, and this one returns at once.
  void cancel(bool wait);
  // True from a successful init until the next cancel.
  bool isRunning() const { return running_; }

  PendingChangeList& getPendingChanges() { return pendingChanges; }

  // Called (on the watcher's or the starting thread) whenever changes were
  // lost; an empty handler removes it.
  using ChangesLostHandler = std::function<void()>;
  void setChangesLostHandler(ChangesLostHandler handler);
  // Called on the watcher's thread, while the user is idle, every
  // kEventlessRefreshGap with the roots whose file system gives no change
  // events (a network share, a FUSE mount), which its owner compares with
  // the index; an empty handler removes it.
  using EventlessDueHandler = std::function<void(const std::set<std::string>& roots)>;
  void setEventlessDueHandler(EventlessDueHandler handler);

  // For tests: the watcher thread has ended (on its own or cancelled).
  bool hasThreadEnded() const { return threadEnded_; }
  // For tests: the watches of the start are set up.
  bool isWatching() const { return watching_; }
  // For tests: the roots compared on a schedule.
  std::set<std::string> eventlessRoots() const;

 private:
  // On the watcher's thread: watches the trees, then waits for changes.
  void watchTrees(const std::vector<std::string>& roots);
  void watchChanges();
  // Watches the roots that have no watch and are folders now (deleted and
  // made again, or missing at the start), their files reported in *changes
  // as added; a root whose watch went since the last look takes the files
  // below it out of the index (queued as a folder moved away). True when
  // such a record was queued.
  bool watchRootsAgain(std::vector<platform::FolderChange>* changes);
  // After a change of the mount table: a folder inside a watched tree
  // that a mount now covers, or that one left, is watched again and its
  // files compared (what the index holds below it and is gone leaves, what
  // is there now is queued as added, in *changes). True when a record was
  // queued.
  bool followMounts(std::vector<platform::FolderChange>* changes);
  // The roots whose file system, or one mounted inside them, gives no
  // change events.
  void findEventlessRoots();
  // Asks for a refresh when the trees without events are due and the user
  // is idle; the time to wait until the next look (-1: none is needed).
  int lookAtEventlessRoots();
  // Queues one change when its source takes the file; true when queued.
  bool queueChange(const platform::FolderChange& change);
  bool isSkippedPath(const std::string& path) const;
  void notifyChangesLost();
  void releaseAll();

  std::mutex controlMutex_;  // init and cancel
  std::unique_ptr<platform::FolderWatch> watch_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancelling_{false};
  std::atomic<bool> threadEnded_{false};
  std::atomic<bool> watching_{false};
  // Written by init before the thread starts, then read by the thread only.
  DataSourceList sources_;
  std::vector<std::string> skippedFolders_;
  // The folders of the watched sources, with whether each has its watch.
  std::vector<std::pair<std::string, bool>> roots_;
  // The folder each watched root was when its watch was set (device and
  // inode): a root moved away (to the trash) keeps its watch on the moved
  // folder, and the path then holds another folder or none.
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> rootIdentities_;
  // The roots whose file system gives no events for changes made by others
  // (a network share): such trees are compared with the index on a
  // schedule while the user is idle. Set on the watcher's thread.
  std::set<std::string> eventlessRoots_;
  mutable std::mutex eventlessMutex_;  // for the tests' look from another thread
  // The mount table as the watcher last read it.
  std::vector<platform::MountEntry> mounts_;
  std::chrono::steady_clock::time_point nextEventlessRefresh_;
  PendingChangeList pendingChanges;

  std::mutex handlerMutex_;
  ChangesLostHandler changesLost_;
  EventlessDueHandler eventlessDue_;
};

extern UpdateThread theUpdateThread;

// Lets the setting isIndexBuiltAutoOnChangedFiles start and cancel
// theUpdateThread; the start-up installs it once.
void installFolderWatcherControl();
