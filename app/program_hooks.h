// What the start-up lends the engine for the whole run: where index errors,
// trace lines and the messages of the settings files and the source list go,
// who starts the folder watcher, how external index headers are read, how
// long the program's own message pump holds back, and what an index refresh
// after lost folder changes is. The windows lend what they own themselves.
#pragma once

#include <string>

// Installs the engine's hooks; call on the main thread before any worker
// starts.
void installEngineHooks();
// Removes the hooks that point into the program's windows and images.
void removeEngineHooks();

// A message for the user from the settings files or the source list: a
// box. Messages that come before the toolkit runs are kept until
// showHeldUserMessages.
void showUserMessage(const std::string& message);
// From now on messages are shown at once; those kept so far are shown now.
void showHeldUserMessages();
// The program ends: from now on the messages of the settings files go to
// standard error, never to a box, which nobody may be there to answer
// ("-stop", an end signal).
void beginProgramEnd();
