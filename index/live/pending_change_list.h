// PendingChangeList: the queue of changed files that the folder change
// watcher fills and the index thread applies. Records keep their arrival
// order; the list holds one record per path, so a file written many times
// before the index thread runs costs one update. A change is queued in
// constant time, whatever the number of records waiting (a large tree
// copied into a watched folder brings tens of thousands).
//
// Paths are compared byte for byte: two names that differ only in case are
// two files.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/work_queue.h"
#include "index/live/changed_file.h"

class PendingChangeList : public WorkQueue {
 public:
  PendingChangeList() = default;
  ~PendingChangeList() override;

  // When a record of the same path waits in the list, it takes the new
  // record's action, the new record is deleted and the waiting one
  // returned (a folder's move stays told: see ChangedFile::folderMoved).
  // Otherwise the new record is queued and returned. The search and the
  // change are one step with respect to the holder of the queue: while the
  // index thread holds the queue (and may be applying or deleting any of
  // its records) only the records that arrived meanwhile are searched, and
  // a new record goes behind them; it is applied by the next run even when
  // the same file is being applied right now. Records put in by the base
  // class's insertions are not searched before the queue's next holding.
  ChangedFile* addOrReplace(ChangedFile* record);
  // Sorts the list by path (waiting for the queue), then lets new records
  // keep their arrival order again.
  void Sort() override;
  void RemoveAll() override;

 private:
  using RecordsByPath = std::unordered_map<std::string_view, ChangedFile*>;
  static constexpr uint64_t kNever = UINT64_MAX;

  // The caller holds the inner mutex.
  RecordsByPath& listedRecords();
  RecordsByPath& arrivedRecords();

  // The records of the list, made after the holding `listedAfter_` (the
  // holder may have applied and deleted any of them) and kept up to date
  // until the next one; the keys are the records' own paths.
  RecordsByPath listed_;
  uint64_t listedAfter_ = kNever;
  // The records that arrived during the holding `arrivedDuring_`, which
  // wait in the overflow until it ends.
  RecordsByPath arrived_;
  uint64_t arrivedDuring_ = kNever;
};
