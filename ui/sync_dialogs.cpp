/*
 * Registers the sync pairs dialog's maker for its main-window command, and removes it by
 * registering an empty maker.
 */
#include "ui/sync_dialogs.h"

#include "syncui/sync_files_maint.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

void installSyncDialogs() {
  CBrisvaneDlg::setCommandDialog(mainids::SyncPairs, [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<CSyncFilesMaint>(parent);
  });
}

void removeSyncDialogs() { CBrisvaneDlg::setCommandDialog(mainids::SyncPairs, {}); }
