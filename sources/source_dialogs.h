// Puts the source dialogs behind the main window's commands: its
// local-sources command (1065) runs the local-source editor.
#pragma once

void installSourceDialogs();
void removeSourceDialogs();
