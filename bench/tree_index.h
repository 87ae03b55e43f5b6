// The index of every file under one folder (file types ".*"), built on the
// road of the program's full build: walk, word file, sizing, fill,
// compacting close, move into place. The work files OUT.bvx, .bvw and .bvp
// lie beside OUT.bvt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/data_source_list.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"

class TreeIndexBuild {
 public:
  explicit TreeIndexBuild(const std::string& folder);
  TreeIndexBuild(const TreeIndexBuild&) = delete;
  TreeIndexBuild& operator=(const TreeIndexBuild&) = delete;

  // Builds OUT.bvt, the fill's tables held within `memoryBudget` bytes when
  // one is given.
  IndexBuildResult run(const std::string& out, std::optional<uint64_t> memoryBudget = std::nullopt);
  // The walk's counts of the last run.
  const IndexBuilder& builder() const { return builder_; }

 private:
  std::string folder_;
  DataSourceList sources_;
  IndexBuilder builder_;
};
