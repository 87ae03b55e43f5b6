#include "index/live/refresh_thread.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "index/build/index_builder.h"
#include "index/build/pass_loop.h"
#include "index/build/unread_files.h"
#include "index/live/changed_file.h"
#include "index/live/index_starters.h"
#include "index/live/index_update.h"
#include "index/live/index_update_state.h"
#include "index/live/indexed_entry.h"
#include "index/store/file_line.h"
#include "index/store/index_database.h"
#include "platform/medium_probe.h"
#include "platform/message_bus.h"
#include "wlib/langstring.h"

RefreshThread theRefreshThread;

namespace {

// Room for the longest stored line: a path of PATH_MAX bytes, a tab and two
// 20-digit numbers.
constexpr size_t kStoredLineRoom = 4096 + 64;

void broadcast(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message != 0) platform::postMessage(platform::HWND_BROADCAST, message, wParam, lParam);
}

bool interrupted(const RefreshThreadParams& params) { return params.control && params.control->isInterrupted(); }

std::string storedLine(IndexDatabase& index, int entry) {
  std::vector<char> buffer(kStoredLineRoom);
  const char* line = index.getFilePath(entry, buffer.data(), buffer.size());
  return line ? std::string(line) : std::string();
}

// One pass; the thread pauses after it in every case. True when a pause or
// a stop cut it short.
bool runRefreshPass(RefreshThread& thread) {
  RefreshThreadParams& params = thread.params;
  const PassTablesRelease release(params.index.get());
  if (params.checkFirst) {
    params.checkFirst = false;
    // Neither the program's end nor a new build waits for the whole check:
    // it ends at its next step, still owed.
    const auto stopped = [&params] {
      return params.checkCalledOff || (params.control && params.control->isStopRequested());
    };
    params.checking = true;
    const bool sound = checkLocalIndexBeforeRefresh(params.index, stopped);
    params.checking = false;
    if (!sound) {
      if (stopped()) params.checkFirst = true;
      return false;
    }
  }
  if (params.reloadSources) {
    thread.sources.RemoveAll();
    if (!thread.sources.load(params.sourceListPath, params.sourceKey, true, false, false, true) &&
        !thread.sources.getLoadError().empty())
      return false;
    params.reloadSources = false;
  }
  if (!thread.sources.hasIndexedLocalSource()) return false;
  IndexBuilder builder(params.sourceKey, &thread.sources);
  builder.walkOnly(params.onlyFolders);
  params.builder = &builder;
  struct BuilderReset {
    RefreshThreadParams& params;
    ~BuilderReset() { params.builder = nullptr; }
  } reset{params};
  if (!params.index) return false;
  {
    auto lock = params.index->readLock();
    if (!params.index->isOpen()) return false;
  }
  const std::string text = LangString().Get(kTextRefreshingIndex);
  setStatusLine(text.c_str(), 2);
  theApp.progress.setText(text);
  // Once the looking is over line 2 no longer says it goes on; changes it
  // found are told by the update that applies them.
  struct LookingTold {
    ~LookingTold() { setStatusLine("", 2); }
  } told;
  params.pendingCount = 0;
  // An index that cannot be written is told of now, at the start; what the
  // refresh finds waits in its queue until it can be.
  params.indexReadOnly = !localIndexWritable(*params.index);
  if (RefreshThread::removeMissing(thread.sources, &params)) {
    theApp.progress.setText({});
    return true;
  }
  params.unreadFiles = loadUnreadFiles(params.index->path());
  {
    // The walk only reads the index: no search waits for it, which a
    // medium that stops answering in the middle of it would hold.
    const SourceReading reading(IndexWorker::Refresh);
    builder.makeFileList(nullptr, nullptr, refreshCollector, &params, nullptr);
  }
  theApp.progress.setText({});
  const bool cutShort = interrupted(params);
  if (params.pendingCount <= 0) return cutShort;
  if (theApp.settings.getIsIndexBuiltAutoOnChangedFiles()) {
    broadcast(UWM_HOLD_UPDATE_INDEX, 0, 0);
    broadcast(UWM_UPDATE_INDEX, 0, 1);
  }
  broadcast(UWM_UPDATE_FORCE_IDX_ICON, 0, 1);
  return cutShort;
}

}  // namespace

bool isNoLongerFile(const std::string& path) {
  const EntryKind kind = lookAtEntry(path).kind;
  return kind == EntryKind::Gone || kind == EntryKind::Folder;
}

std::thread::id RefreshThread::start(const std::string& sourceListPath, const std::string& indexBase,
                                     std::shared_ptr<IndexDatabase> index, std::set<std::string> onlyFolders,
                                     bool checkFirst) {
  if (control.isRunning()) control.pause(true);
  // A check asked for and not run yet is still owed.
  params.checkFirst = checkFirst || params.checkFirst;
  params.sourceListPath = sourceListPath;
  params.sourceKey = indexBase;
  params.index = std::move(index);
  params.onlyFolders = std::move(onlyFolders);
  params.reloadSources = true;
  params.pausedForSearch = false;
  params.cutShortBySearch = false;
  // The findings of an earlier pass that the index thread has not taken are
  // found again by the next pass.
  {
    const WorkQueue::Hold hold(params.changes, std::chrono::milliseconds(50), [] { return false; });
    params.changes.RemoveAll();
  }
  params.builder = nullptr;
  params.pendingCount = 0;
  return control.startRoutine([this] { refreshThread(this); }, &params.control, kRefreshThreadId);
}

void refreshThread(RefreshThread* thread) {
  runPassLoop(thread->control, [thread] {
    RefreshThreadParams& params = thread->params;
    // Set before the work phase ends: whoever sees the thread idle sees it.
    if (runRefreshPass(*thread) && !thread->control.isStopRequested() && params.pausedForSearch)
      params.cutShortBySearch = true;
    params.pausedForSearch = false;
    // The index is let go after each pass (start hands the next pass its
    // own): one that a full build replaces meanwhile is not kept open.
    thread->params.index.reset();
  });
  thread->params.index.reset();
}

bool refreshCollector(void* data, const char* line) {
  auto* params = static_cast<RefreshThreadParams*>(data);
  if (interrupted(*params) || !line) return interrupted(*params);
  const std::string path(linePath(line));
  if (params->beforeLook) params->beforeLook(path);
  struct stat status;
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return interrupted(*params);

  std::string copy = line;
  replaceDeviceDrive(copy, false);
  const std::string stored(linePath(copy));
  int32_t action = 0;
  {
    // Table look-ups may open a table of the shared index: exclusive.
    auto lock = params->index->writeLock();
    const int entry = params->index->findFile(stored.c_str());
    if (entry < 0) action = kFileActionAdded;
    else if (storedLine(*params->index, entry) != copy) action = kFileActionModified;
  }
  // A file that could not be read when it was entered is read again once
  // it can be, its line unchanged (a change of rights alone).
  if (action == 0 && params->unreadFiles.count(path) && !cannotBeRead(path)) action = kFileActionModified;
  if (action != 0) {
    ++params->pendingCount;
    params->changes.insertSorted(new ChangedFile(stored, action));
  }
  return interrupted(*params);
}

bool RefreshThread::removeMissing(DataSourceList& sources, RefreshThreadParams* params) {
  IndexDatabase& index = *params->index;
  int count = 0;
  {
    auto lock = index.writeLock();
    count = index.fileEntryCount();
  }
  std::string wayFolder;
  EntryKind wayKind = EntryKind::Unknown;
  for (int entry = 1; entry < count && !interrupted(*params); ++entry) {
    std::string text;
    {
      auto lock = index.writeLock();
      text = storedLine(index, entry);
    }
    replaceDeviceDrive(text, true);
    if (text.empty() || text.back() == '/' || text.back() == ':') continue;
    const size_t tab = text.rfind('\t');
    const std::string path = tab == std::string::npos ? text : text.substr(0, tab);
    if (path.empty() || path.back() == '/') continue;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!params->onlyFolders.empty() &&
        std::none_of(params->onlyFolders.begin(), params->onlyFolders.end(),
                     [&](const std::string& root) { return isSameOrBelow(withoutTrailingSlash(folder), root); }))
      continue;

    bool remove = false;
    DataSourceBase* source = sourceOfFolder(sources, std::string(withoutTrailingSlash(folder)));
    if (!source || !source->isIndexed()) {
      remove = true;
    } else {
      const std::optional<std::string>& list = source->getExtensionListUpper();
      if (list && !extensionListTakes(*list, extensionKey(path))) remove = true;
    }
    // A file that is gone, that its source's walk no longer reaches (a
    // folder on its way became a file or a link) or that is a folder or a
    // link now leaves; a failure that may pass (no access, an I/O error, a
    // medium that does not answer) keeps the entry. The files of one folder
    // follow each other: its way is looked at once for them all.
    bool gone = false;
    if (!remove) {
      if (folder != wayFolder) {
        wayFolder = folder;
        const std::string root(withoutTrailingSlash(source->getPath()));
        wayKind = platform::probePath(path, [path, root] { return lookAtWay(path, root); }).value_or(EntryKind::Unknown);
      }
      gone = wayKind == EntryKind::Gone ||
             (wayKind == EntryKind::Folder &&
              platform::probePath(path, [path] { return isNoLongerFile(path); }).value_or(false));
    }
    if (params->indexReadOnly) {
      // A file that is gone is queued for the update, which removes it once
      // the index can be written; one only left out by its source is
      // removed by a refresh that can write.
      if (gone) {
        std::string stored = path;
        replaceDeviceDrive(stored, false);
        ++params->pendingCount;
        params->changes.insertSorted(new ChangedFile(stored, kFileActionRemoved));
      }
    } else if (remove || gone) {
      {
        auto lock = index.writeLock();
        index.deleteFileEntry(entry);
      }
      forgetIndexCompactionEstimate();
    }
    if (gone) tellFileGone(path);
  }
  return interrupted(*params);
}
