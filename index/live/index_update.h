// Live updates of the local index from queued changes.
#pragma once

class IndexBuilder;
class IndexDatabase;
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
// The compaction estimate made after an update is asked again by the next
// update, also one with nothing to apply: entries were removed or changed
// outside an update (the refresh removes those of files that are gone).
void forgetIndexCompactionEstimate();
