/*
 * Runs one full build through an IndexBuilder in a fixed order: remove stale work files, walk the
 * sources into the list and word files, create the new index, fill it, then replace the index file
 * with it. Every failure or cancellation leaves through one exit that removes all work files and
 * records the outcome and its reason. A successful build keeps the list and word files only when
 * asked or while tracing.
 */
#include "index/build/index_build.h"

#include <unistd.h>

#include "core/app_paths.h"
#include "index/build/unread_files.h"
#include "platform/files.h"

namespace {

void removeFile(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

// The side file of the word file and the expansion file of the new index
// go with the build's other work files.
void removeWorkFiles(const IndexBuildFiles& files, bool keepLists) {
  removeFile(files.newIndexPath);
  if (!files.newIndexPath.empty()) removeFile(expansionWorkPath(files.newIndexPath));
  // keepLists spares only the list, word and side files; the new index and its expansion file are
  // removed in every case.
  if (keepLists) return;
  removeFile(files.listPath);
  removeFile(files.wordPath);
  if (!files.wordPath.empty()) {
    std::string side = files.wordPath;
    // The side file's path is the word path with its last character changed to 'u', the same rule
    // createIndex uses when it writes that file.
    side.back() = 'u';
    removeFile(side);
  }
}

// The caller's cancel check, remembering whether it stopped the build: a
// walk that answers 0 may have been cancelled or found nothing.
struct CancelCheck {
  ScanCallback cancel;
  void* data;
  bool cancelled = false;

  static bool ask(void* self, const char* line) {
    auto* check = static_cast<CancelCheck*>(self);
    // The callback is still asked each time, but once it has answered true this keeps returning
    // true whatever it answers later.
    if (check->cancel && check->cancel(check->data, line)) check->cancelled = true;
    return check->cancelled;
  }
  static bool askFill(void* self) { return ask(self, nullptr); }
};

}  // namespace

IndexBuildFiles indexBuildFiles(const std::string& indexBase) {
  IndexBuildFiles files;
  files.listPath = getListFilePath(indexBase);
  files.wordPath = getWordFilePath(indexBase);
  files.newIndexPath = getNewIndexPath(indexBase);
  files.indexPath = getIndexFilePath(indexBase);
  return files;
}

IndexBuildResult buildIndexFile(IndexBuilder& builder, const IndexBuildFiles& files,
                                const IndexBuildOptions& options) {
  IndexBuildResult result;
  const auto stop = [&](IndexBuildResult::Outcome outcome, std::string why) {
    removeWorkFiles(files, false);
    result.outcome = outcome;
    result.error = std::move(why);
    return result;
  };
  // A new index left by an earlier build is never taken for this one's.
  removeWorkFiles(files, true);

  CancelCheck check{options.cancel, options.cancelData};
  const ScanCallback ask = options.cancel ? &CancelCheck::ask : nullptr;
  int64_t textKilobytes = 0;
  result.entries = builder.makeFileList(files.listPath.c_str(), files.wordPath.c_str(), ask, &check, &textKilobytes);
  if (result.entries < 0) return stop(IndexBuildResult::Outcome::Failed, builder.lastError());
  // The cancel flag is tested before the zero count because a cancelled walk also returns 0.
  if (check.cancelled) return stop(IndexBuildResult::Outcome::Cancelled, "the build was cancelled");
  if (result.entries == 0) return stop(IndexBuildResult::Outcome::NothingToIndex, "there is nothing to index");

  // createIndex reports only a cancel; a failed creation surfaces when fillIndex cannot open the
  // new file and returns the saved error.
  if (builder.createIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), textKilobytes,
                          ask, &check, options.description, options.rootPath))
    return stop(IndexBuildResult::Outcome::Cancelled, "the build was cancelled");
  if (options.fillStarting) options.fillStarting();
  // A failed fill is told apart from a cancelled one by the flag that the fill's cancel check set.
  if (builder.fillIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), options.compact,
                        result.entries, options.cancel ? &CancelCheck::askFill : nullptr, &check,
                        options.pathMode, options.rootPath))
    return stop(check.cancelled ? IndexBuildResult::Outcome::Cancelled : IndexBuildResult::Outcome::Failed,
                builder.lastError());

  if (options.releaseIndex) options.releaseIndex();
  std::string error;
  // When the replacement fails, stop also removes the new index, so the old index file stays as it
  // was.
  if (!platform::replaceFile(files.newIndexPath, files.indexPath, &error))
    return stop(IndexBuildResult::Outcome::Failed, "cannot put the new index in place: " + error);
  removeWorkFiles(files, options.keepWorkFiles || isTraceEnabled());
  saveUnreadFiles(files.indexPath, builder.unreadFiles());
  result.outcome = IndexBuildResult::Outcome::Built;
  return result;
}
