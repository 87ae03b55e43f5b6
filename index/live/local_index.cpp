#include "index/live/local_index.h"

#include "core/app_paths.h"
#include "index/live/index_starters.h"
#include "index/store/index_database.h"

std::shared_ptr<IndexDatabase> openLocalIndex(const std::string& path, std::string* error) {
  if (isLocalIndexRefused() && path == getIndexFilePath(getLocalIndexBase())) {
    if (error) *error = "the damaged local index could not be set aside; it is not opened again";
    return nullptr;
  }
  auto index = std::make_shared<IndexDatabase>();
  // The word look-ups of searches bring their own collectors, so no shared
  // callback is installed.
  if (!index->open(path, false, nullptr, nullptr, nullptr, kLocalIndexKeyLength, true)) {
    if (error) *error = index->lastError();
    return nullptr;
  }
  return index;
}
