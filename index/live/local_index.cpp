#include "index/live/local_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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
#include "index/store/rollback_journal.h"
#include "platform/files.h"

namespace {

std::mutex openErrorMutex;
std::string openError;
std::atomic<bool> waitingForJournal{false};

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
  const bool local = path == getIndexFilePath(getLocalIndexBase());
  int journalError = 0;
  const std::string journal = unreadableJournalOf(path, &journalError);
  if (local) waitingForJournal = !journal.empty();
  if (!journal.empty()) {
    const std::string why = "the journal " + journal + " of an update that did not finish cannot be read: " +
                            platform::errnoText(journalError);
    noteOpenError(why);
    if (error) *error = why;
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

std::string unreadableJournalOf(const std::string& path, int* error) {
  const std::string journal = RollbackJournal::pathFor(path);
  const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  const int code = errno;
  if (code != EACCES && code != EPERM) return {};
  if (error) *error = code;
  return journal;
}

bool isLocalIndexWaitingForJournal() { return waitingForJournal; }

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
