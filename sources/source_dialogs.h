// Puts the source dialogs built here behind the commands that run them: the
// main window's local-sources command (1065) and the data-sources popup's
// button run the local-source editor.
#pragma once

void installSourceDialogs();
void removeSourceDialogs();
