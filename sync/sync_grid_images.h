// The pictures of a sync pair's row in the pairs grid, as indexes into the
// grid's image list: the location pictures (0-46), then the directions
// (47-54) and the option boxes (55-58). Each comes in a selected and a
// greyed form.
#pragma once

#include "sync/sync_pair.h"

inline constexpr int kSyncImageNoOptions = 44;  // a direction without delete or move options
inline constexpr int kSyncImageSelected = 45;
inline constexpr int kSyncImageNotSelected = 46;

// 47 + 2 x direction, one more when the pair is not selected.
int syncDirectionImage(int direction, bool selected);
// 55 on, 57 off, one more when the pair is not selected.
int syncOptionImage(bool on, bool selected);
// The file-type cell: 37 / 41 with a list, 42 / 43 without (active / not).
int syncFileTypesImage(bool hasTypes, bool active);

struct SyncRowImages {
  int selected = 0;   // column 0
  int direction = 0;  // column 2
  int askUser = 0;    // column 3
  int remove = 0;     // column 4: PermitDelete or MoveFiles, one-way pairs only
  int fileTypes = 0;  // column 5
};
// The pictures of a pair's row as it is built or its Selected flag changes
// (the file types count as active for a selected pair with a direction).
SyncRowImages syncRowImages(const SyncFileRecord& pair);
int syncRemoveImage(const SyncFileRecord& pair);
