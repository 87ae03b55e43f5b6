// Live updates of the local index from queued changes.
#pragma once

#include <array>
#include <chrono>

#include "index/store/index_database.h"

class IndexBuilder;
class ThreadControl;
class WorkQueue;

// Applies a queue of ChangedFile records to the open local index while the
// user stays idle: a file that exists is removed and added again with its
// current text (through the builder's text opener), time and size; a file
// that is gone is removed. True when the run was cancelled (a stop through
// the delay counter or of the calling thread, or the index lost after
// growing). Records applied leave the queue; the others stay in order. The
// queue is held for the whole run, so that changes arriving meanwhile (also
// for the file being applied) are queued behind and applied by the next run.
bool updateHTable(IndexBuilder& builder, WorkQueue* queue, IndexDatabase* index,
                  const ThreadControl* control = nullptr);
// Whether the local index can be written now: its folder and its file. An
// index opened for reading only (its file could not be written then) is
// opened for writing in its place once it can be. What stops it is told to
// the user once, until it can be written again; its changes wait.
bool localIndexWritable(IndexDatabase& index);
// Tells the user, without waiting for the box, the text `textId` whose two
// "%s" take the file or folder at fault and the system's words for `error`.
void tellIndexFileRefused(uint32_t textId, const std::string& path, int error);

// The pause before an enlargement that failed with the disk's room there
// (memory, a file size limit) is tried again; it doubles with each failure
// up to 30 minutes. 30 seconds unless a test sets it.
void setFirstRoomPause(std::chrono::milliseconds pause);

// The compaction estimate made after an update is asked again by the next
// update, also one with nothing to apply: entries were removed or changed
// outside an update (the refresh removes those of files that are gone).
void forgetIndexCompactionEstimate();

// A pass of the refresh or of an update over the shared local index reads
// the tables it works in whole (on first use): when the pass ends the
// tables it loaded and left unchanged are let go of again, so that memory
// at rest holds what the searches keep, not the file names and hashes only
// the last pass needed. Tables held before the pass stay held.
class PassTablesRelease {
 public:
  explicit PassTablesRelease(IndexDatabase* index);
  ~PassTablesRelease();
  PassTablesRelease(const PassTablesRelease&) = delete;
  PassTablesRelease& operator=(const PassTablesRelease&) = delete;

 private:
  IndexDatabase* index_;
  std::array<bool, kIndexTableCount> before_{};
  bool queryTablesOpen_ = false;
};
