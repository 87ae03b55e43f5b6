// The folder watcher's queue of pending changes under a large tree copied
// into a watched folder: N distinct files queued, queued again (each merged
// into its waiting record), and queued while the index thread holds the
// queue, then taken by it.
#pragma once

#include <cstddef>

struct ChangeQueueTimes {
  double queued = 0;     // N new records
  double merged = 0;     // the same N paths again, each merged
  double whileHeld = 0;  // N new paths while the queue is held, merged on release
  double taken = 0;      // the holder applying (removing) every record from the head
};

ChangeQueueTimes timeChangeQueue(size_t changes);
