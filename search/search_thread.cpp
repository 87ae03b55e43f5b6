#include "search/search_thread.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/volume_id.h"
#include "index/live/index_starters.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/search_request.h"
#include "index/store/file_line.h"
#include "index/store/index_database.h"
#include "platform/medium_probe.h"
#include "platform/message_bus.h"
#include "platform/volumes.h"
#include "search/result_list.h"
#include "search/search_button.h"
#include "search/search_criteria.h"
#include "wlib/langstring.h"

SearchedIndexSlot theSearchedIndex;

namespace {

constexpr uint32_t kTextIndexUnreadable = 1063;
constexpr unsigned kStatusSearch = 1;
constexpr unsigned kStatusError = 2;
constexpr unsigned kStatusSource = 3;

void post(uint32_t message, uint64_t wParam, int64_t lParam) {
  platform::postMessage(platform::HWND_BROADCAST, message, wParam, lParam);
}

// How many files on a medium that may stop answering are looked at
// together: few enough that a slow share answers for all of them within the
// medium's answer time.
constexpr size_t kHitsPerLook = 64;

// The two numbers after the TAB of a stored entry: time and size.
void parseDetails(const char* details, uint64_t* time, uint64_t* size) {
  char* end = nullptr;
  *time = std::strtoull(details, &end, 10);
  *size = end && *end ? std::strtoull(end, nullptr, 10) : 0;
}

// Searches one index and adds its hits; the number of hits accepted.
int searchIndex(IndexDatabase& index, SearchRequest& request, SearchHitSink& sink, QueryWordList* highlight,
                int* runningCount, const char* prefix, bool shared, const ThreadControl& control) {
  // From here on a Stop reaches the search, also while it waits for the
  // index and prepares its query. A Stop that came before found no index to
  // cancel; it asked the thread to pause first, which is seen here.
  index.setCancelled(false);
  theSearchedIndex.set(&index);
  if (control.isInterrupted()) index.setCancelled(true);
  bool opened = true;
  auto read = shared ? index.lockForQuery(&opened) : std::shared_lock<std::shared_mutex>();
  if (index.isCancelled()) {
    theSearchedIndex.clear();
    return 0;
  }
  prepareQuery(index, request);
  if (highlight) {
    mergeHighlightWords(*highlight, request.wordsToHighlight);
    request.highlightTarget = highlight;
  }
  const int hits =
      evaluateQuery(index, request, &sink, postResultCount, &SearchThread::resUpdate, runningCount, prefix);
  theSearchedIndex.clear();
  return hits;
}

std::string devicePrefix() {
  if (isU3Mode()) return getU3DevicePath();
  if (isPortableMode()) return getPortableDevicePath();
  return {};
}

}  // namespace

void runOneSearch(SearchThread* thread);

void SearchedIndexSlot::set(IndexDatabase* index) {
  std::lock_guard lock(mutex_);
  index_ = index;
}

void SearchedIndexSlot::clear() { set(nullptr); }

bool SearchedIndexSlot::cancel() {
  std::lock_guard lock(mutex_);
  if (!index_) return false;
  index_->setCancelled(true);
  return true;
}

bool SearchedIndexSlot::isSearching() const {
  std::lock_guard lock(mutex_);
  return index_ && index_->isSearching();
}

bool SearchedIndexSlot::isSet() const {
  std::lock_guard lock(mutex_);
  return index_ != nullptr;
}

void postResultCount(int count) { post(UWM_UPDATE_RESULT_COUNT, 0, count); }

void mergeHighlightWords(QueryWordList& target, const QueryWordList& source) {
  if (target.GetOrder() != compareQueryWords) target.Sort();
  for (ListNode* node = source.GetHead(); node; node = node->GetNext()) {
    const auto* word = static_cast<const QueryWord*>(node);
    if (!target.find(word->kind, word->text)) target.addUnique(new QueryWord(*word));
  }
}

void SearchThread::resUpdate(void* userData, const char* fileText, QueryWordList* highlight,
                             const char* description, const char* label, const char* volumeId) {
  auto* sink = static_cast<SearchHitSink*>(userData);
  if (!sink || !sink->results || !fileText) return;
  std::string path(fileText);
  const char* details = nullptr;
  bool isFolder = false;
  if (const char* tab = std::strchr(fileText, '\t')) {
    path.resize(static_cast<size_t>(tab - fileText));
    details = tab + 1;
    if (path.size() > 1 && path.back() == '/') {
      path.pop_back();
      isFolder = true;
    }
  }
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);

  uint64_t time = 0;
  uint64_t size = 0;
  if (details) {
    parseDetails(details, &time, &size);
  } else if (sink->gathersHits && !isFolder && !sink->onMedium && path.starts_with("/")) {
    auto known = sink->mediumOfFolder.find(folder);
    if (known == sink->mediumOfFolder.end()) {
      const std::optional<platform::VolumeInfo> volume = platform::volumeOfPath(path);
      known = sink->mediumOfFolder
                  .emplace(folder, volume && platform::mayHang(*volume) ? volume->mountPoint : std::string())
                  .first;
    }
    if (!known->second.empty()) {
      sink->waiting.push_back({path, name, folder, known->second, volumeId ? volumeId : "",
                               description ? description : "", label ? label : "", highlight});
      if (sink->waiting.size() >= kHitsPerLook) addWaitingHits(*sink);
      return;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;  // gone
    time = lastWriteFileTime(info);
    size = static_cast<uint64_t>(info.st_size);
  } else if (!isFolder && !sink->onMedium && path.starts_with("/")) {
    // A local folder may lie on a share that stops answering: its hits are
    // looked at through the medium probe, and kept without their date and
    // size while it does not answer.
    const auto looked = platform::probePath(path, [path]() -> std::optional<struct stat> {
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0) return std::nullopt;
      return info;
    });
    if (looked && !*looked) return;  // gone since it was indexed
    if (looked) {
      const struct stat& info = **looked;
      time = lastWriteFileTime(info);
      size = static_cast<uint64_t>(info.st_size);
    }
  }

  auto item = std::make_unique<ResultItem>();
  item->set(path, path, name, folder, toLocalFileTime(time),
            static_cast<double>(size), isFolder, volumeId ? volumeId : "", description ? description : "",
            label ? label : "", highlight, sink->onMedium);
  sink->results->InsertSorted(item.release());
}

void SearchThread::addWaitingHits(SearchHitSink& sink) {
  std::vector<SearchHitSink::WaitingHit> waiting;
  waiting.swap(sink.waiting);
  std::map<std::string, std::vector<const SearchHitSink::WaitingHit*>> byMedium;
  for (const SearchHitSink::WaitingHit& hit : waiting) byMedium[hit.mountPoint].push_back(&hit);
  for (const auto& [mountPoint, hits] : byMedium) {
    std::vector<std::string> paths;
    for (const SearchHitSink::WaitingHit* hit : hits) paths.push_back(hit->path);
    // Nothing when the medium does not answer: the files are kept without
    // their date and size.
    const auto looked = platform::probeMedium(mountPoint, [paths] {
      std::vector<std::optional<struct stat>> found;
      for (const std::string& path : paths) {
        struct stat info {};
        found.push_back(::stat(path.c_str(), &info) == 0 ? std::optional(info) : std::nullopt);
      }
      return found;
    });
    for (size_t at = 0; at < hits.size(); ++at) {
      const SearchHitSink::WaitingHit& hit = *hits[at];
      uint64_t time = 0;
      uint64_t size = 0;
      if (looked) {
        const std::optional<struct stat>& info = (*looked)[at];
        if (!info) continue;  // gone
        time = lastWriteFileTime(*info);
        size = static_cast<uint64_t>(info->st_size);
      }
      auto item = std::make_unique<ResultItem>();
      item->set(hit.path, hit.path, hit.name, hit.folder, toLocalFileTime(time), static_cast<double>(size), false,
                hit.volumeId, hit.description, hit.label, hit.highlight, false);
      sink.results->InsertSorted(item.release());
    }
  }
}

SearchThread::~SearchThread() {
  control_.stop(true);
}

void SearchThread::stopSearch() {
  control_.pause(false);
  theSearchedIndex.cancel();
}

void SearchThread::start(const std::string& sourceListPath, ResultList* results, const SearchCriteria* criteria,
                         QueryWordList* highlight) {
  {
    std::lock_guard lock(paramsMutex_);
    params_.sourceListPath = sourceListPath;
    params_.results = results;
    params_.criteria = criteria;
    params_.highlight = highlight;
    params_.owner = this;
  }
  control_.startRoutine([this] { run(&params_); }, &params_.control, kSearchThreadId);
}

void SearchThread::run(SearchThreadParams* params) {
  ThreadControl& control = *params->control;
  SearchThread* thread = params->owner;
  for (;;) {
    control.nap(std::chrono::milliseconds(50));
    std::this_thread::yield();
    if (control.isStopRequested()) break;
    if (control.isInterrupted()) continue;
    control.beginWorkPhase();
    runOneSearch(thread);
    control.endWorkPhase();
  }
}

void runOneSearch(SearchThread* thread) {
  SearchThreadParams params;
  {
    std::lock_guard lock(thread->paramsMutex_);
    params = thread->params_;
  }
  ThreadControl& control = thread->control_;
  post(UWM_UPDATE_SEARCH_BTN, 0, kSearchButtonStop);

  DataSourceList sources;
  if (isCDViewerMode())
    sources.setFromIndexFile(theApp.viewerIndexPath);
  else
    sources.load(params.sourceListPath);

  const bool searchExternal = params.criteria->SearchExternal != 0;
  // Each item finds its medium as it is classified: the drives are taken as
  // they are now, so that a medium pulled since the last search shows as
  // absent from the first result on.
  if (searchExternal && !isCDViewerMode()) theDriveList.refresh(false);
  bool cancelled = false;
  bool localDone = false;
  int total = 0;
  int running = 0;
  const std::string prefix = devicePrefix();

  for (ListNode* node = sources.GetHead(); node && !cancelled && !control.isInterrupted(); node = node->GetNext()) {
    const auto* source = static_cast<const DataSourceBase*>(node);
    if (!source->isSelected()) continue;
    const bool external = source->getType() == 'E';
    if (external && !searchExternal) continue;
    if (!external && (source->getType() != 'L' || localDone)) continue;

    // A request of its own for each index, whose preparation folds its
    // texts and fills its word lists from that index.
    SearchRequest request;
    buildSearchRequest(*params.criteria, request, params.highlight);
    if (external) {
      setStatusLine(source->getName().c_str(), kStatusSource);
      auto index = std::make_unique<IndexDatabase>();
      if (!index->openFile(getIndexFilePath(source->getSourceKey()), true)) {
        setStatusLine(LangString().Get(kTextIndexUnreadable).c_str(), kStatusError);
        continue;
      }
      std::this_thread::yield();
      index->setExternal(true);
      SearchHitSink sink{params.results, true};
      total += searchIndex(*index, request, sink, params.highlight, &running, nullptr, false, control);
      cancelled = index->isCancelled();
      // The slot was cleared inside searchIndex: nobody can reach the index now.
    } else {
      localDone = true;
      // The search's own reference keeps the index open even when a full
      // build replaces it meanwhile.
      const std::shared_ptr<IndexDatabase> local = theApp.theMainIndex.get();
      if (!local) continue;
      local->setBusy(true);
      SearchHitSink sink{params.results, false};
      total += searchIndex(*local, request, sink, params.highlight, &running,
                           prefix.empty() ? nullptr : prefix.c_str(), true, control);
      cancelled = local->isCancelled();
      local->setBusy(false);
      // A table the search could not read leaves its results short: the
      // damaged index is set aside and built again, as after an update that
      // meets damage.
      if (local->isDamaged()) setAsideDamagedIndex(local);
    }
  }

  setStatusLine("", kStatusSource);
  postResultCount(total);
  std::this_thread::yield();
  if (params.results) {
    const ListCompareFn previous = params.results->GetOrder();
    params.results->SetOrder(compareResults);
    params.results->Sort();
    params.results->SetOrder(previous);
    int row = 0;
    for (ListNode* node = params.results->GetHead(); node; node = node->GetNext())
      static_cast<ResultItem*>(node)->row = row++;
  }
  if (total > 0 && !cancelled) {
    post(UWM_UPDATE_RESULTS, 0, 0);
  } else {
    // No walk follows to end the feed: the search ends it here. A search
    // the window stopped keeps the window's own word on line 1.
    if (!control.isInterrupted()) setStatusLine("", kStatusSearch);
    post(UWM_UPDATE_SEARCH_BTN, 0, kSearchButtonSearch);
    post(UWM_HOLD_UPDATE_INDEX, 0, 0);
  }
}
