#include "index/live/local_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
  std::string why;
  const auto open = [&path, &why](bool readOnly) -> std::shared_ptr<IndexDatabase> {
    auto index = std::make_shared<IndexDatabase>();
    index->setJournaled(true);
    // The window shows and takes a search without waiting for the tables: a
    // search reads what it needs, an update loads what it changes.
    index->setTablesOnFirstUse(true);
    // The word look-ups of searches bring their own collectors, so no shared
    // callback is installed.
    const IndexErrorsKept kept;
    if (index->open(path, readOnly, nullptr, nullptr, nullptr, kLocalIndexKeyLength, true)) return index;
    if (why.empty()) why = index->lastError();
    return nullptr;
  };
  std::shared_ptr<IndexDatabase> index = open(false);
  // A sound index the user may not write (a file system mounted read-only,
  // a file of mode 0444 or of another owner) is searched as it is; its
  // update waits until it can be written, and says why.
  if (!index && localIndexWriteRefusal(path) != 0) index = open(true);
  noteOpenError(index ? std::string() : why);
  if (!index) {
    if (error) *error = why;
    return nullptr;
  }
  return index;
}

int localIndexWriteRefusal(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  const int error = errno;
  return error == EROFS || error == EACCES || error == EPERM ? error : 0;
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
