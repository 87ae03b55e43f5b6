#include "index/index_build.h"

#include <unistd.h>

#include "core/app_paths.h"
#include "platform/files.h"

namespace {

void removeFile(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

// The side file of the word file and the expansion file of the new index
// go with the build's other work files.
void removeWorkFiles(const IndexBuildFiles& files, bool keepLists) {
  removeFile(files.newIndexPath);
  const size_t dot = files.newIndexPath.rfind('.');
  if (dot != std::string::npos) removeFile(files.newIndexPath.substr(0, dot) + ".bvd");
  if (keepLists) return;
  removeFile(files.listPath);
  removeFile(files.wordPath);
  if (!files.wordPath.empty()) {
    std::string side = files.wordPath;
    side.back() = 'u';
    removeFile(side);
  }
}

bool askFill(void* data) {
  const auto* options = static_cast<const IndexBuildOptions*>(data);
  return options->cancel && options->cancel(options->cancelData, nullptr);
}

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

  int64_t textKilobytes = 0;
  result.entries = builder.makeFileList(files.listPath.c_str(), files.wordPath.c_str(), options.cancel,
                                        options.cancelData, &textKilobytes);
  if (result.entries < 0) return stop(IndexBuildResult::Outcome::Failed, builder.lastError());
  if (options.cancel && options.cancel(options.cancelData, nullptr))
    return stop(IndexBuildResult::Outcome::Cancelled, "the build was cancelled");
  if (result.entries == 0) return stop(IndexBuildResult::Outcome::NothingToIndex, "there is nothing to index");

  if (builder.createIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), textKilobytes,
                          options.cancel, options.cancelData, options.description, options.rootPath))
    return stop(IndexBuildResult::Outcome::Cancelled, "the build was cancelled");
  if (builder.fillIndex(files.listPath.c_str(), files.wordPath.c_str(), files.newIndexPath.c_str(), options.compact,
                        result.entries, askFill, const_cast<IndexBuildOptions*>(&options), options.pathMode)) {
    const bool cancelled = options.cancel && options.cancel(options.cancelData, nullptr);
    return stop(cancelled ? IndexBuildResult::Outcome::Cancelled : IndexBuildResult::Outcome::Failed,
                builder.lastError());
  }

  if (options.releaseIndex) options.releaseIndex();
  std::string error;
  if (!platform::replaceFile(files.newIndexPath, files.indexPath, &error))
    return stop(IndexBuildResult::Outcome::Failed, "cannot put the new index in place: " + error);
  removeWorkFiles(files, options.keepWorkFiles);
  result.outcome = IndexBuildResult::Outcome::Built;
  return result;
}
