/*
 * Runs the program's index build over one folder through an IndexBuilder fed a one-entry source
 * list; every file the build uses is named from one prefix.
 */
#include "bench/tree_index.h"

TreeIndexBuild::TreeIndexBuild(const std::string& folder) : folder_(folder), builder_("bvbench", &sources_) {
  sources_.Insert(nullptr, new DataSourceBase('L', true, false, false, true, "bvbench", "bench", "", ".*", folder, ""));
}

IndexBuildResult TreeIndexBuild::run(const std::string& out, std::optional<uint64_t> memoryBudget) {
  // The budget is set on the builder before each run, so an empty optional clears a budget given
  // earlier.
  builder_.memoryBudget = memoryBudget;
  const IndexBuildFiles files{out + ".bvx", out + ".bvw", out + ".bvp", out + ".bvt"};
  IndexBuildOptions options;
  options.compact = true;
  options.rootPath = folder_.c_str();
  options.description = "bvbench";
  return buildIndexFile(builder_, files, options);
}
