/*
 * Maps a pair's direction, flags and file types to picture indexes for its grid row; each
 * picture's greyed form is the index right after it.
 */
#include "sync/sync_grid_images.h"

int syncDirectionImage(int direction, bool selected) { return 47 + 2 * direction + (selected ? 0 : 1); }

int syncOptionImage(bool on, bool selected) { return 55 + 2 * (on ? 0 : 1) + (selected ? 0 : 1); }

int syncFileTypesImage(bool hasTypes, bool active) {
  if (hasTypes) return active ? 37 : 41;
  return active ? 42 : 43;
}

int syncRemoveImage(const SyncFileRecord& pair) {
  const int direction = pair.getDirection();
  // Only one-way pairs take a delete or move option, so Newest and Never show the plain picture.
  // For example, selected with PermitDelete gives 55, and unselected with neither gives 58.
  if (direction != kSyncS2ToS1 && direction != kSyncS1ToS2) return kSyncImageNoOptions;
  return syncOptionImage(pair.isMoveFiles() || pair.isPermitDelete(), pair.isSelected());
}

SyncRowImages syncRowImages(const SyncFileRecord& pair) {
  const bool selected = pair.isSelected();
  return {selected ? kSyncImageSelected : kSyncImageNotSelected, syncDirectionImage(pair.getDirection(), selected),
          syncOptionImage(pair.isAskUser(), selected), syncRemoveImage(pair),
          syncFileTypesImage(!pair.getFileTypes().empty(), selected && pair.getDirection() != kSyncNever)};
}
