// SyncRunWorker: a run or preview of the pairs dialog on a thread of its
// own, so that the window, its progress and its Cancel stay live whatever a
// medium does. The boxes the run asks (Ask, errors) come to the window's
// thread, and the worker waits for their answers.
//
// A medium that stops answering holds the worker in its driver, where
// nothing can wake it. Such a run is given up: its log ends there with what
// was done until then, and the worker is left to itself, never waited for.
// Everything it touches (the pair list, the file layer, the log, the slot of
// its open box) is shared with it, so it outlives the dialog; should the
// medium answer again, the run finds itself cancelled and ends without a
// word more. The copy it was making stays a hidden temporary, which the next
// run removes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/message_bus.h"
#include "sync/sync_runner.h"

class CWarningDlg;
class SyncFileListStore;
class SyncFileSystem;

class SyncRunWorker {
 public:
  // Starts the run of `request` over `pairs` with `files` (null: the disk);
  // when it ends, `message` is posted to `window`. Main thread.
  SyncRunWorker(std::shared_ptr<SyncFileListStore> pairs, SyncFileSystem* files, SyncRunRequest request,
                platform::WindowHandle window, std::uint32_t message);
  // A run still going on is given up.
  ~SyncRunWorker();
  SyncRunWorker(const SyncRunWorker&) = delete;
  SyncRunWorker& operator=(const SyncRunWorker&) = delete;

  // Whether the run has ended; its result then.
  bool hasEnded() const;
  SyncRunResult result() const;
  // The box the run shows now, or null (main thread).
  CWarningDlg* openBox() const;
  // Asks the run to stop at its next check, as its progress window's Cancel.
  void cancel();
  // Gives the run up (main thread): its log ends with an error line and the
  // summary until then. The result tells the log to show.
  SyncRunResult giveUp();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  bool givenUp_ = false;
};
