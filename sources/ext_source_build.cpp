#include "sources/ext_source_build.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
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

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string externalSourceTypes(const std::string& chosen) {
  return !chosen.empty() && chosen[0] == '.' ? chosen : std::string(".*.");
}

int32_t listingShare(int32_t count) {
  if (count <= 1) return 0;
  const double x = std::log10(static_cast<double>(count)) * 20 / 1000;
  if (x >= 1) return count;
  return static_cast<int32_t>(count * x / (1 - x));
}

void ExtSourceBuild::setStepHook(StepHook hook) {
  std::lock_guard lock(hookMutex);
  stepHook = std::move(hook);
}

ExtSourceBuild::~ExtSourceBuild() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool ExtSourceBuild::start(const ExtSourceBuildRequest& request, platform::WindowHandle window,
                           std::uint32_t progressMessage, std::uint32_t endMessage) {
  if (thread_.joinable()) return false;
  request_ = request;
  stop_ = false;
  fileCount_ = 0;
  result_ = {};
  phase_ = Phase::Listing;
  lastPost_ = 0;
  window_ = window;
  progressMessage_ = progressMessage;
  const GuidString guid;
  guid_ = guid.getGuid();
  const std::string key = getExtIndexBase("ext{" + guid.toString() + "}");
  record_ = std::make_unique<DataSourceBase>('E', true, true, false, true, key, request.name, request.volumeId,
                                             externalSourceTypes(request.fileTypes), request.root, "");
  record_->setModified(true);
  thread_ = std::thread([this, window, progressMessage, endMessage] { run(window, progressMessage, endMessage); });
  return true;
}

void ExtSourceBuild::run(platform::WindowHandle window, std::uint32_t /*progressMessage*/, std::uint32_t endMessage) {
  // The builder walks the sources of its key: the new record alone.
  DataSourceList sources;
  sources.Insert(nullptr, new DataSourceBase(*record_));
  IndexBuilder builder(record_->getSourceKey(), &sources);
  builder.headerGuid = guid_;
  // The walk fails when the medium goes or another takes its place: the
  // record is for the medium the wizard asked about.
  if (!request_.volumeId.empty()) builder.mediumIdentity = request_.volumeId;
  builder_ = &builder;
  IndexBuildOptions options;
  options.pathMode = StoredPathMode::OnMedium;
  options.description = record_->getName().c_str();
  options.rootPath = request_.root.c_str();
  options.cancel = &ExtSourceBuild::checkStep;
  options.cancelData = this;
  options.fillStarting = [this] {
    fileCount_ = builder_ ? builder_->fileCount : 0;
    phase_ = Phase::Filling;
    lastPost_ = 0;
  };
  theApp.progress.reset();
  result_ = buildIndexFile(builder, indexBuildFiles(record_->getSourceKey()), options);
  builder_ = nullptr;
  platform::postMessage(window, endMessage, static_cast<std::uint64_t>(result_.outcome), result_.entries);
}

bool ExtSourceBuild::checkStep(void* self, const char* /*line*/) {
  auto* build = static_cast<ExtSourceBuild*>(self);
  {
    std::lock_guard lock(hookMutex);
    if (stepHook) stepHook(build->phase_);
  }
  if (build->stop_) return true;
  const std::int64_t now = nowMs();
  if (now - build->lastPost_ >= kProgressIntervalMs) {
    build->lastPost_ = now;
    const int32_t count = build->phase_ == Phase::Listing ? (build->builder_ ? build->builder_->fileCount : 0)
                                                           : theApp.progress.filesDone.load();
    platform::postMessage(build->window_, build->progressMessage_, static_cast<std::uint64_t>(build->phase_), count);
  }
  return false;
}

IndexBuildResult ExtSourceBuild::finish() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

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
