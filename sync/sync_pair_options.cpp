#include "sync/sync_pair_options.h"

SyncPairOptions SyncPairOptions::of(const SyncFileRecord& pair) {
  return {pair.getDirection(), pair.isAskUser(),   pair.isPermitDelete(),
          pair.isFreshen(),    pair.isMoveFiles(), pair.isSubdirs()};
}

void SyncPairOptions::storeInto(SyncFileRecord& pair) const {
  pair.setAskUser(askUser);
  pair.setPermitDelete(permitDelete);
  pair.setFreshen(freshen);
  pair.setMoveFiles(moveFiles);
  pair.setSubdirs(subdirs);
  pair.setDirection(direction);
}

void SyncPairOptions::chooseDirection(int chosen) {
  direction = chosen;
  // Both ways, the newer file wins: nothing is ever deleted or moved.
  if (chosen == kSyncNewest) permitDelete = moveFiles = false;
}

// Deleting what the source lacks and moving exclude each other: a moved file
// is in the destination only, and the next run would delete it there.
void SyncPairOptions::flipPermitDelete() {
  permitDelete = !permitDelete;
  if (permitDelete) freshen = moveFiles = false;
}

void SyncPairOptions::flipFreshen() {
  freshen = !freshen;
  if (freshen) permitDelete = moveFiles = false;
}

void SyncPairOptions::flipMoveFiles() {
  moveFiles = !moveFiles;
  if (moveFiles) freshen = permitDelete = false;
}
