/*
 * Builds the index of a new external source on a worker thread and writes the finished record into
 * the saved source list. start makes a record keyed by a fresh GUID and hands a shared Work block
 * to run, which drives buildIndexFile and posts progress and end messages to the window. checkStep
 * is the builder's cancel callback: it calls the step hook, honours a stop and throttles the
 * progress posts. The destructor stops the worker and waits a bounded time, and detaches it
 * through giveUp when it has not ended. commitExternalSource then saves the record, replacing an
 * older source.
 */
#include "sources/ext_source_build.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "core/guid_string.h"

namespace {

// The worker posts its progress at most this often.
constexpr std::int64_t kProgressIntervalMs = 100;

std::mutex hookMutex;
ExtSourceBuild::StepHook stepHook;
std::atomic<int> workersStarted{0};

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A list beginning with '.' is kept as it is; anything else, the empty string included, becomes
// every type.
std::string externalSourceTypes(const std::string& chosen) {
  return !chosen.empty() && chosen[0] == '.' ? chosen : std::string(".*.");
}

// The share grows with log10 of the count: for 1000, x = 3·20/1000 = 0.06 and the share is
// 1000·0.06/0.94 = 63 after truncation; a count of 0 or 1 gives 0.
int32_t listingShare(int32_t count) {
  if (count <= 1) return 0;
  const double x = std::log10(static_cast<double>(count)) * 20 / 1000;
  if (x >= 1) return count;
  return static_cast<int32_t>(count * x / (1 - x));
}

// Counts the workers whose thread has started and not yet returned from run, detached ones
// included.
int ExtSourceBuild::workersOut() { return workersStarted.load(); }

// Every worker's checkStep reads the hook under hookMutex, so it may be swapped while builds run.
void ExtSourceBuild::setStepHook(StepHook hook) {
  std::lock_guard lock(hookMutex);
  stepHook = std::move(hook);
}

// Shared through a shared_ptr by the owner and the worker thread, so a detached worker keeps it
// alive; mutex guards ended and result.
struct ExtSourceBuild::Work {
  ExtSourceBuildRequest request;
  std::unique_ptr<DataSourceBase> record;
  std::array<std::uint8_t, 16> guid{};
  std::atomic<bool> stop{false};
  std::atomic<int32_t> fileCount{0};
  IndexBuildResult result;
  // The worker's own progress state.
  Phase phase = Phase::Listing;
  std::int64_t lastPost = 0;
  platform::WindowHandle window = 0;
  std::uint32_t progressMessage = 0;
  IndexBuilder* builder = nullptr;
  std::mutex mutex;
  std::condition_variable endedSignal;
  bool ended = false;
};

// A stuck walk can't hold the destructor for more than kBuildGiveUpDelay: a worker still running
// then is detached and its files unlinked.
ExtSourceBuild::~ExtSourceBuild() {
  if (!thread_.joinable()) return;
  requestStop();
  {
    std::unique_lock lock(work_->mutex);
    work_->endedSignal.wait_for(lock, kBuildGiveUpDelay, [this] { return work_->ended; });
  }
  if (hasEnded()) {
    thread_.join();
  } else {
    giveUp();
  }
}

void ExtSourceBuild::requestStop() {
  if (work_) work_->stop = true;
}

bool ExtSourceBuild::isStopRequested() const { return work_ && work_->stop; }

bool ExtSourceBuild::hasEnded() const {
  if (!work_) return false;
  std::lock_guard lock(work_->mutex);
  return work_->ended;
}

const DataSourceBase* ExtSourceBuild::record() const { return work_ ? work_->record.get() : nullptr; }

const ExtSourceBuildRequest& ExtSourceBuild::request() const {
  static const ExtSourceBuildRequest none;
  return work_ ? work_->request : none;
}

int32_t ExtSourceBuild::fileCount() const { return work_ ? work_->fileCount.load() : 0; }

bool ExtSourceBuild::start(const ExtSourceBuildRequest& request, platform::WindowHandle window,
                           std::uint32_t progressMessage, std::uint32_t endMessage) {
  // Only one build runs per object; once finish has joined the thread, start can run again with a
  // new Work.
  if (thread_.joinable()) return false;
  work_ = std::make_shared<Work>();
  work_->request = request;
  work_->window = window;
  work_->progressMessage = progressMessage;
  const GuidString guid;
  work_->guid = guid.getGuid();
  const std::string key = getExtIndexBase("ext{" + guid.toString() + "}");
  work_->record = std::make_unique<DataSourceBase>('E', true, true, false, true, key, request.name, request.volumeId,
                                                   externalSourceTypes(request.fileTypes), request.root, "");
  work_->record->setModified(true);
  // Counted before the thread exists, so workersOut never misses a worker that has not yet begun.
  ++workersStarted;
  // The lambda holds its own reference to Work, so the block outlives this object when giveUp
  // detaches the thread.
  thread_ = std::thread([work = work_, endMessage] {
    run(work, endMessage);
    --workersStarted;
  });
  return true;
}

void ExtSourceBuild::run(const std::shared_ptr<Work>& work, std::uint32_t endMessage) {
  // The builder walks the sources of its key: the new record alone.
  DataSourceList sources;
  // A copy is inserted, so the list never holds work->record itself.
  sources.Insert(nullptr, new DataSourceBase(*work->record));
  IndexBuilder builder(work->record->getSourceKey(), &sources);
  builder.headerGuid = work->guid;
  // The walk fails when the medium goes or another takes its place: the
  // record is for the medium the wizard asked about.
  if (!work->request.volumeId.empty()) builder.mediumIdentity = work->request.volumeId;
  // Published for checkStep and fillStarting, which read its fileCount; it is cleared before
  // builder goes out of scope.
  work->builder = &builder;
  IndexBuildOptions options;
  options.pathMode = StoredPathMode::OnMedium;
  options.description = work->record->getName().c_str();
  options.rootPath = work->request.root.c_str();
  options.cancel = &ExtSourceBuild::checkStep;
  options.cancelData = work.get();
  // At the switch from listing to filling, fileCount keeps the number of files listed, and
  // lastPost is reset so that the first filling step posts at once.
  options.fillStarting = [&work] {
    work->fileCount = work->builder ? work->builder->fileCount : 0;
    work->phase = Phase::Filling;
    work->lastPost = 0;
  };
  // Filling progress is read from theApp.progress.filesDone, which must start from zero.
  theApp.progress.reset();
  IndexBuildResult result = buildIndexFile(builder, indexBuildFiles(work->record->getSourceKey()), options);
  work->builder = nullptr;
  {
    std::lock_guard lock(work->mutex);
    work->result = std::move(result);
    work->ended = true;
    work->endedSignal.notify_all();
  }
  platform::postMessage(work->window, endMessage, static_cast<std::uint64_t>(work->result.outcome),
                        work->result.entries);
}

// Returning true cancels the build.
bool ExtSourceBuild::checkStep(void* self, const char* /*line*/) {
  auto* work = static_cast<Work*>(self);
  {
    std::lock_guard lock(hookMutex);
    if (stepHook) stepHook(work->phase);
  }
  if (work->stop) return true;
  const std::int64_t now = nowMs();
  // At most one post every 100 ms: while listing, the count is the files the builder has listed so
  // far; while filling, the files done.
  if (now - work->lastPost >= kProgressIntervalMs) {
    work->lastPost = now;
    const int32_t count = work->phase == Phase::Listing ? (work->builder ? work->builder->fileCount : 0)
                                                         : theApp.progress.filesDone.load();
    platform::postMessage(work->window, work->progressMessage, static_cast<std::uint64_t>(work->phase), count);
  }
  return false;
}

// Joins the worker and returns a copy of its result; an object that was never started gives an
// empty result.
IndexBuildResult ExtSourceBuild::finish() {
  if (thread_.joinable()) thread_.join();
  if (!work_) return {};
  std::lock_guard lock(work_->mutex);
  return work_->result;
}

void ExtSourceBuild::giveUp() {
  // Only a joinable thread is given up; the shared Work keeps the detached worker's state alive.
  if (!thread_.joinable()) return;
  work_->stop = true;
  thread_.detach();
  // The worker's files are open in it: names go now, the space when it ends.
  const IndexBuildFiles files = indexBuildFiles(work_->record->getSourceKey());
  for (const std::string* path : {&files.listPath, &files.wordPath, &files.newIndexPath, &files.indexPath})
    ::unlink(path->c_str());
}

// Loads the saved list, marks as deleted both the replaced source and any entry already under the
// new key, adds a copy of the record and saves. On a failed save, the new index files are removed
// and error gets the list's load error or a cannot-write message. The replaced index files are
// removed only after a successful save, so a failure leaves the old source as it was.
bool commitExternalSource(const DataSourceBase& record, const std::string& replacedKey, std::string* error) {
  DataSourceList list;
  const std::string listPath = getSourceListPath();
  list.load(listPath, std::nullopt, true);
  DataSourceBase* replaced = replacedKey.empty() ? nullptr : list.findByKey(replacedKey);
  if (replaced) replaced->setDeleted(true);
  // A list made anew (no file) names the index files of the data folder,
  // the new one among them.
  if (DataSourceBase* listed = list.findByKey(record.getSourceKey())) listed->setDeleted(true);
  list.Insert(nullptr, new DataSourceBase(record));
  if (!list.save(listPath)) {
    if (error) *error = list.getLoadError().empty() ? "cannot write " + listPath : list.getLoadError();
    ::unlink(getIndexFilePath(record.getSourceKey()).c_str());
    ::unlink(getIndexStatsPath(record.getSourceKey()).c_str());
    return false;
  }
  if (!replacedKey.empty()) {
    ::unlink(getIndexFilePath(replacedKey).c_str());
    ::unlink(getIndexStatsPath(replacedKey).c_str());
  }
  return true;
}
