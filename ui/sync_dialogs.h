// Puts the sync dialogs behind the commands that run them: the main
// window's sync button (1193) runs the sync pairs dialog.
#pragma once

void installSyncDialogs();
void removeSyncDialogs();
