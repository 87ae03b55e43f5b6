#include "index/live/update_thread.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <system_error>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/special_folders.h"
#include "core/sync_temporary_name.h"
#include "index/store/file_line.h"
#include "index/store/index_trace.h"
#include "platform/folder_watch.h"
#include "platform/medium_probe.h"
#include "platform/message_bus.h"
#include "wlib/langstring.h"

UpdateThread theUpdateThread;

namespace {

// "The folder %s cannot be watched for changes."
constexpr uint32_t kTextCannotWatchFolder = 150;
// A little below the other threads, as the watcher only queues work.
constexpr int kWatcherNiceness = 2;
// How often the roots are looked at: one missing may have come, one
// watched may have been moved away.
constexpr int kRootLookMs = 2000;
// How often the trees whose file system gives no change events are compared
// with the index, and how soon an idle user is looked for again when one is
// due.
constexpr std::chrono::minutes kEventlessRefreshGap{10};
constexpr int kIdleLookMs = 5000;

// A root may lie on a share or a stick that stops answering, and it is
// looked at from the window's thread too (the watcher's start): every look
// at a root goes through the medium probe, which gives nothing when the
// medium does not answer.

// The device and inode of the folder at `path`; zeros when none is there,
// nothing when its medium does not answer.
std::optional<std::pair<std::uint64_t, std::uint64_t>> folderIdentity(const std::string& path) {
  return platform::probePath(path, [path]() -> std::pair<std::uint64_t, std::uint64_t> {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {0, 0};
    return {status.st_dev, status.st_ino};
  });
}

// False also when its medium does not answer.
bool isFolder(const std::string& path) {
  const auto identity = folderIdentity(path);
  return identity && identity->second != 0;
}

// The path with its links resolved, as the mount table writes paths.
std::string resolvedPathDirectly(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// `path` itself when its medium does not answer.
std::string resolvedPath(const std::string& path) {
  return platform::probePath(path, [path] { return resolvedPathDirectly(path); }).value_or(path);
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether `path` is `folder` or lies below it, by whole names.
bool isInFolder(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

std::string formatWithPath(std::string format, const std::string& path) {
  const size_t place = format.find("%s");
  if (place == std::string::npos) return format.empty() ? path : format + " " + path;
  return format.replace(place, 2, path);
}

// Shown without waiting: the watcher may be asked to end by the main thread
// meanwhile.
void reportCannotWatch(const std::string& folder, int error) {
  const std::string context = formatWithPath(LangString().Get(kTextCannotWatchFolder), folder);
  reportErrorWithoutWaiting(__FILE__, __LINE__, context.c_str(), nullptr, error);
}

}  // namespace

void installFolderWatcherControl() {
  BrisvaneSettings::setFolderWatcherControl({[] { theUpdateThread.init(); }, [] { theUpdateThread.cancel(true); }});
}

UpdateThread::UpdateThread() = default;

UpdateThread::~UpdateThread() {
  // No destructor waits for a thread: the owner ends the watcher first.
  if (!thread_.joinable()) return;
  std::fprintf(stderr, "Brisvane: the folder watcher still runs while it is destroyed\n");
  std::terminate();
}

void UpdateThread::setChangesLostHandler(ChangesLostHandler handler) {
  std::lock_guard lock(handlerMutex_);
  changesLost_ = std::move(handler);
}

void UpdateThread::setEventlessDueHandler(EventlessDueHandler handler) {
  std::lock_guard lock(handlerMutex_);
  eventlessDue_ = std::move(handler);
}

void UpdateThread::notifyChangesLost() {
  ChangesLostHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = changesLost_;
  }
  if (handler) handler();
}

void UpdateThread::init() {
  std::lock_guard lock(controlMutex_);
  releaseAll();

  if (!sources_.load(std::nullopt, getLocalIndexBase(), true) || !sources_.hasIndexedLocalSource()) {
    sources_.RemoveAll();
    return;
  }
  skippedFolders_.clear();
  for (const std::optional<std::string>& folder :
       {std::optional<std::string>(getDataFolder()), getInternetCacheFolder(),
        std::optional<std::string>(getTempPath()), getWindowsFolder()}) {
    if (folder && !folder->empty()) skippedFolders_.push_back(withoutTrailingSlash(*folder));
  }
  // The roots are only listed here; their trees are watched on the
  // watcher's own thread, as a large tree takes a while. A root that is
  // missing now is watched from when it appears.
  std::vector<std::string> roots;
  roots_.clear();
  for (ListNode* node = sources_.GetHead(); node; node = node->GetNext()) {
    auto* source = static_cast<DataSourceBase*>(node);
    if (!source->isSelected() || source->getType() != 'L' || !source->isLocalPath()) continue;
    const std::string root = withoutTrailingSlash(source->getPath());
    if (root.empty()) continue;
    roots_.emplace_back(root, false);
    if (isFolder(root)) roots.push_back(root);
  }
  if (roots_.empty()) {
    sources_.RemoveAll();
    return;
  }

  auto watch = std::make_unique<platform::FolderWatch>();
  int error = 0;
  if (!watch->open(&error)) {
    reportCannotWatch(roots_.front().first, error);
    sources_.RemoveAll();
    return;
  }
  watch_ = std::move(watch);
  cancelling_ = false;
  threadEnded_ = false;
  watching_ = false;
  try {
    thread_ = std::thread([this, roots = std::move(roots)] {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kWatcherNiceness);
      watchTrees(roots);
      watchChanges();
    });
  } catch (const std::system_error& failure) {
    reportErrorWithoutWaiting(__FILE__, __LINE__, "watcher thread", nullptr, failure.code().value());
    watch_.reset();
    sources_.RemoveAll();
    return;
  }
  running_ = true;
}

void UpdateThread::watchTrees(const std::vector<std::string>& roots) {
  // Read before the trees are watched: a mount made meanwhile is either
  // walked into or told as a change of the table.
  mounts_ = platform::readMountTable();
  bool limitReported = false;
  for (const std::string& root : roots) {
    if (cancelling_) break;
    const int error = watch_->watchTree(root);
    if (error == ENOSPC || error == ENOMEM) {
      // Out of watches: the folder can't be watched at all.
      reportCannotWatch(root, error);
      limitReported = true;
      continue;
    }
    if (error != 0) continue;  // a folder that can't be opened is not watched
    if (watch_->takeChangesLost()) {
      // Some folders below the root got no watch of their own.
      if (!limitReported) reportCannotWatch(root, ENOSPC);
      limitReported = true;
    }
  }
  if (limitReported) notifyChangesLost();
  for (auto& [root, watched] : roots_) {
    watched = watch_->isWatched(root);
    if (const auto identity = folderIdentity(root)) rootIdentities_[root] = *identity;
  }
  {
    std::lock_guard lock(eventlessMutex_);
    eventlessRoots_.clear();
  }
  findEventlessRoots();
  nextEventlessRefresh_ = std::chrono::steady_clock::now() + kEventlessRefreshGap;
  watching_ = true;
}

void UpdateThread::findEventlessRoots() {
  // Looked at on the watcher's thread, not on the starting thread: a share
  // that does not answer holds up only the watcher.
  std::set<std::string> eventless;
  for (const auto& [root, watched] : roots_) {
    const auto looked = platform::probePath(root, [path = root] {
      return std::make_pair(platform::fileSystemType(path), resolvedPathDirectly(path));
    });
    if (!looked) continue;  // looked at again when the mounts change
    const auto& [type, real] = *looked;
    const bool inside = platform::givesChangeEvents(type) && platform::holdsMountWithoutEvents(mounts_, real);
    if (platform::givesChangeEvents(type) && !inside) continue;
    if (!eventlessRoots_.count(root))
      traceIndex(inside ? "a file system mounted inside " + root + " gives no change events: compared on a schedule"
                        : "no change events from the " + type + " file system of " + root + ": compared on a schedule");
    eventless.insert(root);
  }
  if (eventlessRoots_.empty() && !eventless.empty())
    nextEventlessRefresh_ = std::chrono::steady_clock::now() + kEventlessRefreshGap;
  std::lock_guard lock(eventlessMutex_);
  eventlessRoots_ = std::move(eventless);
}

std::set<std::string> UpdateThread::eventlessRoots() const {
  std::lock_guard lock(eventlessMutex_);
  return eventlessRoots_;
}

bool UpdateThread::followMounts(std::vector<platform::FolderChange>* changes) {
  std::vector<platform::MountEntry> mounts = platform::readMountTable();
  // The watched roots as the mount table writes them, and back.
  std::map<std::string, std::string> rootOf;
  std::vector<std::string> resolved;
  for (const auto& [root, watched] : roots_) {
    if (!watched) continue;
    const std::string real = resolvedPath(root);
    rootOf.emplace(real, root);
    resolved.push_back(real);
  }
  bool queued = false;
  for (const std::string& mountPoint : platform::remountedFolders(mounts_, mounts, resolved)) {
    if (cancelling_) break;
    std::string holder;  // the longest root that holds it
    for (const std::string& real : resolved)
      if (isInFolder(mountPoint, real) && real.size() > holder.size()) holder = real;
    const std::string& root = rootOf[holder];
    const std::string below = holder == "/" ? mountPoint : mountPoint.substr(holder.size());
    const std::string folder = (root == "/" ? std::string() : root) + below;
    traceIndex("the mounts inside " + root + " changed at " + folder + ": its tree is watched and compared again");
    // The watches below it are on the folder the mount covers (or on the
    // mount that went).
    watch_->forgetTree(folder);
    queued |= queueChange({folder, kFileActionRenamedOldName, true});
    watch_->watchTree(folder, changes);
  }
  mounts_ = std::move(mounts);
  findEventlessRoots();
  return queued;
}

int UpdateThread::lookAtEventlessRoots() {
  if (eventlessRoots_.empty()) return -1;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextEventlessRefresh_)
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextEventlessRefresh_ - now).count());
  const int32_t idleMs = theApp.settings.getIndexBuildIdleTime();
  if (getUserIdleTime() < static_cast<uint64_t>(std::max<int32_t>(idleMs, 0))) return kIdleLookMs;
  nextEventlessRefresh_ = now + kEventlessRefreshGap;
  EventlessDueHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = eventlessDue_;
  }
  if (handler) handler(eventlessRoots_);
  return static_cast<int>(std::chrono::milliseconds(kEventlessRefreshGap).count());
}

bool UpdateThread::watchRootsAgain(std::vector<platform::FolderChange>* changes) {
  bool queued = false;
  for (auto& [root, watched] : roots_) {
    if (cancelling_) break;
    // Moved away, its watch follows the folder: the path no longer leads
    // to it.
    // A root whose medium does not answer is left as it is until it answers.
    const auto identity = folderIdentity(root);
    if (!identity) continue;
    if (watched && watch_->isWatched(root) && *identity != rootIdentities_[root]) watch_->forgetTree(root);
    if (watched && !watch_->isWatched(root)) {
      // Deleted or moved away: what it held is no longer there. The record
      // is queued as is: no source holds the folder above its own root.
      std::string stored = root;
      replaceDeviceDrive(stored, false);
      pendingChanges.addOrReplace(new ChangedFile(std::move(stored), kFileActionRenamedOldName, true));
      queued = true;
    }
    watched = watch_->isWatched(root);
    if (!watched && identity->second != 0) {
      rootIdentities_[root] = *identity;
      watch_->watchTree(root, changes);
      watched = watch_->isWatched(root);
    }
  }
  return queued;
}

void UpdateThread::cancel(bool wait) {
  // A cancel under way on another thread ends the watcher; only a caller
  // that waits needs to see it done.
  if (!wait && cancelling_) return;
  std::lock_guard lock(controlMutex_);
  releaseAll();
}

void UpdateThread::releaseAll() {
  if (!running_) return;
  cancelling_ = true;
  watch_->cancelWait();
  // The thread may have ended on its own already; it is joined all the same.
  if (thread_.joinable()) thread_.join();
  watch_.reset();
  sources_.RemoveAll();
  // The index thread may be applying the pending changes: they are deleted
  // once it has let go of them, which it does at once when asked (it may
  // be waiting for the main window, which may be the caller).
  {
    const WorkQueue::Hold hold(pendingChanges, std::chrono::milliseconds(10), [this] {
      pendingChanges.askToRelease();  // again: a new holding clears the request
      return false;
    });
    pendingChanges.RemoveAll();
  }
  running_ = false;
  cancelling_ = false;
}

void UpdateThread::watchChanges() {
  // Without a folder watched there is nothing to wait for.
  if (!cancelling_ && sources_.hasIndexedLocalSource()) {
    std::vector<platform::FolderChange> changes;
    for (;;) {
      changes.clear();
      int timeoutMs = lookAtEventlessRoots();
      // A root moved away gives no event of its own: the roots are looked
      // at every few seconds.
      if (timeoutMs < 0 || timeoutMs > kRootLookMs) timeoutMs = kRootLookMs;
      using Wait = platform::FolderWatch::Wait;
      const Wait result = watch_->waitForChanges(&changes, timeoutMs);
      if (cancelling_ || (result != Wait::Changes && result != Wait::TimedOut)) break;
      bool queued = false;
      for (const platform::FolderChange& change : changes) queued |= queueChange(change);
      // After the changes of the batch, which a root that went ends.
      changes.clear();
      if (watch_->takeMountsChanged()) queued |= followMounts(&changes);
      queued |= watchRootsAgain(&changes);
      for (const platform::FolderChange& change : changes) queued |= queueChange(change);
      if (watch_->takeChangesLost()) notifyChangesLost();
      if (queued || pendingChanges.hasWork()) {
        if (theApp.settings.getIsIndexBuiltAutoOnChangedFiles()) {
          platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 0, 0);
          platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_INDEX, 0, 0);
        }
        platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_FORCE_IDX_ICON, 0, 1);
      }
    }
  }
  threadEnded_ = true;
}

bool UpdateThread::isSkippedPath(const std::string& path) const {
  if (path.find("NTUSER.DAT") != std::string::npos || path.find("ntuser.dat") != std::string::npos) return true;
  for (const std::string& folder : skippedFolders_)
    if (isInFolder(path, folder)) return true;
  return false;
}

bool UpdateThread::queueChange(const platform::FolderChange& change) {
  const std::string& path = change.path;
  if (isSkippedPath(path)) return false;
  // A sync's copy under way: only the file it is renamed to is the user's.
  if (isSyncTemporaryPath(path)) return false;
  // The index keeps a file as a line "path TAB time size": such a name can't
  // be indexed (the builder passes over it too).
  if (path.find_first_of("\t\r\n") != std::string::npos) return false;

  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);

  // The source with the longest root that holds the folder decides.
  DataSourceBase* owner = nullptr;
  size_t ownerLength = 0;
  for (ListNode* node = sources_.GetHead(); node; node = node->GetNext()) {
    auto* source = static_cast<DataSourceBase*>(node);
    if (!source->isSelected() || !source->isLocalPath()) continue;
    const std::string root = withoutTrailingSlash(source->getPath());
    if (!isInFolder(folder.empty() ? "/" : folder, root)) continue;
    if (!owner || root.size() > ownerLength) {
      owner = source;
      ownerLength = root.size();
    }
  }
  if (!owner) return false;

  const std::optional<std::string>& extensions = owner->getExtensionListUpper();
  if (!extensions || extensions->empty()) return false;
  // The walk's own test: a name without an extension, or ending in '.', is
  // taken only by a source of all types. The walk enters every folder,
  // whatever its name.
  if (!change.isFolder && !extensionListTakes(*extensions, extensionKey(path))) return false;

  std::string stored = path;
  replaceDeviceDrive(stored, false);
  // A folder renamed, moved away or deleted leaves its files behind in the
  // index: no change of their own tells of them.
  const bool folderMoved =
      change.isFolder && (change.action == kFileActionRenamedOldName || change.action == kFileActionRemoved);
  pendingChanges.addOrReplace(new ChangedFile(std::move(stored), change.action, folderMoved));
  return true;
}
