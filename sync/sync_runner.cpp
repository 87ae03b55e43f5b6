#include "sync/sync_runner.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/message_pump.h"
#include "core/progress_window.h"
#include "core/wait_cursor.h"
#include "core/warning_box.h"
#include "core/xml_list_file.h"
#include "platform/files.h"
#include "platform/medium_probe.h"
#include "sync/sync_copy.h"
#include "sync/sync_log.h"
#include "sync/sync_pair_list.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

// Whether the medium of a pair's folder answers (whether or not the folder
// is there): a run on one that hangs would hold the window with it.
bool folderAnswers(const std::string& folder) {
  return platform::probePath(folder, [folder] {
           struct stat info {};
           return ::stat(folder.c_str(), &info) == 0;
         }).has_value();
}

std::atomic<bool> running = false;

// Marks the run for its lifetime.
class RunningMark {
 public:
  RunningMark() { running = true; }
  ~RunningMark() { running = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

// The run's progress window, if one could be made, and the cancel of the
// thread that started the run on a worker: either stops the run.
class RunProgress : public ProgressWindow {
 public:
  RunProgress(std::unique_ptr<ProgressWindow> window, const std::atomic<bool>* cancel)
      : window_(std::move(window)), cancel_(cancel) {}
  void setRange(const std::string& text, int64_t lower, int64_t upper, int64_t step) override {
    if (window_) window_->setRange(text, lower, upper, step);
  }
  void setPos(int64_t position) override {
    if (window_) window_->setPos(position);
  }
  bool isCancelled() const override { return (cancel_ && *cancel_) || isProgressCancelled(window_.get()); }

 private:
  std::unique_ptr<ProgressWindow> window_;
  const std::atomic<bool>* cancel_;
};

// The summary and end lines of a run's log.
std::string syncSummaryLines(const SyncRunState& state, bool preview, int moreErrors = 0) {
  const char* copiedText = preview ? "Files to be copied: " : "Files copied: ";
  const char* deletedText = preview ? "Files to be deleted: " : "Files deleted: ";
  return std::string("SUM:") + copiedText + std::to_string(state.filesCopied) + "\nSUM:Total files: " +
         std::to_string(state.totalFiles) + "\nSUM:" + deletedText + std::to_string(state.filesDeleted) +
         "\nSUM:Errors: " + std::to_string(state.errors + moreErrors) + "\n" +
         (preview ? "***:**** END PREVIEW (" : "***:**** END SYNC LOG (") + syncLocalTimeText() + ") ****\n";
}

bool takesPart(const SyncFileRecord* pair) { return pair->isSelected() && pair->isAvailable() && !pair->isDeleted(); }

// Whether a pair is still in the list: the list may change while messages go
// through, and a pair taken out of it is gone.
bool isListed(const SyncFileListStore& pairs, const SyncFileRecord* pair) {
  for (const ListNode* node = pairs.GetHead(); node; node = node->GetNext())
    if (node == pair) return true;
  return false;
}

}  // namespace

bool SyncRunner::isRunning() { return running; }

bool endGivenUpSyncLog(SyncLog& log, bool preview) {
  // The worker waits in the medium's driver: it changes no count until the
  // medium answers, and by then the log is closed.
  log.write("ERR:A medium of the run stopped answering: the run was given up, what was done until then is kept\n" +
            syncSummaryLines(syncRunState(), preview, 1));
  return log.close();
}

int countSyncFiles(SyncFileSystem& files, const std::string& folder, bool subdirs) {
  std::vector<SyncFolderEntry> entries;
  if (files.listFolder(folder, &entries) != 0) return 0;
  int count = 0;
  for (const SyncFolderEntry& entry : entries) {
    if (entry.kind == SyncFolderEntry::Kind::Folder && subdirs)
      count += countSyncFiles(files, folder + (folder.ends_with('/') ? "" : "/") + entry.name, true);
    else
      ++count;
  }
  return count;
}

SyncRunResult SyncRunner::run(const SyncRunRequest& request) {
  SyncRunResult result;
  if (running) {
    result.status = SyncRunResult::Status::Refused;
    return result;
  }
  RunningMark mark;
  // A worker's box during the run must not hold it (it shows modeless).
  const MainThreadLongWork longWork;
  WaitCursor busy;
  const bool preview = request.preview;
  result.logPath = !request.logPath.empty() ? request.logPath : preview ? getSyncPreviewPath() : getSyncLogPath();

  const std::shared_ptr<SyncLog> logFile = request.log ? request.log : std::make_shared<SyncLog>();
  SyncLog& log = *logFile;
  std::string error;
  if (!log.create(result.logPath, &error)) {
    showWarningDlg(kTextLogNotCreated, kTextSyncTitle, 3, request.boxSlot, nullptr, nullptr, nullptr, nullptr);
    result.status = SyncRunResult::Status::LogNotCreated;
    return result;
  }
  log.write((preview ? "***:**** PREVIEW (" : "***:**** SYNC LOG (") + syncLocalTimeText() + ") ****\n");

  std::vector<SyncFileRecord*> pairs;
  int passes = 0;
  int passedOver = 0;
  for (ListNode* node = pairs_->GetHead(); node; node = node->GetNext()) {
    auto* pair = static_cast<SyncFileRecord*>(node);
    if (!takesPart(pair)) continue;
    if (!folderAnswers(pair->getSync1()) || !folderAnswers(pair->getSync2())) {
      // An error of the run like a pair whose folder is missing: told and
      // counted.
      log.write("ERR:SYNC DIRS: " + logName(pair->getSync1()) + " - " + logName(pair->getSync2()) +
                "\nERR:a medium does not answer, the pair is passed over\n");
      ++passedOver;
      continue;
    }
    pairs.push_back(pair);
    passes += (pair->isForward() ? 1 : 0) + (pair->isBackward() ? 1 : 0);
  }

  std::unique_ptr<ProgressWindow> progress = std::make_unique<RunProgress>(createProgressWindow(), request.cancel);
  progress->setRange(request.caption, 0, passes * 10, 1);
  pumpMessages(false);
  resetSyncCounters();
  SyncRunState& state = syncRunState();
  state.errors += passedOver;
  bool cancelled = false;
  const auto noteCancel = [&] {
    cancelled = true;
    log.write("***:***Cancelled by user***\n");
  };

  // Counting, for the bar's range: each source file advances it by one.
  int total = 0, pass = 0;
  for (SyncFileRecord* pair : pairs) {
    if (cancelled) break;
    for (const bool forward : {true, false}) {
      if (cancelled || !isListed(*pairs_, pair) || !(forward ? pair->isForward() : pair->isBackward())) continue;
      total += countSyncFiles(*files_, forward ? pair->getSync1() : pair->getSync2(), pair->isSubdirs());
      if (isProgressCancelled(progress.get())) {
        noteCancel();
      } else {
        progress->setPos(++pass * 10);
        pumpMessages(false);
      }
    }
  }
  if (!cancelled) {
    if (isProgressCancelled(progress.get())) {
      noteCancel();
    } else {
      progress->setRange(request.caption, 0, total + total / 10, 1);
      progress->setPos(total / 10 + 1);
    }
  }

  std::vector<SyncFileRecord*> ran;
  for (SyncFileRecord* pair : pairs) {
    if (cancelled) break;
    if (!isListed(*pairs_, pair) || !takesPart(pair)) continue;
    SyncCopy copy(progress.get(), pair->getSync1(), pair->getSync2(), pairs_, &log, preview, files_,
                  request.boxSlot);
    if (copy.run()) ran.push_back(pair);
    if (copy.isCancelled()) {
      cancelled = true;
    } else if (isProgressCancelled(progress.get())) {
      copy.setCancelled(true);
      noteCancel();
    } else {
      pumpMessages(false);
    }
  }

  if (!preview) progress.reset();
  log.write(syncSummaryLines(state, preview));
  progress.reset();
  if (!log.close()) {
    // The run went on (files were copied and deleted); the user must know
    // that its log, which the report and the mail show, lacks lines.
    result.logIncomplete = true;
    const std::string text = fillInTexts(LangString().Get(kTextLogNotWritten),
                                         {result.logPath, platform::errnoText(log.writeError())});
    showWarningDlg(kNoTextId, kTextSyncTitle, 3, request.boxSlot, text.c_str(), nullptr, nullptr, nullptr);
  }
  result.cancelled = cancelled;

  if (preview) {
    result.showLog = true;
    return result;
  }
  mailSyncLog(request.mail ? *request.mail : SyncMailSettings::fromSettings(), result.logPath);
  if (!cancelled) {
    // A pair that could not be run keeps the time of its last real run.
    const std::string now = listFileTimeStamp();
    for (SyncFileRecord* pair : ran)
      if (isListed(*pairs_, pair)) pair->setLastSync(now);
    pairs_->save();
  }
  result.showLog = request.showLogAfterSync ? *request.showLogAfterSync : theApp.settings.getShowLogAfterSync();
  return result;
}
