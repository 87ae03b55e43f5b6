// Puts the source dialogs built here behind the commands that run them: the
// main window's local-sources command (1065) and the data-sources popup's
// button run the local-source editor; the main window's data-sources button
// (1111) opens the popup under itself, and its options command (1066) the
// options dialog. The main window's external-sources command (1181) and the
// popup's button run the external-source maintenance; the popup's CD/DVD
// button and the tray's command run the CD/DVD index wizard.
#pragma once

void installSourceDialogs();
void removeSourceDialogs();
