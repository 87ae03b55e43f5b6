// PendingChangeList: the queue of changed files that the folder change
// watcher fills and the index thread applies. Records keep their arrival
// order; the list holds one record per path, so a file written many times
// before the index thread runs costs one update.
//
// Paths are compared byte for byte: two names that differ only in case are
// two files.
#pragma once

#include "core/work_queue.h"
#include "index/live/changed_file.h"

class PendingChangeList : public WorkQueue {
 public:
  PendingChangeList() = default;
  ~PendingChangeList() override;

  // When a record of the same path waits in the list, it takes the new
  // record's action, the new record is deleted and the waiting one
  // returned. Otherwise the new record is queued and returned. The search
  // and the change are one step with respect to the holder of the queue:
  // while the index thread holds the queue (and may be applying or deleting
  // any of its records) only the records that arrived meanwhile are
  // searched, and a new record goes behind them; it is applied by the next
  // run even when the same file is being applied right now.
  ChangedFile* addOrReplace(ChangedFile* record);
  // Sorts the list by path (waiting for the queue), then lets new records
  // keep their arrival order again.
  void Sort() override;
  // Whether records wait; true while the index thread holds the queue.
  bool hasChanges();
};
