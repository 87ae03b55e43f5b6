#include "syncui/sync_run_worker.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "core/app_paths.h"
#include "sync/sync_file_system.h"
#include "sync/sync_log.h"
#include "sync/sync_pair_list.h"

struct SyncRunWorker::Shared {
  std::shared_ptr<SyncFileListStore> pairs;
  std::unique_ptr<SyncFileSystem> disk;
  SyncFileSystem* files = nullptr;
  SyncRunRequest request;
  // Written by the box runner on the main thread while a box of the run is
  // open.
  CWarningDlg* box = nullptr;
  std::atomic<bool> cancel{false};
  mutable std::mutex mutex;
  bool ended = false;
  SyncRunResult result;
};

SyncRunWorker::SyncRunWorker(std::shared_ptr<SyncFileListStore> pairs, SyncFileSystem* files, SyncRunRequest request,
                             platform::WindowHandle window, std::uint32_t message)
    : shared_(std::make_shared<Shared>()) {
  Shared& shared = *shared_;
  shared.pairs = std::move(pairs);
  if (!files) {
    shared.disk = std::make_unique<PosixSyncFileSystem>();
    files = shared.disk.get();
  }
  shared.files = files;
  shared.request = std::move(request);
  if (shared.request.logPath.empty())
    shared.request.logPath = shared.request.preview ? getSyncPreviewPath() : getSyncLogPath();
  shared.request.log = std::make_shared<SyncLog>();
  shared.request.boxSlot = &shared.box;
  shared.request.cancel = &shared.cancel;
  // The list's own boxes (a save that fails) go to the run's slot too: the
  // dialog may be gone when a given-up run comes back.
  shared.pairs->setBoxSlot(&shared.box);
  std::thread([shared = shared_, window, message] {
    SyncRunner runner(shared->pairs.get(), shared->files);
    SyncRunResult result = runner.run(shared->request);
    {
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(result);
      shared->ended = true;
    }
    // Dropped when the dialog has gone meanwhile.
    platform::postMessage(window, message, 0, 0);
  }).detach();
}

SyncRunWorker::~SyncRunWorker() {
  if (!givenUp_ && !hasEnded()) giveUp();
}

bool SyncRunWorker::hasEnded() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->ended;
}

SyncRunResult SyncRunWorker::result() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->result;
}

CWarningDlg* SyncRunWorker::openBox() const { return shared_->box; }

void SyncRunWorker::cancel() { shared_->cancel = true; }

SyncRunResult SyncRunWorker::giveUp() {
  givenUp_ = true;
  // Should the medium answer again, the run stops before anything more.
  shared_->cancel = true;
  SyncRunResult result;
  result.cancelled = true;
  result.logPath = shared_->request.logPath;
  result.logIncomplete = !endGivenUpSyncLog(*shared_->request.log, shared_->request.preview);
  result.showLog = true;
  return result;
}
