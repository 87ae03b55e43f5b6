// The direction and five options of a sync pair as the pair options dialog
// edits them, with the dialog's rules: no two of Freshen, PermitDelete and
// MoveFiles are on together (the option switched on last wins), and the
// direction "Newest" takes PermitDelete and MoveFiles off.
#pragma once

#include "sync/sync_pair.h"

struct SyncPairOptions {
  int direction = kSyncNever;
  bool askUser = true;
  bool permitDelete = true;
  bool freshen = false;
  bool moveFiles = false;
  bool subdirs = true;

  static SyncPairOptions of(const SyncFileRecord& pair);
  // Stores all six into the pair ("Never" for a direction other than 0-2).
  void storeInto(SyncFileRecord& pair) const;

  void chooseDirection(int chosen);
  void flipAskUser() { askUser = !askUser; }
  void flipPermitDelete();
  void flipFreshen();
  void flipMoveFiles();
  void flipSubdirs() { subdirs = !subdirs; }

  bool operator==(const SyncPairOptions&) const = default;
};
