/*
 * Sends each index error report to a process-wide handler that can be swapped atomically, or,
 * while an IndexErrorsKept lives on the calling thread, into the innermost one's list; outer_
 * links the live scopes.
 */
#include "index/store/index_error.h"

#include <atomic>
#include <cstdio>

namespace {

void writeToStandardError(int line, std::string_view text) {
  std::fprintf(stderr, "Err-wfdb(%d): %.*s\n", line, static_cast<int>(text.size()), text.data());
}

std::atomic<IndexErrorHandler> currentHandler{&writeToStandardError};
thread_local IndexErrorsKept* keptHere = nullptr;

}  // namespace

IndexErrorHandler setIndexErrorHandler(IndexErrorHandler handler) {
  return currentHandler.exchange(handler ? handler : &writeToStandardError);
}

void reportIndexError(int line, std::string_view text) {
  if (keptHere) {
    // A kept report drops its line number; only the text is stored.
    keptHere->texts_.emplace_back(text);
    return;
  }
  currentHandler.load()(line, text);
}

// The destructor restores outer_, so scopes on one thread must end in reverse order of creation.
IndexErrorsKept::IndexErrorsKept() : outer_(keptHere) { keptHere = this; }

IndexErrorsKept::~IndexErrorsKept() { keptHere = outer_; }
