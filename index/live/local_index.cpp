#include "index/live/local_index.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "index/live/index_starters.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "index/store/index_trace.h"

namespace {

std::mutex openErrorMutex;
std::string openError;

void noteOpenError(const std::string& error) {
  std::lock_guard lock(openErrorMutex);
  openError = error;
}

}  // namespace

std::shared_ptr<IndexDatabase> openLocalIndex(const std::string& path, std::string* error) {
  if (isLocalIndexRefused() && path == getIndexFilePath(getLocalIndexBase())) {
    if (error) *error = "the damaged local index could not be set aside; it is not opened again";
    return nullptr;
  }
  auto index = std::make_shared<IndexDatabase>();
  index->setJournaled(true);
  // The window shows and takes a search without waiting for the tables: a
  // search reads what it needs, an update loads what it changes.
  index->setTablesOnFirstUse(true);
  // The word look-ups of searches bring their own collectors, so no shared
  // callback is installed.
  bool opened = false;
  {
    const IndexErrorsKept kept;
    opened = index->open(path, false, nullptr, nullptr, nullptr, kLocalIndexKeyLength, true);
  }
  noteOpenError(opened ? std::string() : index->lastError());
  if (!opened) {
    if (error) *error = index->lastError();
    return nullptr;
  }
  return index;
}

std::string localIndexOpenError() {
  std::lock_guard lock(openErrorMutex);
  return openError;
}

void letGoOfLocalIndex() {
  std::vector<std::string> failures;
  {
    const IndexErrorsKept kept;
    theApp.theMainIndex.reset();
    failures = kept.texts();
  }
  for (const std::string& text : failures) {
    std::fprintf(stderr, "Brisvane: closing the index: %s\n", text.c_str());
    traceIndex("closing the index: " + text);
  }
}
