// The whole road of a full build: walk the sources of a key into the list
// and word files, create the new index, fill it, and move it over the index
// file. Each step's result is checked; a build that fails or is cancelled
// removes its work files and leaves the index file as it was, and says why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "index/build/index_builder.h"

// The files of one build.
struct IndexBuildFiles {
  std::string listPath;      // ".bvx"
  std::string wordPath;      // ".bvw"
  std::string newIndexPath;  // ".bvp"
  std::string indexPath;     // ".bvt"
};
// The files of the index with this base, named by the run mode's rules.
IndexBuildFiles indexBuildFiles(const std::string& indexBase);

struct IndexBuildOptions {
  bool compact = true;
  StoredPathMode pathMode = StoredPathMode::AsWalked;
  // Keep the list and word files of a successful build; they are always
  // kept when tracing is on.
  bool keepWorkFiles = false;
  const char* description = nullptr;
  const char* rootPath = nullptr;
  // Asked before each step and often during it; true cancels.
  ScanCallback cancel = nullptr;
  void* cancelData = nullptr;
  // Called when the walk and the sizing are done and the fill begins.
  std::function<void()> fillStarting;
  // Called just before the new index is moved over the index file, so that
  // its user can let go of the open index.
  std::function<void()> releaseIndex;
};

struct IndexBuildResult {
  enum class Outcome { Built, NothingToIndex, Cancelled, Failed };
  Outcome outcome = Outcome::Failed;
  int32_t entries = 0;  // files and folders of the walk
  std::string error;    // why it failed
  bool built() const { return outcome == Outcome::Built; }
};

IndexBuildResult buildIndexFile(IndexBuilder& builder, const IndexBuildFiles& files,
                                const IndexBuildOptions& options = {});
